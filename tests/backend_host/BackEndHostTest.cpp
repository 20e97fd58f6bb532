// KorvelHost run as a hotel runs it: --headless in a folder of its own with an Option.ini
// on port 0, the example back-end libraries in C, and pmsclient playing the PMS; and the
// libraries it must refuse at start-up, each with its one line on standard error and in
// the daily log.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PmsLoopback.h"
#include "common/Text.h"

namespace {

using korvel::Utf8ToGbk;
using korvel_test::ChildProcess;

// Each test gets its own temporary directory, which is both the host's working directory and its
// --dir, so Option.ini, request.xml and the daily .LOG files of one test all land in it.
class BackEndHostTest : public ::testing::Test {
 protected:
  // Both ports are 0, so the host takes free ones; `extra` lines go into [SysOption] after them.
  // The file is rewritten in GBK with CRLF line ends each call, replacing the previous settings.
  void WriteOptions(const std::string& extra = "") {
    std::ofstream(dir_.Path() + "/Option.ini", std::ios::binary)
        << Utf8ToGbk("[SysOption]\r\nPolicePortNo=0\r\nMemberPortNo=0\r\n" + extra);
  }

  std::unique_ptr<ChildProcess> Run(std::vector<std::string> args) {
    // --headless and --dir always follow the caller's arguments.
    args.insert(args.end(), {"--headless", "--dir", dir_.Path()});
    return std::make_unique<ChildProcess>(KORVEL_HOST, args, dir_.Path());
  }

  // Starts the host with `args`, waits for `start_line` and takes the port it reports.
  void Start(const std::vector<std::string>& args, const std::string& start_line) {
    host_ = Run(args);
    // The start line must be the host's first line on standard output; on a mismatch its standard
    // error is shown. The line after it gives the port.
    ASSERT_EQ(host_->OutLine(), start_line) << host_->RestOfErr();
    port_ = korvel_test::ListeningPort(host_->OutLine());
  }

  std::string Send(const std::string& request) {
    // The request file is overwritten for each request.
    const std::string file = dir_.Path() + "/request.xml";
    std::ofstream(file, std::ios::binary) << request;
    ChildProcess client(PMSCLIENT, {"--port", std::to_string(port_), file}, dir_.Path());
    // All of pmsclient's standard output is the reply; a non-zero exit fails the test without
    // stopping it, tagged with the request.
    const std::string output = client.RestOfOut();
    EXPECT_EQ(client.Wait(), 0) << request;
    return output;
  }

  void Stop() {
    // SIGTERM must bring the stop line and a zero exit status.
    host_->Signal(SIGTERM);
    EXPECT_EQ(host_->OutLine(), "接口监听服务器已经停止。");
    EXPECT_EQ(host_->Wait(), 0);
  }

  // Every daily log line of the run, as UTF-8.
  std::string Log() {
    std::string log;
    // Directory order is unspecified, so callers only search the joined text and never compare it
    // whole.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (entry.path().extension() == ".LOG") log += korvel_test::ReadBytes(entry.path());
    return korvel::GbkToUtf8(log);
  }

  korvel_test::TempDir dir_;
  uint16_t port_ = 0;
  std::unique_ptr<ChildProcess> host_;
};

// The reply expected from the police example library, newline included, as Send returns it.
const char kExampleGuest[] =
    "<PoliceResponse><Guest><RoomNo>0808</RoomNo><EnterTime>2026-03-15 14:30:00</EnterTime>"
    "<IdCardTypeID>11</IdCardTypeID><IdCardNo>110101199001011234</IdCardNo><Name>李雷</Name>"
    "<Nationality>CHN</Nationality><GenderID>1</GenderID><SalutationID>2</SalutationID>"
    "<CountryCode>156</CountryCode><ProvinceCode>110000</ProvinceCode>"
    "<Address>北京市东城区</Address><Birthday>1990-01-01</Birthday></Guest></PoliceResponse>\n";

TEST_F(BackEndHostTest, PoliceModeAnswersWithTheGuestOfTheLibrary) {
  WriteOptions();
  Start({"--mode", "2", "--back-end", POLICE_EXAMPLE}, "公安接口监听服务器已经启动...");
  EXPECT_EQ(Send("<Query/>"), kExampleGuest);
  Stop();
}

TEST_F(BackEndHostTest, MemberModeWritesAndReadsACardThroughTheLibrary) {
  WriteOptions();
  Start({"--mode", "3", "--back-end", MEMBER_EXAMPLE}, "会员卡接口监听服务器已经启动...");
  // The read below expects what the example library reports, not an echo of this write: the card
  // number without its hyphen, the name with & unescaped, and a password never sent.
  EXPECT_EQ(Send("<R type=\"WriteMemberCard\"><I/><N>M-0815</N><A>李四&amp;</A><B>2030-12-31</B>"
                 "<C>100</C></R>"),
            "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
            "<ResultMessage>写卡成功</ResultMessage><CardNo>M-0815</CardNo><ExpireDate>"
            "</ExpireDate><GuestName></GuestName><Score></Score><Password></Password>"
            "</DoorResponse>\n");
  EXPECT_EQ(Send("<R type=\"ReadMemberCard\"><I/><F>1</F></R>"),
            "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
            "<ResultMessage>读卡成功</ResultMessage><CardNo>M0815</CardNo>"
            "<ExpireDate>2030-12-31</ExpireDate><GuestName>李四&</GuestName><Score>100</Score>"
            "<Password>123456</Password></DoorResponse>\n");
  // An extra <C> element makes the read fail; only the result code 500 and the start of the
  // message are checked.
  EXPECT_NE(Send("<R type=\"ReadMemberCard\"><I/><F>1</F><C>11</C></R>")
                .find("<ResultCode>500</ResultCode><ResultMessage>读卡失败"),
            std::string::npos);
  Stop();
}

// An installation names mode and library in Option.ini, the library beside it by a
// relative name; the command line, when it names them, wins.
TEST_F(BackEndHostTest, OptionIniNamesModeAndLibraryAndTheCommandLineWins) {
  // The library sits beside Option.ini and is named there by a relative path.
  std::filesystem::copy_file(POLICE_EXAMPLE, dir_.Path() + "/police.so");
  WriteOptions("InterfaceMode=2\r\nBackEnd=police.so\r\n");
  // With no arguments, mode and library come from Option.ini alone.
  Start({}, "公安接口监听服务器已经启动...");
  EXPECT_EQ(Send("<Query/>"), kExampleGuest);
  Stop();

  // Option.ini now names a missing library, so the host starts only if the command line's mode and
  // library win.
  WriteOptions("InterfaceMode=2\r\nBackEnd=missing.so\r\n");
  Start({"--mode", "3", "--back-end", MEMBER_EXAMPLE}, "会员卡接口监听服务器已经启动...");
  Stop();
}

TEST_F(BackEndHostTest, LibrariesThatCannotServeStopTheStartUpWithOneLine) {
  const std::string missing = dir_.Path() + "/missing.so";
  // An empty library means no --back-end is given, so neither the command line nor Option.ini
  // names one.
  const struct {
    std::string mode, library, line;
  } cases[] = {
      {"2", missing, "The back end " + missing + " cannot be loaded: there is no such file."},
      {"2", NO_VERSION_LIBRARY,
       std::string("The back end ") + NO_VERSION_LIBRARY +
           " has no function korvel_backend_version: it is no back end of this kind, or not "
           "of this version."},
      {"2", OTHER_VERSION_LIBRARY,
       std::string("The back end ") + OTHER_VERSION_LIBRARY +
           " cannot serve: it speaks back-end interface version 2 and this host version 1."},
      // A police library is no member-card back end.
      {"3", POLICE_EXAMPLE,
       std::string("The back end ") + POLICE_EXAMPLE +
           " has no function korvel_member_show_settings: it is no back end of this kind, or "
           "not of this version."},
      {"3", "",
       "No back end is named: give --back-end FILE, or BackEnd= in [SysOption] of " + dir_.Path() +
           "/Option.ini."},
  };
  // One Option.ini with neither mode nor library serves every case.
  WriteOptions();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    std::vector<std::string> args{"--mode", c.mode};
    if (!c.library.empty()) args.insert(args.end(), {"--back-end", c.library});
    // Run rather than Start: the host must exit before it listens.
    const auto host = Run(args);
    EXPECT_EQ(host->RestOfErr(), "KorvelHost: " + c.line + "\n");
    EXPECT_EQ(host->Wait(), 1);
    // The directory is shared by the cases, so the log holds earlier cases' lines too; only this
    // case's line with CRLF is looked for.
    EXPECT_NE(Log().find(c.line + "\r\n"), std::string::npos) << Log();
  }
}

}  // namespace
