/*
 * Builds request XML as plain strings. Element wraps an escaped value in a named tag,
 * IssueCardRequest joins those elements in fixed order, and PlainRequest writes an empty element
 * with only the type attribute.
 */
#include "tools/pmsclient/PmsRequest.h"

namespace {

// Each character is replaced on its own, so "a<b&c" becomes "a&lt;b&amp;c".
std::string Escaped(const std::string& value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + Escaped(value) + "</" + name + ">";
}

}  // namespace

std::string IssueCardRequest(const IssueCardFields& f) {
  // RequestID is always written empty.
  return "<DoorRequest type=\"IssueCard\">" + Element("RequestID", "") +
         Element("RegisterId", f.register_id) + Element("BuildingCode", f.building) +
         Element("FloorCode", f.floor) + Element("RoomCode", f.room) +
         Element("GuestName", f.guest) + Element("CheckInDate", f.checkin_date) +
         Element("CheckInTime", f.checkin_time) + Element("CheckOutDate", f.checkout_date) +
         Element("CheckOutTime", f.checkout_time) + Element("IsCopy", f.copy) + "</DoorRequest>";
}

// The type goes in unescaped; the shown callers pass only "ReadCard" or "EraseCard".
std::string PlainRequest(const std::string& type) { return "<DoorRequest type=\"" + type + "\"/>"; }
