// Serves every police-mode request with the current guest of the attached police back
// end, whatever the request holds. Runs on the connection's worker thread; takes no lock.
#pragma once

#include <string>

#include "server/MessageHandler.h"
#include "police/BasePoliceUnit.h"

// The type every police request is counted under (host/RequestCounters.h): whatever it
// holds, it asks for the current guest; served when a guest was given.
inline constexpr char kCurrentGuestRequest[] = "CurrentGuest";

// The guest text "<Guest><RoomNo>...</Birthday></Guest>" in UTF-8, fields unescaped.
// Throws std::invalid_argument when GenderID is not a decimal integer.
std::string GuestToXml(const TGuest& guest);

class TPoliceMessageHandler : public TMessageHandler {
 public:
  explicit TPoliceMessageHandler(TInfoMemo* info_memo) : TMessageHandler(info_memo) {}

  // Logs the request and answers with the current guest; with no back end attached,
  // answers as for a back end without a current guest. Throws (and answers nothing)
  // when the guest text cannot be built, and passes on what the back end throws after
  // logging it.
  void HandleRequest(TConnection& connection, const std::string& RequestText) override;

  // Builds the reply for `guest` (null: none), logs it and writes it plus one NUL; a
  // failure to write is ignored.
  static void SendResponse(TConnection& connection, const TGuest* guest);
};
