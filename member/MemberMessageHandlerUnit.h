// Serves one member-card request ("WriteMemberCard", "ReadMemberCard") from the PMS by
// calling the attached member-card back end, and answers with one <DoorResponse> reply.
// Runs on the connection's worker thread; takes no lock (the back end must cope with
// concurrent callers). Texts in the program are UTF-8; the back end gets and gives GBK.
#pragma once

#include <string>

#include "server/MessageHandler.h"

namespace MemberMessageHandlerUnit {

// The member-card reply record; every field is empty when made.
struct TResponse {
  std::string RequestID;
  std::string ResultCode;
  std::string ResultMessage;
  std::string CardNo;
  std::string Password;
  std::string ExpireDate;
  std::string GuestName;
  std::string Score;

  // The reply text: ExpireDate, GuestName, Score, Password after CardNo; unescaped.
  std::string ToXml() const;
};

}  // namespace MemberMessageHandlerUnit

class TMemberMessageHandler : public TMessageHandler {
 public:
  explicit TMemberMessageHandler(TInfoMemo* info_memo) : TMessageHandler(info_memo) {}

  // Throws (and answers nothing) for text that is not XML, too few children, or a
  // read flag that is not an integer, and passes on what the back end throws after
  // logging it. A type other than the two requests gets no reply.
  void HandleRequest(TConnection& connection, const std::string& RequestText) override;

  // Writes `response` as its ToXml text plus one NUL; a failure to write is ignored.
  static void SendResponse(TConnection& connection,
                           const MemberMessageHandlerUnit::TResponse& response);
};
