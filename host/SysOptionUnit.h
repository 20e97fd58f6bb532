// The system options: listener ports, the administrator password and the door-lock
// request options, kept in the [SysOption] and [DoorlockOption] sections of Option.ini.
//
// Load and Save run on the main thread; request threads only read the fields.
#pragma once

#include <cstdint>
#include <string>

#include "common/OptionTable.h"

class TSysOption {
 public:
  // Keeps the path and sets every field to its default; reads nothing.
  explicit TSysOption(std::string file_name);

  // The keys of the two sections with their fields, defaults and reading rules, in the
  // order Save writes them; the constructor, Load and Save all follow it.
  static korvel::OptionTable<TSysOption> Entries();

  // Reads the nine keys, AllowedClients, MaxConnectionsPerClient, LogKeepDays, StatusPort,
  // StatusAddress and DatabaseConnection; a missing file, key or unreadable value gives
  // the default.
  void Load();
  // Writes the nine keys from the fields (the other keys are set by hand only). Throws
  // std::runtime_error naming the file when it cannot be written.
  void Save() const;

  // True when `entry` is the administrator password: checked against the stored salted
  // hash, or compared byte for byte with a plain stored password, or with the initial
  // password of the installation while Option.ini holds none. Takes the same time
  // wherever the entry differs.
  bool PasswordMatches(const std::string& entry) const;
  // After a correct `entry` (PasswordMatches): a password Option.ini still holds as plain
  // text is replaced by the hash of `entry` and the file saved. A failure to save is
  // logged; the hash stays in force for the run.
  void HashPlainPassword(const std::string& entry);
  // Replaces the password by a salted one-way hash of `password`; Save writes it.
  void SetPassword(const std::string& password);

  const std::string FileName;
  std::string Password;  // stored form: a hash, a plain text, or empty while absent
  bool PasswordPresent;
  int32_t DoorlockPortNo;
  int32_t PolicePortNo;
  int32_t MemberPortNo;
  int32_t ScanPortNo;
  int32_t DelayMinutes;
  int32_t DelayMinutes2;
  bool UseNativeDoorlockDb;
  bool SaveDoorlockRecord;
  // The addresses and networks that may send requests, as TClientAdmission reads them;
  // empty admits every address.
  std::string AllowedClients;
  // How many connections one address may hold open at once; 0 for no limit. A negative
  // value in Option.ini gives the default.
  int32_t MaxConnectionsPerClient;
  // How many days of daily logs are kept, today's included; older ones are removed at
  // start and at each new day. 0 (the default, and for a negative value) keeps them all.
  int32_t LogKeepDays;
  // The status view's port (GET /status, /metrics); 0, the default, for none.
  int32_t StatusPort;
  // The address the status view listens on; the loopback address by default, so that
  // only this machine sees it.
  std::string StatusAddress;
  // [DoorlockOption] DatabaseConnection: the ODBC connection string of the record store's
  // database; empty for Client.mdb in the program's folder.
  std::string DatabaseConnection;
};

// The options of the run; not owned; null until start-up sets them (common/ProgramWide.h).
extern TSysOption* SysOption;

// The administrator password in force while Option.ini holds none.
const char* InitialAdminPassword();
