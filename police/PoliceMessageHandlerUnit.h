// Serves every police-mode request with the current guest of the attached police back
// end, whatever the request holds.
#pragma once

#include <string>

#include "host/MessageHandler.h"
#include "police/BasePoliceUnit.h"

// The guest text "<Guest><RoomNo>...</Birthday></Guest>" in UTF-8, fields unescaped.
// Throws std::invalid_argument when GenderID is not a decimal integer.
std::string GuestToXml(const TGuest& guest);

class TPoliceMessageHandler : public TMessageHandler {
 public:
  explicit TPoliceMessageHandler(TInfoMemo* info_memo) : TMessageHandler(info_memo) {}

  void HandleRequest(TConnection& connection, const std::string& RequestText) override;
};
