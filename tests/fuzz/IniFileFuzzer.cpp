// Option.ini from arbitrary bytes: the INI reader, the integer rule, and the two option
// classes that load and save the file. Reading never fails; a file that the program has
// saved reads back with the values it saved, and saving keys leaves every other key of
// the file as it read before.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/IniFile.h"
#include "common/Text.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "fuzz/FuzzCheck.h"
#include "host/SysOptionUnit.h"
#include "support/PmsLoopback.h"

namespace {

using korvel_fuzz::Require;

// Every key the program reads, and one it does not.
const std::pair<const char*, const char*> kKeys[] = {{"SysOption", "Password"},
                                                     {"SysOption", "DoorlockPortNo"},
                                                     {"SysOption", "PolicePortNo"},
                                                     {"SysOption", "MemberPortNo"},
                                                     {"SysOption", "ScanPortNo"},
                                                     {"DoorlockOption", "DelayMinutes"},
                                                     {"DoorlockOption", "DelayMinutes2"},
                                                     {"DoorlockOption", "UseNativeDoorlockDb"},
                                                     {"DoorlockOption", "SaveDoorlockRecord"},
                                                     {"DoorLockOptions", "CommPort"},
                                                     {"DoorLockOptions", "HotelFlag"},
                                                     {"DoorLockOptions", "FDoorLockType"},
                                                     {"Other", "Key"}};

// A read value that a save writes back so that it reads the same: a value with blanks
// at its ends or in a pair of quotation marks reads back without them, as on Windows.
bool SurvivesSave(const std::string& value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return !quoted && korvel::Trim(value) == value;
}

std::vector<std::optional<std::string>> ReadAll(const std::string& path) {
  const korvel::IniFile ini(path);
  std::vector<std::optional<std::string>> values;
  for (const auto& [section, key] : kKeys) values.push_back(ini.ReadValue(section, key));
  return values;
}

void CheckInteger(int32_t value) {
  const std::string decimal = std::to_string(value);
  Require(korvel::ParseIniInteger(decimal) == value, "decimal integers read back");
  Require(korvel::ParseIniInteger(" " + decimal + "\t") == value, "blanks around an integer");
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<uint32_t>(value));
  Require(korvel::ParseIniInteger(std::string("0x") + hex) == value, "0x hexadecimal");
  Require(korvel::ParseIniInteger(std::string("$") + hex) == value, "$ hexadecimal");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const korvel_test::TempDir dir;
  const std::string path = dir.Path() + "/Option.ini";
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  (void)korvel::ParseIniInteger(bytes);
  if (size >= 4) {
    int32_t value;
    std::memcpy(&value, data, sizeof value);
    CheckInteger(value);
  }

  const auto before = ReadAll(path);
  for (const auto& value : before)
    Require(!value || korvel_fuzz::IsUtf8(*value), "values read are UTF-8");

  TSysOption sys(path);
  sys.Load();
  TDoorLockOptions doorlock(path);
  doorlock.Load();
  sys.Save();
  doorlock.Save();

  TSysOption sys_again(path);
  sys_again.Load();
  TDoorLockOptions doorlock_again(path);
  doorlock_again.Load();
  Require(sys_again.DoorlockPortNo == sys.DoorlockPortNo &&
              sys_again.PolicePortNo == sys.PolicePortNo &&
              sys_again.MemberPortNo == sys.MemberPortNo &&
              sys_again.ScanPortNo == sys.ScanPortNo &&
              sys_again.DelayMinutes == sys.DelayMinutes &&
              sys_again.DelayMinutes2 == sys.DelayMinutes2 &&
              sys_again.UseNativeDoorlockDb == sys.UseNativeDoorlockDb &&
              sys_again.SaveDoorlockRecord == sys.SaveDoorlockRecord,
          "saved system options load back");
  Require(sys_again.PasswordPresent == sys.PasswordPresent, "a saved password stays present");
  if (SurvivesSave(sys.Password)) Require(sys_again.Password == sys.Password, "saved password");
  for (const auto& [saved, loaded] :
       {std::pair{doorlock.CommPort, doorlock_again.CommPort},
        std::pair{doorlock.HotelFlag, doorlock_again.HotelFlag},
        std::pair{doorlock.DoorLockType, doorlock_again.DoorLockType}})
    if (SurvivesSave(saved)) Require(loaded == saved, "saved door-lock options load back");
  Require(ReadAll(path).back() == before.back(), "a key the program does not own is kept");
  return 0;
}
