/*
 * Tests IniFile against files written byte for byte into a temporary folder. Reading covers
 * case-blind sections and keys, trimming, quote removal, a 2047-character value limit, and GBK or
 * UTF-16 text returned as UTF-8. Integer and boolean reading fall back when a value is unreadable.
 * Writing changes one key in place and keeps comments and layout. Save is tested for a missing
 * file, failures and sync order, the last by rerunning this binary under strace.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/IniFile.h"
#include "tests/support/CiSkip.h"
#include "tests/support/PmsLoopback.h"

namespace korvel {
namespace {

using korvel_test::ReadBytes;
using korvel_test::TempDir;

// "酒店" and "门锁" in GBK.
const std::string kHotelGbk = "\xBE\xC6\xB5\xEA";
const std::string kLockGbk = "\xC3\xC5\xCB\xF8";

class IniFileTest : public ::testing::Test {
 protected:
  // Binary mode keeps "\r\n" and GBK bytes exactly as given; the path is returned for the IniFile
  // constructor.
  std::string WriteFile(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    return path_;
  }

  TempDir dir_;
  // Declared after dir_, so the folder exists and its path is known when this is initialized.
  const std::string path_ = dir_.Path() + "/Option.ini";
};

// The cases show several rules. A line starting with ";" is a comment, and spaces around keys and
// values are trimmed. One matching pair of quotes is removed, while a lone opening quote stays.
// Values stop at 2047 characters, GBK becomes UTF-8, and a second section of the same name is
// ignored.
TEST_F(IniFileTest, ReadsValuesByTheWindowsRules) {
  const IniFile ini(
      WriteFile("; Password=commented\r\n"
                "[sysoption]\r\n"
                ";Hidden=1\r\n"
                "  PASSWORD  =  se cret  \r\n"
                "Quoted=\"  a b  \"\r\n"
                "Single='x'\r\n"
                "Half=\"x\r\n"
                "Twice=\"\"x\"\"\r\n"
                "Empty=\r\n"
                "Long=" +
                std::string(3000, 'a') +
                "\r\n"
                "Name=" +
                kHotelGbk +
                "\n"
                "Stray=\x81\n"
                "After=1\n"
                "[Other]\r\n"
                "Password=other\r\n"
                "[SysOption]\r\n"
                "Late=1\r\n"));
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"SysOption", "Password", "se cret"},
      {"SYSOPTION", "password", "se cret"},
      {"SysOption", "Hidden", std::nullopt},
      {"SysOption", "Quoted", "  a b  "},
      {"SysOption", "Single", "x"},
      {"SysOption", "Half", "\"x"},
      {"SysOption", "Twice", "\"x\""},
      {"SysOption", "Empty", ""},
      {"SysOption", "Long", std::string(2047, 'a')},
      {"SysOption", "Name", "酒店"},
      {"SysOption", "Stray", "?"},  // a stray GBK lead byte keeps its line break
      {"SysOption", "After", "1"},
      {"other", "PASSWORD", "other"},
      {"SysOption", "Missing", std::nullopt},
      {"Missing", "Password", std::nullopt},
      {"SysOption", "Late", std::nullopt},  // the first section of a name wins
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadValue(c.section, c.key), c.value) << c.section << "/" << c.key;
  // A missing key gives the fallback.
  EXPECT_EQ(ini.ReadString("SysOption", "Missing", "fallback"), "fallback");
}

// 2000 ASCII characters plus 25 two-character GBK pairs make 2050 characters. The limit keeps
// 2047, which is 47 Chinese characters of 3 UTF-8 bytes each.
TEST_F(IniFileTest, CountsTheLimitInCharactersNotBytes) {
  std::string gbk = std::string(2000, 'a'), utf8 = gbk;
  for (int i = 0; i < 25; ++i) gbk += kHotelGbk, utf8 += "酒店";
  const IniFile ini(WriteFile("[S]\r\nName=" + gbk + "\r\n"));
  EXPECT_EQ(ini.ReadValue("S", "Name"), utf8.substr(0, 2000 + 47 * 3));
}

// Hex may start with 0x, 0X or $, and decimal may have a sign and leading zeros. Hex up to 32 bits
// becomes a signed value, so 0xFFFFFFFF is -1. Decimal beyond the int32 range, trailing text and
// bare prefixes are refused.
TEST(ParseIniIntegerTest, ReadsDecimalAndHexadecimal) {
  const std::pair<const char*, std::optional<int32_t>> cases[] = {
      {"8886", 8886},
      {"-15", -15},
      {"+7", 7},
      {"007", 7},
      {"0x22B6", 8886},
      {"0X22b6", 8886},
      {"$22B6", 8886},
      {"-$10", -16},
      {"-0x80000000", INT32_MIN},
      {"0xFFFFFFFF", -1},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"0x100000000", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseIniInteger(text), value) << text;
}

// Values are trimmed and unquoted before parsing, so "30" reads as 30. ReadBool treats a readable
// nonzero integer as true and 0 as false, and text such as yes gives the fallback.
TEST_F(IniFileTest, IntegersAndBooleansFallBackWhenUnreadable) {
  const IniFile ini(
      WriteFile("[DoorlockOption]\r\n"
                "Port = 0x22B6 \r\n"
                "Bad=abc\r\n"
                "Quoted=\"30\"\r\n"
                "Two=2\r\n"
                "Zero=0\r\n"
                "Yes=yes\r\n"
                "Minus=-1\r\n"));
  EXPECT_EQ(ini.ReadInteger("doorlockoption", "port", 1), 8886);
  EXPECT_EQ(ini.ReadInteger("DoorlockOption", "Bad", 8886), 8886);
  EXPECT_EQ(ini.ReadInteger("DoorlockOption", "Quoted", 0), 30);
  EXPECT_EQ(ini.ReadInteger("DoorlockOption", "Missing", 42), 42);
  const std::tuple<const char*, bool, bool> bools[] = {
      {"Two", false, true}, {"Zero", true, false},  {"Yes", false, false},
      {"Yes", true, true},  {"Minus", false, true}, {"Missing", true, true},
  };
  for (const auto& [key, fallback, value] : bools)
    EXPECT_EQ(ini.ReadBool("DoorlockOption", key, fallback), value) << key << " " << fallback;
}

// An existing key is replaced where it stands, matching the section case-blind. A new key goes
// after the section's last key, before its blank line, and a missing section is added at the end.
// Comments, spacing and the similarly named DoorLockOptions stay untouched, and booleans are
// written as 1 and 0.
TEST_F(IniFileTest, WritesOneKeyInPlaceAndKeepsEverythingElse) {
  WriteFile("; " + kLockGbk + "\r\n" +
            "[SysOption]\r\n"
            "Password=old\r\n"
            "; keep me\r\n"
            "DoorlockPortNo=8886\r\n"
            "\r\n"
            "[DoorLockOptions]\r\n"
            "HotelCode = 12\r\n"
            "\r\n");
  IniFile ini(path_);
  ini.WriteString("SYSOPTION", "Password", "新密码");
  ini.WriteInteger("SysOption", "ScanPortNo", -8881);
  ini.WriteBool("DoorlockOption", "UseNativeDoorlockDb", true);
  ini.WriteBool("DoorlockOption", "SaveDoorlockRecord", false);
  ini.Save();
  EXPECT_EQ(ReadBytes(path_), "; " + kLockGbk + "\r\n" +
                                  "[SysOption]\r\n"
                                  "Password=\xD0\xC2\xC3\xDC\xC2\xEB\r\n"
                                  "; keep me\r\n"
                                  "DoorlockPortNo=8886\r\n"
                                  "ScanPortNo=-8881\r\n"
                                  "\r\n"
                                  "[DoorLockOptions]\r\n"
                                  "HotelCode = 12\r\n"
                                  "\r\n"
                                  "[DoorlockOption]\r\n"
                                  "UseNativeDoorlockDb=1\r\n"
                                  "SaveDoorlockRecord=0\r\n");
  // After a successful save no .new file is left beside the file.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
  // Reading the saved file again gives back the text that was written.
  EXPECT_EQ(IniFile(path_).ReadValue("sysoption", "password"), "新密码");
}

// Opening a missing path creates nothing; Save writes just the one section with CRLF line ends.
TEST_F(IniFileTest, SaveCreatesAMissingFile) {
  IniFile ini(path_);
  EXPECT_FALSE(std::filesystem::exists(path_));
  ini.WriteString("SysOption", "Password", "x");
  ini.Save();
  EXPECT_EQ(ReadBytes(path_), "[SysOption]\r\nPassword=x\r\n");
}

// One path's folder is missing and the other path is a folder. Save must throw with the path in
// its message, leave no .new file and leave the folder in place.
TEST_F(IniFileTest, SaveFailureNamesTheFile) {
  std::filesystem::create_directory(dir_.Path() + "/folder");
  const std::string paths[] = {dir_.Path() + "/missing/Option.ini", dir_.Path() + "/folder"};
  for (const std::string& path : paths) {
    IniFile ini(path);
    ini.WriteString("SysOption", "Password", "x");
    try {
      ini.Save();
      ADD_FAILURE() << "no error for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Path() + "/folder"));
}

// UTF-16LE bytes with the byte-order mark, as Windows Notepad saves "Unicode".
std::string Utf16File(const std::u16string& text) {
  // FF FE is the little-endian byte-order mark, and each UTF-16 unit follows low byte first.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// A character GBK cannot hold, such as the emoji, reads as "?". Saving rewrites the file in
// UTF-16, keeping the emoji comment, replacing the port value and appending the new key.
TEST_F(IniFileTest, AUtf16FileIsReadAsWindowsReadsItAndStaysUtf16) {
  WriteFile(
      Utf16File(u"; \U0001F642 kept\r\n[sysoption]\r\nName = \"\u9152\u5E97\U0001F642\"\r\n"
                u"DoorlockPortNo=0x22B6\r\n"));
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadValue("SysOption", "Name"), "酒店?");
  EXPECT_EQ(ini.ReadInteger("SysOption", "DoorlockPortNo", 0), 8886);
  EXPECT_EQ(ini.ReadValue("SysOption", "Missing"), std::nullopt);

  ini.WriteString("SysOption", "Password", "新密码");
  ini.WriteInteger("SysOption", "DoorlockPortNo", 8886);
  ini.Save();
  EXPECT_EQ(ReadBytes(path_),
            Utf16File(u"; \U0001F642 kept\r\n[sysoption]\r\nName = \"\u9152\u5E97\U0001F642\"\r\n"
                      u"DoorlockPortNo=8886\r\nPassword=\u65B0\u5BC6\u7801\r\n"));
}

// Save run under strace: the new file is synced before it is renamed over Option.ini, and
// the folder after, so a power cut leaves the old file or the new one, never an empty one.
TEST(IniFileDurabilityTest, SaveSyncsTheNewFileBeforeTheRenameAndTheFolderAfter) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) SKIP_UNLESS_CI("strace is not installed");
  korvel_test::TempDir dir;
  const std::string trace = dir.Path() + "/trace";
  // Reruns this binary under strace with only opens, syncs and renames traced, running just the
  // test that saves a new file; -f follows every thread and child.
  const std::string command =
      // LeakSanitizer cannot run under a tracer.
      "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" "
      "strace -f -qq -e trace=openat,fsync,fdatasync,rename,renameat,renameat2 -o " +
      trace + " " + std::filesystem::read_symlink("/proc/self/exe").string() +
      " --gtest_filter=IniFileTest.SaveCreatesAMissingFile >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::ifstream calls(trace);
  // "none" matches no fsync line until the open that gives the descriptor has been seen.
  std::string call, new_fd = "none", dir_fd = "none";
  int synced_new = -1, renamed = -1, synced_folder = -1;
  // The text after the last "= " is the call's result, the descriptor for an open.
  auto result = [](const std::string& line) { return line.substr(line.rfind("= ") + 2); };
  // Trace line indices order the events: the new file's fsync, then its rename, then an
  // O_DIRECTORY open and its fsync.
  for (int i = 0; std::getline(calls, call); ++i) {
    if (call.find("openat(") != std::string::npos && call.find("Option.ini.new\"") != call.npos)
      new_fd = result(call);
    if (renamed >= 0 && call.find("O_DIRECTORY") != std::string::npos) dir_fd = result(call);
    // Only an fsync seen before the rename counts for the new file.
    if (renamed < 0 && call.find("fsync(" + new_fd + ")") != std::string::npos) synced_new = i;
    if (call.find("rename") != std::string::npos && call.find("Option.ini.new\"") != call.npos)
      renamed = i;
    if (renamed >= 0 && call.find("fsync(" + dir_fd + ")") != std::string::npos) synced_folder = i;
  }
  EXPECT_GE(synced_new, 0) << ReadBytes(trace);
  EXPECT_GT(renamed, synced_new) << ReadBytes(trace);
  EXPECT_GT(synced_folder, renamed) << ReadBytes(trace);
}

}  // namespace
}  // namespace korvel
