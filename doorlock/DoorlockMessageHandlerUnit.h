// Serves one door-lock request ("IssueCard", "ReadCard", "EraseCard") from the PMS:
// drives the device through DoorlockGuard, keeps room times and card records in the
// record store, logs every step and answers with one <DoorResponse> reply.
#pragma once

#include <cstdint>
#include <string>

#include "host/MessageHandler.h"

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

class TDoorlockMessageHandler : public TMessageHandler {
 public:
  explicit TDoorlockMessageHandler(TInfoMemo* info_memo) : TMessageHandler(info_memo) {}

  // Throws (and answers nothing) for text that is not XML, an IssueCard with fewer
  // than eleven children or an unreadable date, and a room code the device refuses.
  void HandleRequest(TConnection& connection, const std::string& RequestText) override;
};
