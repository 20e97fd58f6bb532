/*
 * Tests TDoorLockOptions, which loads and saves a [DoorLockOptions] section in an Option.ini. A
 * missing file or missing keys give the defaults COM1, an empty hotel flag and RF. Saving keeps
 * other sections and writes GBK. Every key in the Entries table must round-trip, and a save that
 * cannot write must throw an error naming the file.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "OptionTableChecks.h"
#include "PmsLoopback.h"
#include "common/Text.h"
#include "doorlock/DoorLockOptionsUnit.h"

namespace {

using korvel_test::ReadBytes;

TEST(DoorLockOptionsTest, MissingFileOrKeysGiveTheDefaults) {
  korvel_test::TempDir dir;
  TDoorLockOptions missing(dir.Path() + "/Option.ini");
  missing.Load();
  EXPECT_EQ(missing.CommPort, "COM1");
  EXPECT_EQ(missing.HotelFlag, "");
  EXPECT_EQ(missing.DoorLockType, "RF");

  // Section and key names in lower case are still found, so matching ignores case.
  std::ofstream(dir.Path() + "/Partial.ini") << "[doorlockoptions]\r\nhotelflag=12AB34\r\n";
  TDoorLockOptions partial(dir.Path() + "/Partial.ini");
  partial.Load();
  EXPECT_EQ(partial.CommPort, "COM1");
  EXPECT_EQ(partial.HotelFlag, "12AB34");
  EXPECT_EQ(partial.DoorLockType, "RF");
}

TEST(DoorLockOptionsTest, EveryKeyOfTheTableRoundTripsOrGivesItsDefault) {
  korvel_test::ExpectDistinctFieldsAndKeys(TDoorLockOptions::Entries());
  korvel_test::TempDir dir;
  const std::string path = dir.Path() + "/Option.ini";
  TDoorLockOptions saved(path);
  korvel_test::SetEveryFieldAwayFromDefault(TDoorLockOptions::Entries(), saved);
  saved.Save();
  korvel_test::ExpectSavedKeysOnly(TDoorLockOptions::Entries(), korvel::IniFile(path));
  TDoorLockOptions loaded(path);
  loaded.Load();
  korvel_test::ExpectSameFields(TDoorLockOptions::Entries(), loaded, saved, false);

  // Reloading an object that holds non-default values from an empty section must restore each
  // default, so Load resets keys the file lacks instead of keeping old values.
  std::ofstream(path, std::ios::trunc) << "[DoorLockOptions]\r\n";
  loaded.Load();
  korvel_test::ExpectSameFields(TDoorLockOptions::Entries(), loaded, TDoorLockOptions(path), false);
}

TEST(DoorLockOptionsTest, SaveWritesTheThreeKeysAndKeepsTheRestOfTheFile) {
  korvel_test::TempDir dir;
  const std::string path = dir.Path() + "/Option.ini";
  // An unrelated section is kept as it was; the options are appended after a blank line, and the
  // type key is named FDoorLockType.
  std::ofstream(path) << "[SysOption]\r\nDoorlockPortNo=8886\r\n";
  TDoorLockOptions options(path);
  options.Load();
  options.CommPort = "COM3";
  options.HotelFlag = "酒店";
  options.DoorLockType = "IC";
  options.Save();
  EXPECT_EQ(korvel::GbkToUtf8(ReadBytes(path)),
            "[SysOption]\r\nDoorlockPortNo=8886\r\n\r\n[DoorLockOptions]\r\nCommPort=COM3\r\n"
            "HotelFlag=酒店\r\nFDoorLockType=IC\r\n");

  TDoorLockOptions again(path);
  again.Load();
  EXPECT_EQ(again.CommPort, "COM3");
  EXPECT_EQ(again.HotelFlag, "酒店");
  EXPECT_EQ(again.DoorLockType, "IC");
}

TEST(DoorLockOptionsTest, SaveThatCannotWriteThrowsNamingTheFile) {
  korvel_test::TempDir dir;
  // The folder does not exist, so writing fails.
  TDoorLockOptions options(dir.Path() + "/no-such-folder/Option.ini");
  try {
    options.Save();
    FAIL() << "saved into a missing folder";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("Option.ini"), std::string::npos) << e.what();
  }
}

}  // namespace
