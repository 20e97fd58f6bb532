// Serves one door-lock request ("IssueCard", "ReadCard", "EraseCard") from the PMS:
// drives the device through DoorlockGuard, keeps room times and card records in the
// record store, logs every step and answers with one <DoorResponse> reply.
#pragma once

#include <cstdint>
#include <string>

#include "common/XmlPosition.h"
#include "server/MessageHandler.h"

namespace DoorlockMessageHandlerUnit {

// The door-lock reply record, fresh for every request.
struct TResponse {
  std::string RequestID;  // never set: the reply always carries it empty
  std::string ResultCode;
  std::string ResultMessage;
  int64_t CardNo = 0;

  // "<DoorResponse><RequestID>...</CardNo></DoorResponse>", values unescaped.
  std::string ToXml() const;
};

}  // namespace DoorlockMessageHandlerUnit

// Runs on the connection's worker thread; reads the global SysOption (which must be
// set), Doorlock and DoorlockRecordManager (either may be null).
class TDoorlockMessageHandler : public TMessageHandler {
 public:
  explicit TDoorlockMessageHandler(TInfoMemo* info_memo) : TMessageHandler(info_memo) {}

  // Throws (and answers nothing) for text that is not XML, an IssueCard with fewer
  // than eleven children or an unreadable date, and a room code the device refuses.
  void HandleRequest(TConnection& connection, const std::string& RequestText) override;

  // Issues a guest card from the root's children read by position; true when written.
  // CardNo is as the device left it (-1 on a failed write, untouched without a device).
  // The check-in less DelayMinutes and the check-out plus DelayMinutes2 go to IssueGuestCard.
  bool IssueCard(const korvel::XmlRequest& root, int64_t& CardNo);
  // The device's ReadCard; false without a device, CardNo then untouched.
  bool ReadCard(int64_t& CardNo);
  // The device's EraseCard; false without a device.
  bool EraseCard();
  // Writes ToXml of `response` as UTF-8 plus one NUL in one write; errors are ignored.
  static void SendResponse(TConnection& connection,
                           const DoorlockMessageHandlerUnit::TResponse& response);
};
