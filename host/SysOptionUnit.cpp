/*
 * Keeps the system options in one field table, kEntries, which the constructor, Load and Save all
 * walk. Each entry ties a section and key to a field, with its default, its reading bounds and
 * whether Save writes it. The password methods use PasswordPresent and the stored form to choose
 * between the initial password, the plain text and the salted hash.
 */
#include "host/SysOptionUnit.h"

#include <array>

#include "host/InstallSettings.h"
#include "host/LogFileUnit.h"
#include "host/PasswordHash.h"

TSysOption* SysOption = nullptr;

namespace {

using korvel::BoolOption;
using korvel::IntegerOption;
using korvel::OptionSaved;
using korvel::TextOption;
using Entry = korvel::OptionEntry<TSysOption>;

const char kSys[] = "SysOption";
const char kDoorlock[] = "DoorlockOption";

// In the order Save writes them; the keys after SaveDoorlockRecord are set by hand only.
const std::array<Entry, 15> kEntries{{
    {kSys, "Password",
     TextOption<TSysOption>{
         .field = &TSysOption::Password, .fallback = "", .present = &TSysOption::PasswordPresent}},
    {kSys, "DoorlockPortNo", IntegerOption<TSysOption>{&TSysOption::DoorlockPortNo, 8886}},
    {kSys, "PolicePortNo", IntegerOption<TSysOption>{&TSysOption::PolicePortNo, 8885}},
    {kSys, "MemberPortNo", IntegerOption<TSysOption>{&TSysOption::MemberPortNo, 8883}},
    {kSys, "ScanPortNo", IntegerOption<TSysOption>{&TSysOption::ScanPortNo, 8881}},
    {kDoorlock, "DelayMinutes", IntegerOption<TSysOption>{&TSysOption::DelayMinutes, 0}},
    {kDoorlock, "DelayMinutes2", IntegerOption<TSysOption>{&TSysOption::DelayMinutes2, 0}},
    {kDoorlock, "UseNativeDoorlockDb",
     BoolOption<TSysOption>{&TSysOption::UseNativeDoorlockDb, false}},
    {kDoorlock, "SaveDoorlockRecord",
     BoolOption<TSysOption>{&TSysOption::SaveDoorlockRecord, false}},
    {kSys, "AllowedClients", TextOption<TSysOption>{&TSysOption::AllowedClients, ""},
     OptionSaved::kNo},
    {kSys, "MaxConnectionsPerClient",
     IntegerOption<TSysOption>{
         .field = &TSysOption::MaxConnectionsPerClient, .fallback = 256, .min = 0},
     OptionSaved::kNo},
    {kSys, "LogKeepDays",
     IntegerOption<TSysOption>{.field = &TSysOption::LogKeepDays, .fallback = 0, .min = 0},
     OptionSaved::kNo},
    {kSys, "StatusPort",
     IntegerOption<TSysOption>{
         .field = &TSysOption::StatusPort, .fallback = 0, .min = 0, .max = 65535},
     OptionSaved::kNo},
    {kSys, "StatusAddress",
     TextOption<TSysOption>{
         .field = &TSysOption::StatusAddress, .fallback = "127.0.0.1", .empty_gives_default = true},
     OptionSaved::kNo},
    {kDoorlock, "DatabaseConnection", TextOption<TSysOption>{&TSysOption::DatabaseConnection, ""},
     OptionSaved::kNo},
}};

}  // namespace

const char* InitialAdminPassword() { return KORVEL_INITIAL_PASSWORD; }

// Defaults come from the same table that Load uses, so a field that was never loaded holds the
// same value as a key missing from the file.
TSysOption::TSysOption(std::string file_name) : FileName(std::move(file_name)) {
  korvel::ApplyOptionDefaults(Entries(), *this);
}

korvel::OptionTable<TSysOption> TSysOption::Entries() { return kEntries; }

void TSysOption::Load() { korvel::LoadOptions(Entries(), korvel::IniFile(FileName), *this); }

// SaveOptions fills `ini` with the nine entries not marked OptionSaved::kNo, and ini.Save then
// writes the file.
void TSysOption::Save() const {
  korvel::IniFile ini(FileName);
  korvel::SaveOptions(Entries(), *this, ini);
  ini.Save();
}

// Checks in order: with no stored password, the installation's initial one applies; a stored value
// that IsPasswordHash does not recognise is compared as plain text; otherwise the salted hash is
// checked.
bool TSysOption::PasswordMatches(const std::string& entry) const {
  if (!PasswordPresent) return SameTextInConstantTime(entry, InitialAdminPassword());
  if (!IsPasswordHash(Password)) return SameTextInConstantTime(entry, Password);
  return HashMatches(Password, entry);
}

void TSysOption::HashPlainPassword(const std::string& entry) {
  // Returns at once while the initial password is in force or when the stored password is already
  // a hash. So, called after each correct entry, it saves at most once per run, because Password
  // is a hash from then on.
  if (!PasswordPresent || IsPasswordHash(Password)) return;
  SetPassword(entry);
  try {
    Save();
  } catch (const std::exception& error) {
    WriteLog(error.what());
  }
}

void TSysOption::SetPassword(const std::string& password) {
  Password = HashPassword(password);
  PasswordPresent = true;
}
