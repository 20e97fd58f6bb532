#include "host/SysOptionUnit.h"

#include <sodium.h>

#include <stdexcept>

#include "common/IniFile.h"
#include "host/InstallSettings.h"
#include "host/LogFileUnit.h"

TSysOption* SysOption = nullptr;

namespace {

const char kSys[] = "SysOption";
const char kDoorlock[] = "DoorlockOption";

bool IsHash(const std::string& stored) {
  return stored.rfind(crypto_pwhash_argon2id_STRPREFIX, 0) == 0;
}

void EnsureSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// Byte-for-byte equality in a time that does not depend on where the texts differ, nor
// on the length of either: both are reduced to a digest first.
bool SameText(const std::string& a, const std::string& b) {
  EnsureSodium();
  unsigned char digest_a[crypto_generichash_BYTES], digest_b[crypto_generichash_BYTES];
  crypto_generichash(digest_a, sizeof digest_a, reinterpret_cast<const unsigned char*>(a.data()),
                     a.size(), nullptr, 0);
  crypto_generichash(digest_b, sizeof digest_b, reinterpret_cast<const unsigned char*>(b.data()),
                     b.size(), nullptr, 0);
  return sodium_memcmp(digest_a, digest_b, sizeof digest_a) == 0;
}

}  // namespace

const char* InitialAdminPassword() { return KORVEL_INITIAL_PASSWORD; }

void TSysOption::Load() {
  const korvel::IniFile ini(FileName);
  auto stored = ini.ReadValue(kSys, "Password");
  PasswordPresent = stored.has_value();
  Password = stored.value_or("");
  DoorlockPortNo = ini.ReadInteger(kSys, "DoorlockPortNo", 8886);
  PolicePortNo = ini.ReadInteger(kSys, "PolicePortNo", 8885);
  MemberPortNo = ini.ReadInteger(kSys, "MemberPortNo", 8883);
  ScanPortNo = ini.ReadInteger(kSys, "ScanPortNo", 8881);
  DelayMinutes = ini.ReadInteger(kDoorlock, "DelayMinutes", 0);
  DelayMinutes2 = ini.ReadInteger(kDoorlock, "DelayMinutes2", 0);
  UseNativeDoorlockDb = ini.ReadBool(kDoorlock, "UseNativeDoorlockDb", false);
  SaveDoorlockRecord = ini.ReadBool(kDoorlock, "SaveDoorlockRecord", false);
  AllowedClients = ini.ReadString(kSys, "AllowedClients", "");
  MaxConnectionsPerClient = ini.ReadInteger(kSys, "MaxConnectionsPerClient", 256);
  if (MaxConnectionsPerClient < 0) MaxConnectionsPerClient = 256;
  LogKeepDays = ini.ReadInteger(kSys, "LogKeepDays", 0);
  if (LogKeepDays < 0) LogKeepDays = 0;
  StatusPort = ini.ReadInteger(kSys, "StatusPort", 0);
  if (StatusPort < 0 || StatusPort > 65535) StatusPort = 0;
  StatusAddress = ini.ReadString(kSys, "StatusAddress", "127.0.0.1");
  if (StatusAddress.empty()) StatusAddress = "127.0.0.1";
  DatabaseConnection = ini.ReadString(kDoorlock, "DatabaseConnection", "");
}

void TSysOption::Save() const {
  korvel::IniFile ini(FileName);
  if (PasswordPresent) ini.WriteString(kSys, "Password", Password);
  ini.WriteInteger(kSys, "DoorlockPortNo", DoorlockPortNo);
  ini.WriteInteger(kSys, "PolicePortNo", PolicePortNo);
  ini.WriteInteger(kSys, "MemberPortNo", MemberPortNo);
  ini.WriteInteger(kSys, "ScanPortNo", ScanPortNo);
  ini.WriteInteger(kDoorlock, "DelayMinutes", DelayMinutes);
  ini.WriteInteger(kDoorlock, "DelayMinutes2", DelayMinutes2);
  ini.WriteBool(kDoorlock, "UseNativeDoorlockDb", UseNativeDoorlockDb);
  ini.WriteBool(kDoorlock, "SaveDoorlockRecord", SaveDoorlockRecord);
  ini.Save();
}

bool TSysOption::PasswordMatches(const std::string& entry) const {
  if (!PasswordPresent) return SameText(entry, InitialAdminPassword());
  if (!IsHash(Password)) return SameText(entry, Password);
  EnsureSodium();
  return crypto_pwhash_str_verify(Password.c_str(), entry.data(), entry.size()) == 0;
}

void TSysOption::HashPlainPassword(const std::string& entry) {
  if (!PasswordPresent || IsHash(Password)) return;
  SetPassword(entry);
  try {
    Save();
  } catch (const std::exception& error) {
    WriteLog(error.what());
  }
}

void TSysOption::SetPassword(const std::string& password) {
  EnsureSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("Out of memory while hashing the password");
  }
  Password = hash;
  PasswordPresent = true;
}
