// The demonstration host run as a user runs it: KorvelDemoHost --headless in a folder of
// its own with an Option.ini on port 0 (a free port the host picks), and pmsclient playing
// the PMS.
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

// The exit code and standard output of one pmsclient run.
struct ClientResult {
  int exit_code;
  std::string output;
};

class DemoHostTest : public ::testing::Test {
 protected:
  // Starts the host in `mode` with [SysOption] on port 0 and `extra` appended to
  // Option.ini (written in GBK, as the host reads it), waits for its start line and
  // takes the port it reports.
  void Start(const std::string& mode, const std::string& start_line,
             const std::string& extra = "") {
    // The temporary stream is flushed and closed at the end of the statement, so Option.ini is
    // complete before the host starts. Port 0 for both listeners lets the host choose free ports.
    std::ofstream(dir_.Path() + "/Option.ini", std::ios::binary)
        << Utf8ToGbk("[SysOption]\r\nPolicePortNo=0\r\nMemberPortNo=0\r\n" + extra);
    host_ = std::make_unique<ChildProcess>(
        DEMO_HOST, std::vector<std::string>{"--mode", mode, "--headless", "--dir", dir_.Path()},
        dir_.Path());
    // The first output line must be the start line of the mode. On a mismatch, the host's
    // remaining standard error explains why.
    ASSERT_EQ(host_->OutLine(), start_line) << host_->RestOfErr();
    // The next output line names the port the host chose.
    port_ = korvel_test::ListeningPort(host_->OutLine());
  }

  // Sends `request` with pmsclient to the host.
  ClientResult Send(const std::string& request) {
    const std::string file = dir_.Path() + "/request.xml";
    std::ofstream(file, std::ios::binary) << request;
    ChildProcess client(PMSCLIENT, {"--port", std::to_string(port_), file}, dir_.Path());
    // The output is read to its end before Wait collects the exit code.
    const std::string output = client.RestOfOut();
    return {client.Wait(), output};
  }

  // Stops the host as SIGTERM does and returns every log line it wrote (GBK).
  std::string StopAndReadLog() {
    host_->Signal(SIGTERM);
    // This line on standard output confirms a clean stop, followed by exit code 0.
    EXPECT_EQ(host_->OutLine(), "接口监听服务器已经停止。");
    EXPECT_EQ(host_->Wait(), 0);
    std::string log;
    // The .LOG files are concatenated but not converted, so callers search the log with
    // GBK-encoded needles.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      if (entry.path().extension() == ".LOG") log += korvel_test::ReadBytes(entry.path());
    return log;
  }

  korvel_test::TempDir dir_;
  uint16_t port_ = 0;
  std::unique_ptr<ChildProcess> host_;
};

TEST_F(DemoHostTest, PoliceModeAnswersWithTheGuestOfOptionIni) {
  // GenderID keeps its leading zeros, and the "<" and "&" in Address reach the reply unescaped, as
  // the expected reply shows.
  Start("2", "公安接口监听服务器已经启动...",
        "[DemoGuest]\r\nRoomNo=0815\r\nName=张三\r\nGenderID=007\r\nAddress=a<b&c\r\n");
  const std::string reply =
      "<PoliceResponse><Guest><RoomNo>0815</RoomNo><EnterTime></EnterTime>"
      "<IdCardTypeID>11</IdCardTypeID><IdCardNo></IdCardNo><Name>张三</Name>"
      "<Nationality></Nationality><GenderID>007</GenderID><SalutationID>8</SalutationID>"
      "<CountryCode></CountryCode><ProvinceCode></ProvinceCode><Address>a<b&c</Address>"
      "<Birthday></Birthday></Guest></PoliceResponse>";

  // Police mode answers even a request that is not XML with the configured guest.
  const ClientResult result = Send("not even XML");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, reply + "\n");
  // The log ends its lines with CRLF, while pmsclient prints the reply followed by a single
  // newline.
  EXPECT_NE(StopAndReadLog().find(Utf8ToGbk("返回结果: \r\n" + reply + "\r\n")), std::string::npos);
}

TEST_F(DemoHostTest, PoliceModeWithoutDemoGuestAnswersEmpty) {
  Start("2", "公安接口监听服务器已经启动...");
  const ClientResult result = Send("<Query/>");
  EXPECT_EQ(result.exit_code, 0);
  // With no [DemoGuest] section, the reply element is empty.
  EXPECT_EQ(result.output, "<PoliceResponse></PoliceResponse>\n");
  StopAndReadLog();
}

TEST_F(DemoHostTest, MemberModeWritesAndReadsBackACardPerChannel) {
  Start("3", "会员卡接口监听服务器已经启动...");
  // The &amp; in A is decoded, so the name stored for the card is the name followed by "&".
  const std::string write =
      "<Request type=\"WriteMemberCard\"><RequestID/><CardNo>M-0815</CardNo>"
      "<A>李四&amp;</A><B>2030-12-31</B><C>100</C></Request>";
  const std::string read = "<Request type=\"ReadMemberCard\"><RequestID/><ReadFlag>1</ReadFlag>";

  ClientResult result = Send(write);
  EXPECT_EQ(result.exit_code, 0);
  // The write reply echoes CardNo and leaves every other field empty.
  EXPECT_EQ(
      result.output,
      "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
      "<ResultMessage>写卡成功</ResultMessage><CardNo>M-0815</CardNo><ExpireDate></ExpireDate>"
      "<GuestName></GuestName><Score></Score><Password></Password></DoorResponse>\n");

  result = Send(read + "</Request>");
  EXPECT_EQ(result.exit_code, 0);
  // The card number reads back without its hyphen, and the stored "&" comes out unescaped.
  EXPECT_EQ(result.output,
            "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode>"
            "<ResultMessage>读卡成功</ResultMessage><CardNo>M0815</CardNo>"
            "<ExpireDate>2030-12-31</ExpireDate><GuestName>李四&</GuestName><Score>100</Score>"
            "<Password>123456</Password></DoorResponse>\n");

  // The card was written without a Channel, so reading on channel 11 finds nothing and fails with
  // 500.
  result = Send(read + "<Channel>11</Channel></Request>");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("<ResultCode>500</ResultCode><ResultMessage>读卡失败"),
            std::string::npos);

  // This request, with a lower-case type value and unfamiliar child names, gets no reply:
  // pmsclient exits with 3 and prints nothing.
  result = Send("<Request type=\"readmembercard\"><I/><F>1</F></Request>");
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.output, "");

  const std::string log = StopAndReadLog();
  // The write entry uses an ASCII comma and colon, while the read entry uses full-width ones, so
  // each needle keeps its own punctuation.
  EXPECT_NE(log.find(Utf8ToGbk("写卡成功,卡号为:M-0815\r\n")), std::string::npos);
  EXPECT_NE(log.find(Utf8ToGbk("读卡成功，卡号为：M0815\r\n")), std::string::npos);
}

}  // namespace
