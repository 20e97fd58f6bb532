// The whole door-lock road as a hotel runs it: KorvelDoorlock --headless in a folder of its
// own, encoder-sim on the pseudo-terminal that its COM port names, and pmsclient playing the
// PMS. Built twice: against the Linux program, and against the Windows edition under Wine.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "CiSkip.h"
#include "EncoderSimProcess.h"
#include "LoopbackSocket.h"
#include "PmsLoopback.h"
#include "ServerProgram.h"
#include "common/Text.h"

namespace korvel_test {
namespace {

namespace fs = std::filesystem;

const std::string kBlankCard(48, '0');
// Card type 1, hotel 12 AB 34, area 0, floor 1, room 1, serial 1, termination 0,
// 2008-03-15 14:30 to 2008-03-17 12:00, daily 00:00 to 23:59, extension 0.
const std::string kCard =
    "01"
    "12AB34"
    "00010101"
    "00"
    "0803151430"
    "0803171200"
    "00002359"
    "00";
const std::vector<std::string> kIssue = {"issue",
                                         "--building",
                                         "00",
                                         "--floor",
                                         "01",
                                         "--room",
                                         "01",
                                         "--checkin",
                                         "2008-03-15 14:30:00",
                                         "--checkout",
                                         "2008-03-17 12:00:00"};

std::string DoorResponse(const std::string& code, const std::string& message,
                         const std::string& card_no) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" + card_no +
         "</CardNo></DoorResponse>\n";
}

struct PmsRun {
  int exit_code;
  std::string output;
};

using Rows = std::vector<std::vector<std::string>>;

class DoorlockE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = ServerProgramMissing(); !missing.empty())
      SKIP_UNLESS_CI(missing);
    port_name_ = std::make_unique<ServerEncoderPort>(Path("COM1"));
    std::ofstream(Path("Option.ini"), std::ios::binary)
        << "[SysOption]\r\nDoorlockPortNo=0\r\n[DoorlockOption]\r\nSaveDoorlockRecord=1\r\n"
           "[DoorLockOptions]\r\nCommPort="
        << port_name_->Name() << "\r\nHotelFlag=12ab34\r\n";
    std::ofstream(Path("card.hex")) << kBlankCard << "\n";
    ASSERT_EQ(
        StartServerProgram({"--dir", ServerPath(dir_.Path()), "--init-db"}, dir_.Path())->Wait(),
        0);
  }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }

  // The simulator serves the card in card.hex on $KORVEL_SERIAL_DIR/COM1, with the
  // options `faults` as well.
  void StartEncoder(const std::vector<std::string>& faults = {}) {
    std::vector<std::string> arguments{"--link",         Path("COM1"), "--card",
                                       Path("card.hex"), "--journal",  Path("journal")};
    arguments.insert(arguments.end(), faults.begin(), faults.end());
    encoder_ = std::make_unique<EncoderSimProcess>(arguments);
  }

  // Returns once the server accepts connections, on the port it reported.
  void StartServer() {
    server_ = StartServerProgram({"--headless", "--dir", ServerPath(dir_.Path())}, dir_.Path());
    ASSERT_EQ(ServerText(server_->OutLine()), "门锁接口监听服务器已经启动...");
    port_ = ListeningPort(ServerText(server_->OutLine()));
  }

  // Stops the server as a stop request does and returns what it wrote on standard error.
  std::string StopServer() {
    server_->Signal(kServerStopSignal);
    EXPECT_EQ(server_->Wait(), 0);
    return ServerText(server_->RestOfErr());
  }

  PmsRun Pms(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", std::to_string(port_)});
    ChildProcess client(PMSCLIENT_PATH, args, dir_.Path());
    std::string output = client.RestOfOut();
    return {client.Wait(), std::move(output)};
  }

  // Every daily log entry so far, stamps removed, in UTF-8.
  // The daily log's lines without their stamps, and without the lines in which the 32-bit
  // Windows edition names an encoder library's calling convention at the first call into it:
  // they fall among the first request's lines.
  std::string Log() const {
    std::string log;
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
      if (entry.path().extension() == ".LOG") log += ReadBytes(entry.path());
    std::istringstream lines(korvel::GbkToUtf8(WithoutStamps(log)));
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("编码器库 ", 0) != 0) kept += line + "\n";
    return kept;
  }

  // Every card record in Client.mdb, read through SQLite as another program would.
  Rows Records() const {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(Path("Client.mdb").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
    if (opened != SQLITE_OK) throw std::runtime_error("cannot open Client.mdb");
    sqlite3_stmt* statement_raw = nullptr;
    const char* sql =
        "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, CheckOutTime, "
        "IsCopy, GuestName from T_IssueCardRecord order by Id";
    if (sqlite3_prepare_v2(db.get(), sql, -1, &statement_raw, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db.get()));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(statement_raw,
                                                                         sqlite3_finalize);
    Rows rows;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
        const unsigned char* text = sqlite3_column_text(statement.get(), i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  TempDir dir_;
  std::unique_ptr<ServerEncoderPort> port_name_;
  uint16_t port_ = 0;
  std::unique_ptr<EncoderSimProcess> encoder_;
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(DoorlockE2eTest, IssuedCardIsOnTheEncoderInTheDatabaseAndReadsBack) {
  StartEncoder();
  StartServer();
  std::vector<std::string> issue = kIssue;
  issue.insert(issue.end(), {"--guest", "张三", "--register", "R-0815"});

  PmsRun run = Pms(issue);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, DoorResponse("200", "发卡成功", "110803151430"));
  EXPECT_EQ(ReadBytes(Path("card.hex")), kCard + "\n");
  const Rows expected = {{"R-0815", "110803151430", "000101", "1", "2008-03-15 14:30:00.000",
                          "2008-03-15 14:30:00.000", "2008-03-17 12:00:00.000", "0", "张三"}};
  EXPECT_EQ(Records(), expected);

  run = Pms({"read"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, DoorResponse("200", "读卡成功", "110803151430"));

  run = Pms({"erase"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, DoorResponse("200", "注销卡成功 ", "0"));

  // Erasing leaves the card alone; every command that reached the encoder was answered
  // before the reply went out, so the journal is complete here.
  EXPECT_EQ(ReadBytes(Path("card.hex")), kCard + "\n");
  EXPECT_EQ(ReadBytes(Path("journal")),
            "open\nbeep 10\nwrite " + kCard + "\nbeep 10\nread\nbeep 10\n");
  // A request's last log line follows its reply: read the log once the server has ended.
  EXPECT_EQ(StopServer(), "");
  const std::string log = Log();
  for (const char* entry : {"执行操作->\r\n房间(01)发卡成功\r\n完成一次操作\r\n",
                            "执行操作->\r\n读卡成功，卡号为：110803151430\r\n完成一次操作\r\n",
                            "执行操作->\r\n注销卡成功\r\n完成一次操作\r\n"})
    EXPECT_NE(log.find(entry), std::string::npos) << entry;
}

TEST_F(DoorlockE2eTest, StrayBytesBeforeEveryReplyCostNoCard) {
  // Noise, then a STX whose frame would take the first bytes of the reply for its own.
  StartEncoder({"--stray-bytes", "A502000003FF"});
  StartServer();
  const PmsRun run = Pms(kIssue);
  EXPECT_EQ(run.output, DoorResponse("200", "发卡成功", "110803151430"));
  EXPECT_EQ(ReadBytes(Path("card.hex")), kCard + "\n");
  EXPECT_EQ(StopServer(), "");
}

TEST_F(DoorlockE2eTest, WithoutAnEncoderThePortFailureIsReportedAndCardsFail) {
  StartServer();
  // The port, then its device and why it did not open, in the system's words.
  EXPECT_NE(Log().find("端口打开失败: " + port_name_->Name() + ": "), std::string::npos) << Log();

  PmsRun run = Pms(kIssue);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, DoorResponse("500", "发卡失败", "-1"));
  run = Pms({"read"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, DoorResponse("500", "读卡失败", "0"));

  // The record of a failed card keeps the device's -1.
  const Rows records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0][1], "-1");
  EXPECT_EQ(
      StopServer().rfind("提示: 端口打开失败，请选择其它端口！\n" + port_name_->Name() + ": ", 0),
      0u);
}

// A request that reaches the port while the encoder is still being asked waits: the port's
// failure is what a headless start logs first, as a windowed start does.
TEST_F(DoorlockE2eTest, PortFailureIsLoggedBeforeARequestThatCameAtOnce) {
  using namespace std::chrono_literals;
  // An encoder that holds the line and never answers: the port fails after its time-out.
  StartEncoder();
  encoder_->Pause();
  // A port of the test's choosing, so that the request can come before the server says
  // it listens; one that another program took meanwhile is given up for another.
  std::optional<korvel::UniqueFd> early;
  for (int attempt = 0; attempt < 3 && !early; ++attempt) {
    const uint16_t port = korvel_test::HeldPort(/*listen=*/false).Port();
    std::ofstream(Path("Option.ini"), std::ios::binary)
        << "[SysOption]\r\nDoorlockPortNo=" << port
        << "\r\n[DoorLockOptions]\r\nCommPort=" << port_name_->Name() << "\r\n";
    server_ = StartServerProgram({"--headless", "--dir", ServerPath(dir_.Path())}, dir_.Path());
    ASSERT_EQ(ServerText(server_->OutLine()), "门锁接口监听服务器已经启动...");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!early && std::chrono::steady_clock::now() < deadline &&
           server_->ArrivedErr().find("Could not bind") == std::string::npos) {
      try {
        early.emplace(korvel_test::ConnectLoopback(port));
      } catch (const std::runtime_error&) {
        std::this_thread::sleep_for(2ms);
      }
    }
  }
  ASSERT_TRUE(early) << "the server never listened";
  ASSERT_TRUE(
      korvel_test::SendAll(early->fd(), std::string("<DoorRequest type=\"ReadCard\"/>") + '\0'));
  std::string reply;
  for (;;) {
    pollfd in{early->fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&in, 1, 30000), 1) << "no reply";
    char buffer[4096];
    const ssize_t n = ::recv(early->fd(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_NE(reply.find("<ResultCode>500</ResultCode>"), std::string::npos) << reply;
  EXPECT_EQ(ServerText(server_->OutLine()).rfind("Listening on port ", 0), 0u);
  EXPECT_EQ(
      StopServer().rfind("提示: 端口打开失败，请选择其它端口！\n" + port_name_->Name() + ": ", 0),
      0u);

  const std::string log = Log();
  const size_t failure = log.find("端口打开失败: " + port_name_->Name() + ": ");
  const size_t request = log.find("执行操作->");
  ASSERT_NE(failure, std::string::npos) << log;
  ASSERT_NE(request, std::string::npos) << log;
  EXPECT_LT(failure, request) << log;
}

TEST_F(DoorlockE2eTest, RoomCodeOutsideAByteEndsTheRequestWithoutTouchingTheCard) {
  StartEncoder();
  StartServer();
  std::vector<std::string> issue = kIssue;
  issue[6] = "300";

  const PmsRun run = Pms(issue);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(ReadBytes(Path("card.hex")), kBlankCard + "\n");
  EXPECT_EQ(ReadBytes(Path("journal")), "open\nbeep 10\n");
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(Log().ends_with("执行操作->\r\n")) << Log();

  // The server goes on serving.
  EXPECT_EQ(Pms({"read"}).output, DoorResponse("200", "读卡成功", "0"));
}

TEST_F(DoorlockE2eTest, ClientThatNeverSendsDoesNotHoldUpTheStop) {
  StartEncoder();
  StartServer();
  const korvel::UniqueFd silent = ConnectLoopback(port_);
  // Accepted after the silent one, which by then waits on a worker of its own.
  EXPECT_EQ(Pms({"read"}).output, DoorResponse("200", "读卡成功", "0"));
  EXPECT_EQ(StopServer(), "");
}

TEST_F(DoorlockE2eTest, WithoutAFolderTheProgramKeepsItsFilesInItsOwn) {
  const fs::path program(KORVEL_DOORLOCK_PROGRAM);
  const fs::path folder = Path("installed");
  fs::create_directory(folder);
  for (const auto& entry : fs::directory_iterator(program.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (entry.path() == program || name.find("rfdll") != std::string::npos ||
        name.find("hotel1") != std::string::npos)
      fs::copy(entry.path(), folder / name, fs::copy_options::copy_symlinks);
  }

  EXPECT_EQ(StartServerProgram({"--init-db"}, dir_.Path(), (folder / program.filename()).string())
                ->Wait(),
            0);
  EXPECT_TRUE(fs::exists(folder / "Client.mdb"));
}

}  // namespace
}  // namespace korvel_test
