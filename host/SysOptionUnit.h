// The system options: listener ports, the administrator password and the door-lock
// request options, kept in the [SysOption] and [DoorlockOption] sections of Option.ini.
//
// Load and Save run on the main thread; request threads only read the fields.
#pragma once

#include <cstdint>
#include <string>

class TSysOption {
 public:
  // Keeps the path; reads nothing.
  explicit TSysOption(std::string file_name) : FileName(std::move(file_name)) {}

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
  bool PasswordPresent = false;
  int32_t DoorlockPortNo = 8886;
  int32_t PolicePortNo = 8885;
  int32_t MemberPortNo = 8883;
  int32_t ScanPortNo = 8881;
  int32_t DelayMinutes = 0;
  int32_t DelayMinutes2 = 0;
  bool UseNativeDoorlockDb = false;
  bool SaveDoorlockRecord = false;
  // The addresses and networks that may send requests, as TClientAdmission reads them;
  // empty admits every address.
  std::string AllowedClients;
  // How many connections one address may hold open at once; 0 for no limit. A negative
  // value in Option.ini gives the default.
  int32_t MaxConnectionsPerClient = 256;
  // How many days of daily logs are kept, today's included; older ones are removed at
  // start and at each new day. 0 (the default, and for a negative value) keeps them all.
  int32_t LogKeepDays = 0;
  // The status view's port (GET /status, /metrics); 0, the default, for none.
  int32_t StatusPort = 0;
  // The address the status view listens on; the loopback address by default, so that
  // only this machine sees it.
  std::string StatusAddress = "127.0.0.1";
  // [DoorlockOption] DatabaseConnection: the ODBC connection string of the record store's
  // database; empty for Client.mdb in the program's folder.
  std::string DatabaseConnection;
};

// The options of the run; null until start-up makes them.
extern TSysOption* SysOption;

// The administrator password in force while Option.ini holds none.
const char* InitialAdminPassword();
