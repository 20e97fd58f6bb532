// A sample police back end for demonstrations: its current guest is read once, when it
// is made, from the [DemoGuest] section of an Option.ini file, one key per TGuest field
// (RoomNo, EnterTime, IdCardNo, Name, Nationality, GenderID, CountryCode, ProvinceCode,
// Address, Birthday); a missing key gives an empty field. Without any of these keys
// there is no current guest. Safe from any thread: the guest never changes.
#pragma once

#include <memory>
#include <string>

#include "police/BasePoliceUnit.h"

class TDemoPolice : public TBasePolice {
 public:
  explicit TDemoPolice(const std::string& option_file);

  std::shared_ptr<const TGuest> GetCurrentGuest() override { return guest_; }

 private:
  std::shared_ptr<const TGuest> guest_;
};
