// The door-lock requests pmsclient sends for its shortcuts, as the PMS writes them.
#pragma once

#include <string>

struct IssueCardFields {
  std::string register_id;
  std::string building;
  std::string floor;
  std::string room;
  std::string guest;
  std::string checkin_date;
  std::string checkin_time;
  std::string checkout_date;
  std::string checkout_time;
  std::string copy = "0";
};

// <DoorRequest type="IssueCard"> with its eleven children in the order the server reads
// them; values are escaped for XML.
std::string IssueCardRequest(const IssueCardFields& fields);

// <DoorRequest type="ReadCard"/> or "EraseCard".
std::string PlainRequest(const std::string& type);
