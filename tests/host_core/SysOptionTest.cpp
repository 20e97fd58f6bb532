/*
 * Tests TSysOption against an Option.ini in a temporary folder. The fixture writes raw bytes to
 * the file, and Loaded builds an options object on that path and calls Load before returning it.
 * The cases cover defaults when the file is missing, how each value form is parsed or falls back,
 * and that Save writes every field while keeping foreign sections and leading comments. They also
 * cover range checks on hand-set keys, hashing of the administrator password, and the error Save
 * raises when the folder is missing. Two cases walk the whole Entries table through the shared
 * option-table checks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/IniFile.h"
#include "host/SysOptionUnit.h"
#include "tests/support/OptionTableChecks.h"
#include "tests/support/PmsLoopback.h"

namespace {

using korvel_test::ReadBytes;
using korvel_test::TempDir;

class SysOptionTest : public ::testing::Test {
 protected:
  // Binary mode keeps the CRLF line ends byte for byte.
  void WriteFile(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  TSysOption Loaded() {
    TSysOption options(path_);
    options.Load();
    return options;
  }

  TempDir dir_;
  // This is initialised after dir_, which is declared first, so the folder exists when its path is
  // read.
  const std::string path_ = dir_.Path() + "/Option.ini";
};

TEST_F(SysOptionTest, DefaultsWithoutAFile) {
  const TSysOption options = Loaded();
  EXPECT_EQ(options.DoorlockPortNo, 8886);
  EXPECT_EQ(options.PolicePortNo, 8885);
  EXPECT_EQ(options.MemberPortNo, 8883);
  EXPECT_EQ(options.ScanPortNo, 8881);
  EXPECT_EQ(options.DelayMinutes, 0);
  EXPECT_EQ(options.DelayMinutes2, 0);
  EXPECT_FALSE(options.UseNativeDoorlockDb);
  EXPECT_FALSE(options.SaveDoorlockRecord);
  // With no file the initial password applies, compared case-sensitively, and an empty entry does
  // not match it.
  EXPECT_TRUE(options.PasswordMatches("tervad"));
  EXPECT_FALSE(options.PasswordMatches("Tervad"));
  EXPECT_FALSE(options.PasswordMatches(""));
  // Loading never creates the file.
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(SysOptionTest, ReadsEveryValueFormOrFallsBack) {
  // Section and key names match regardless of case. For example, $1F90 reads as hex 8080, abc
  // falls back to 8885, spaces around 9001 are trimmed, and quotes around 30 are dropped. The
  // value 2 counts as true and yes as false.
  WriteFile(
      "[sysoption]\r\n"
      "doorlockportno=0x22B6\r\n"
      "PolicePortNo=abc\r\n"
      "MemberPortNo=$1F90\r\n"
      "ScanPortNo= 9001 \r\n"
      "[DoorlockOption]\r\n"
      "DelayMinutes=-15\r\n"
      "DelayMinutes2=\"30\"\r\n"
      "UseNativeDoorlockDb=2\r\n"
      "SaveDoorlockRecord=yes\r\n");
  const TSysOption options = Loaded();
  EXPECT_EQ(options.DoorlockPortNo, 8886);
  EXPECT_EQ(options.PolicePortNo, 8885);
  EXPECT_EQ(options.MemberPortNo, 8080);
  EXPECT_EQ(options.ScanPortNo, 9001);
  EXPECT_EQ(options.DelayMinutes, -15);
  EXPECT_EQ(options.DelayMinutes2, 30);
  EXPECT_TRUE(options.UseNativeDoorlockDb);
  EXPECT_FALSE(options.SaveDoorlockRecord);
}

TEST_F(SysOptionTest, SaveWritesEveryKeyFromItsOwnField) {
  // The file has a comment, a blank line and a differently spelled section that the options do not
  // own; Save must keep them all.
  WriteFile(
      "; front desk PC\r\n"
      "[SysOption]\r\n"
      "DoorlockPortNo=0x22B6\r\n"
      "\r\n"
      "[DoorLockOptions]\r\n"
      "HotelCode=12\r\n");
  TSysOption options = Loaded();
  options.PolicePortNo = 1002;
  options.MemberPortNo = 1003;
  options.ScanPortNo = 1004;
  options.DelayMinutes = 5;
  options.DelayMinutes2 = 6;
  options.UseNativeDoorlockDb = true;
  // DoorlockPortNo is written back in decimal as 8886, and booleans are written as 1 or 0.
  options.Save();

  const korvel::IniFile ini(path_);
  const std::tuple<const char*, const char*, const char*> keys[] = {
      {"SysOption", "DoorlockPortNo", "8886"},        {"SysOption", "PolicePortNo", "1002"},
      {"SysOption", "MemberPortNo", "1003"},          {"SysOption", "ScanPortNo", "1004"},
      {"DoorlockOption", "DelayMinutes", "5"},        {"DoorlockOption", "DelayMinutes2", "6"},
      {"DoorlockOption", "UseNativeDoorlockDb", "1"}, {"DoorlockOption", "SaveDoorlockRecord", "0"},
      {"DoorLockOptions", "HotelCode", "12"},
  };
  for (const auto& [section, key, value] : keys)
    EXPECT_EQ(ini.ReadValue(section, key), value) << key;
  // The initial password is never written out.
  EXPECT_EQ(ini.ReadValue("SysOption", "Password"), std::nullopt);
  // The file still starts with its comment and with the section header spelled as it was.
  EXPECT_EQ(ReadBytes(path_).rfind("; front desk PC\r\n[SysOption]\r\n", 0), 0u);

  // Loading the saved file gives back every field that was set.
  const TSysOption again = Loaded();
  EXPECT_EQ(std::tie(again.DoorlockPortNo, again.PolicePortNo, again.MemberPortNo, again.ScanPortNo,
                     again.DelayMinutes, again.DelayMinutes2, again.UseNativeDoorlockDb,
                     again.SaveDoorlockRecord),
            std::tie(options.DoorlockPortNo, options.PolicePortNo, options.MemberPortNo,
                     options.ScanPortNo, options.DelayMinutes, options.DelayMinutes2,
                     options.UseNativeDoorlockDb, options.SaveDoorlockRecord));
}

TEST_F(SysOptionTest, HandSetKeysOutsideTheirRangeGiveTheDefault) {
  // Each row gives the key line, then the expected MaxConnectionsPerClient, LogKeepDays,
  // StatusPort and StatusAddress. Out-of-range values give the default: -1 connections gives 256
  // while 0 stays, negative days give 0, ports outside 0 to 65535 give 0, and an empty address
  // gives 127.0.0.1.
  const struct {
    const char* line;
    int32_t max_connections, log_keep_days, status_port;
    const char* status_address;
  } cases[] = {
      {"MaxConnectionsPerClient=-1", 256, 0, 0, "127.0.0.1"},
      {"MaxConnectionsPerClient=0", 0, 0, 0, "127.0.0.1"},
      {"LogKeepDays=-3", 256, 0, 0, "127.0.0.1"},
      {"LogKeepDays=30", 256, 30, 0, "127.0.0.1"},
      {"StatusPort=-1", 256, 0, 0, "127.0.0.1"},
      {"StatusPort=65536", 256, 0, 0, "127.0.0.1"},
      {"StatusPort=65535", 256, 0, 65535, "127.0.0.1"},
      {"StatusAddress=", 256, 0, 0, "127.0.0.1"},
      {"StatusAddress=0.0.0.0", 256, 0, 0, "0.0.0.0"},
  };
  for (const auto& c : cases) {
    // Each case rewrites the file from scratch, so only its one key is set.
    WriteFile(std::string("[SysOption]\r\n") + c.line + "\r\n");
    const TSysOption options = Loaded();
    EXPECT_EQ(std::tie(options.MaxConnectionsPerClient, options.LogKeepDays, options.StatusPort,
                       options.StatusAddress),
              std::make_tuple(c.max_connections, c.log_keep_days, c.status_port,
                              std::string(c.status_address)))
        << c.line;
  }
}

TEST_F(SysOptionTest, EveryMissingKeyOfTheTableGivesItsDefault) {
  WriteFile("[SysOption]\r\n[DoorlockOption]\r\n");
  TSysOption options(path_);
  // Every field is first moved off its default, so a Load that left missing keys untouched would
  // show up here.
  korvel_test::SetEveryFieldAwayFromDefault(TSysOption::Entries(), options);
  options.Load();
  // A freshly constructed object supplies the defaults to compare against.
  korvel_test::ExpectSameFields(TSysOption::Entries(), options, TSysOption(path_), false);
}

TEST_F(SysOptionTest, EverySavedKeyOfTheTableLoadsBackIntoItsOwnField) {
  korvel_test::ExpectDistinctFieldsAndKeys(TSysOption::Entries());
  TSysOption options(path_);
  korvel_test::SetEveryFieldAwayFromDefault(TSysOption::Entries(), options);
  // Saving non-default values and then reloading must give each field back from its own key.
  options.Save();
  korvel_test::ExpectSavedKeysOnly(TSysOption::Entries(), korvel::IniFile(path_));
  korvel_test::ExpectSameFields(TSysOption::Entries(), Loaded(), options, true);
}

TEST_F(SysOptionTest, PlainPasswordIsReplacedByAHash) {
  WriteFile("[SysOption]\r\nPassword=Front Desk\r\n");
  TSysOption options = Loaded();
  // A plain-text password in the file is still accepted, case-sensitively, and replaces the
  // initial one.
  EXPECT_TRUE(options.PasswordMatches("Front Desk"));
  EXPECT_FALSE(options.PasswordMatches("front desk"));
  EXPECT_FALSE(options.PasswordMatches("tervad"));

  options.SetPassword("新密码 9");
  // Save stores a hash, so neither the old plain text nor the new entry appears in the file's
  // bytes.
  options.Save();
  const std::string bytes = ReadBytes(path_);
  EXPECT_EQ(bytes.find("Front Desk"), std::string::npos);
  EXPECT_EQ(bytes.find("\xD0\xC2\xC3\xDC\xC2\xEB"), std::string::npos);
  // The stored value is an Argon2id encoded hash, which begins with this prefix.
  EXPECT_EQ(
      korvel::IniFile(path_).ReadValue("SysOption", "Password").value().rfind("$argon2id$", 0), 0u);

  const TSysOption reloaded = Loaded();
  EXPECT_TRUE(reloaded.PasswordMatches("新密码 9"));
  // A prefix of the new password does not match.
  EXPECT_FALSE(reloaded.PasswordMatches("新密码"));
  EXPECT_FALSE(reloaded.PasswordMatches("Front Desk"));
  EXPECT_FALSE(reloaded.PasswordMatches("tervad"));
}

TEST_F(SysOptionTest, SaveFailureNamesTheFile) {
  // The folder does not exist, so Save cannot create the file, while Load on the same path still
  // succeeds.
  TSysOption options(dir_.Path() + "/missing/Option.ini");
  options.Load();
  try {
    options.Save();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    // The error text must include the file name.
    EXPECT_NE(std::string(e.what()).find(options.FileName), std::string::npos) << e.what();
  }
}

}  // namespace
