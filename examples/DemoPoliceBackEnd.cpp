/*
 * Reads the guest once, at construction. Each key of [DemoGuest] that is present fills its TGuest
 * field after conversion from UTF-8 to GBK. guest_ is set only when at least one key was found.
 */
#include "DemoPoliceBackEnd.h"

#include <utility>

#include "common/IniFile.h"
#include "common/Text.h"

TDemoPolice::TDemoPolice(const std::string& option_file) {
  const korvel::IniFile ini(option_file);
  TGuest guest;
  // Each key is paired with the field it fills, so one loop reads them all.
  const std::pair<const char*, std::string*> fields[] = {
      {"RoomNo", &guest.RoomNo},           {"EnterTime", &guest.EnterTime},
      {"IdCardNo", &guest.IdCardNo},       {"Name", &guest.Name},
      {"Nationality", &guest.Nationality}, {"GenderID", &guest.GenderID},
      {"CountryCode", &guest.CountryCode}, {"ProvinceCode", &guest.ProvinceCode},
      {"Address", &guest.Address},         {"Birthday", &guest.Birthday},
  };
  bool any = false;
  for (const auto& [key, field] : fields) {
    const std::optional<std::string> value = ini.ReadValue("DemoGuest", key);
    if (!value) continue;
    // The guest record speaks GBK, as every police back end's does.
    *field = korvel::Utf8ToGbk(*value);
    any = true;
  }
  if (any) guest_ = std::make_shared<const TGuest>(std::move(guest));
}
