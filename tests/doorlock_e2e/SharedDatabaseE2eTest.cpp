// The record store on a database of the hotel's choosing, end to end: KorvelDoorlock
// --headless with [DoorlockOption] DatabaseConnection set, encoder-sim and pmsclient. Two
// desks on one PostgreSQL database share each room's start; card records wait while the
// database server is down and arrive once it is back; the SQLite ODBC driver keeps the
// records as well; a hotel's Access Client.mdb is opened in place on Windows and named
// as such elsewhere; a password in the connection string is never shown. Built twice:
// against the Linux program, and against the Windows edition under Wine, whose odbc32
// hands the calls to this machine's unixODBC.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "CiSkip.h"
#include "EncoderSimProcess.h"
#include "PmsLoopback.h"
#include "PostgresCluster.h"
#include "ServerProgram.h"
#include "common/Text.h"
#include "platform/Odbc.h"

namespace korvel_test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Waits for `condition` up to a minute: waiting rows are retried every second, and a loaded
// machine may take many of those before a database server that came back answers.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Every row of `sql` in the database `connection` names, columns joined with "|".
Strings OdbcRows(const std::string& connection, const std::string& sql) {
  Strings rows;
  korvel::platform::OdbcConnection database(connection, 5);
  for (const auto& columns : database.QueryTexts(sql)) {
    std::string row;
    for (size_t i = 0; i < columns.size(); ++i) row += (i ? "|" : "") + columns[i];
    rows.push_back(row);
  }
  return rows;
}

// One front desk: a folder with its Option.ini, its encoder and its server.
class Desk {
 public:
  // `database_options` are [DoorlockOption] lines after SaveDoorlockRecord=1.
  explicit Desk(const std::string& database_options) {
    port_name_ = std::make_unique<ServerEncoderPort>(Path("COM1"));
    std::ofstream(Path("Option.ini"), std::ios::binary)
        << "[SysOption]\r\nDoorlockPortNo=0\r\n[DoorlockOption]\r\nSaveDoorlockRecord=1\r\n"
        << database_options << "[DoorLockOptions]\r\nCommPort=" << port_name_->Name()
        << "\r\nHotelFlag=12ab34\r\n";
    std::ofstream(Path("card.hex")) << std::string(48, '0') << "\n";
    encoder_ = std::make_unique<EncoderSimProcess>(
        std::vector<std::string>{"--link", Path("COM1"), "--card", Path("card.hex")});
  }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }

  // Runs --init-db and gives its exit code and standard output and error. The output is
  // taken once the program has ended, never read to its end: under Wine a process the
  // program started may hold the pipes open.
  std::pair<int, std::string> InitDb() {
    auto run = StartServerProgram({"--dir", ServerPath(dir_.Path()), "--init-db"}, dir_.Path());
    const int status = run->Wait();
    return {status, ServerText(run->ArrivedOut()) + ServerText(run->ArrivedErr())};
  }

  void Start() {
    server_ = StartServerProgram({"--headless", "--dir", ServerPath(dir_.Path())}, dir_.Path());
    ASSERT_EQ(ServerText(server_->OutLine()), "门锁接口监听服务器已经启动...");
    port_ = ListeningPort(ServerText(server_->OutLine()));
  }

  // Stops the server as a stop request does; gives its standard output and error.
  std::string Stop() {
    server_->Signal(kServerStopSignal);
    EXPECT_EQ(server_->Wait(), 0);
    return ServerText(server_->ArrivedOut()) + ServerText(server_->ArrivedErr());
  }

  // Issues a card for room 01 of floor 01, building 00, and gives the reply's CardNo ("" for
  // no 200 reply).
  std::string Issue(int copy) {
    ChildProcess client(PMSCLIENT_PATH,
                        {"--port", std::to_string(port_), "issue", "--building", "00", "--floor",
                         "01", "--room", "01", "--checkin", "2008-03-15 14:30:00", "--checkout",
                         "2008-03-17 12:00:00", "--copy", std::to_string(copy)},
                        dir_.Path());
    const std::string reply = client.RestOfOut();
    client.Wait();
    const size_t begin = reply.find("<CardNo>"), end = reply.find("</CardNo>");
    if (reply.find("<ResultCode>200<") == std::string::npos || begin == std::string::npos)
      return "";
    return reply.substr(begin + 8, end - begin - 8);
  }

  // The daily log so far, stamps removed, in UTF-8.
  std::string Log() const {
    std::string log;
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
      if (entry.path().extension() == ".LOG") log += ReadBytes(entry.path().string());
    return korvel::GbkToUtf8(WithoutStamps(log));
  }

 private:
  TempDir dir_;
  std::unique_ptr<ServerEncoderPort> port_name_;
  std::unique_ptr<EncoderSimProcess> encoder_;
  std::unique_ptr<ChildProcess> server_;
  uint16_t port_ = 0;
};

class SharedDatabaseE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = ServerProgramMissing(); !missing.empty())
      SKIP_UNLESS_CI(missing);
  }
};

// Desk B cuts a copy card for a stay whose first card came from desk A: B's card carries
// A's start. B starts its new cards two hours earlier than A, so a start of its own would
// give another card number.
TEST_F(SharedDatabaseE2eTest, TwoDesksOnOnePostgresDatabaseShareTheRoomStart) {
  PostgresCluster cluster;
  const std::string database = cluster.ConnectionString(cluster.NewDatabase());
  Desk a("UseNativeDoorlockDb=1\r\nDatabaseConnection=" + database + "\r\n");
  Desk b("UseNativeDoorlockDb=1\r\nDelayMinutes=120\r\nDatabaseConnection=" + database + "\r\n");
  const auto [init_status, init_output] = a.InitDb();
  ASSERT_EQ(init_status, 0) << init_output;
  EXPECT_NE(init_output.find("Created T_Room and T_IssueCardRecord"), std::string::npos)
      << init_output;
  a.Start();
  b.Start();

  const std::string first = a.Issue(0);
  ASSERT_FALSE(first.empty());
  const std::string copy = b.Issue(1);
  EXPECT_EQ(copy, first);
  EXPECT_EQ(ReadBytes(b.Path("card.hex")), ReadBytes(a.Path("card.hex")));
  EXPECT_EQ(
      OdbcRows(database, "select CardNo, IsCopy from T_IssueCardRecord order by OpratingTime"),
      (Strings{first + "|0", copy + "|1"}));
  a.Stop();
  b.Stop();
}

// The database server stops while a desk issues three cards: each is answered as the
// encoder says. The desk is stopped and started again while the database is still down,
// and issues one more. Once the database is back, the four rows arrive in order without a
// further restart.
TEST_F(SharedDatabaseE2eTest, CardRecordsWaitWhileTheDatabaseServerIsDownAndOverARestart) {
  PostgresCluster cluster;
  const std::string database = cluster.ConnectionString(cluster.NewDatabase());
  Desk desk("DatabaseConnection=" + database + "\r\n");
  ASSERT_EQ(desk.InitDb().first, 0);
  desk.Start();
  ASSERT_FALSE(desk.Issue(0).empty());

  cluster.Stop();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(desk.Issue(0).empty()) << i;
  const std::string stopped = desk.Stop();
  EXPECT_NE(stopped.find("下次启动时写入: 发卡记录3条, 房间开始时间0个"), std::string::npos)
      << stopped;
  desk.Start();
  EXPECT_FALSE(desk.Issue(0).empty());
  cluster.Start();

  const auto opration_times = [&] {
    return OdbcRows(database, "select OpratingTime from T_IssueCardRecord order by OpratingTime");
  };
  EXPECT_TRUE(Eventually([&] { return opration_times().size() == 5; })) << opration_times().size();
  EXPECT_TRUE(Eventually([&] {
    return desk.Log().find("等待的记录已写入数据库: 发卡记录4条") != std::string::npos;
  })) << desk.Log();
  EXPECT_NE(desk.Log().find("上次运行未写入数据库的记录, 等待写入: 发卡记录3条"),
            std::string::npos);
  desk.Stop();
  EXPECT_FALSE(fs::exists(desk.Path("WaitingRows.spool")));
}

TEST_F(SharedDatabaseE2eTest, SqliteOdbcDriverKeepsTheCardRecords) {
  TempDir files;
  const std::string database =
      "Driver={SQLite3};Database=" + files.Path() + "/hotel.db;Timeout=1000";
  Desk desk("UseNativeDoorlockDb=1\r\nDatabaseConnection=" + database + "\r\n");
  ASSERT_EQ(desk.InitDb().first, 0);
  desk.Start();
  const std::string first = desk.Issue(0);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(desk.Issue(1), first);
  desk.Stop();
  EXPECT_EQ(OdbcRows(database, "select RoomNo from T_Room"), Strings{"000101"});
  EXPECT_EQ(
      OdbcRows(database, "select CardNo, IsCopy from T_IssueCardRecord order by OpratingTime"),
      (Strings{first + "|0", first + "|1"}));
}

// A hotel's own Access file is used in place through the Access driver on Windows and
// named as a file this edition cannot open elsewhere; --init-db and a run leave it as it is.
TEST_F(SharedDatabaseE2eTest, AccessClientMdbIsOpenedInPlaceOrNamedAndNeverTouched) {
  Desk desk("");
  std::string jet("\x00\x01\x00\x00Standard Jet DB\x00", 20);
  jet.resize(4096, '\x5a');
  std::ofstream(desk.Path("Client.mdb"), std::ios::binary) << jet;
  EXPECT_EQ(desk.InitDb().first, 0);
  desk.Start();
  EXPECT_FALSE(desk.Issue(0).empty());
  const std::string output = desk.Stop();
  const std::string log = desk.Log();
  if (kUnderWine) {
    // No Access driver exists here: the failure names the driver and the file it was given.
    const std::string access =
        "Driver={Microsoft Access Driver (*.mdb)};DBQ=" + ServerPath(desk.Path("Client.mdb"));
    EXPECT_NE(log.find("Cannot connect to the database " + access), std::string::npos) << log;
  } else {
    const std::string named = "'" + desk.Path("Client.mdb") + "' is an Access (Jet) database";
    EXPECT_NE(log.find(named), std::string::npos) << log;
    EXPECT_NE(output.find(named), std::string::npos) << output;
  }
  EXPECT_EQ(ReadBytes(desk.Path("Client.mdb")), jet);
}

TEST_F(SharedDatabaseE2eTest, PasswordNeverReachesTheLogOrTheConsole) {
  // A port nobody listens on: every connection fails, and each failure is told.
  const std::string database =
      "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=hotel;Uid=korvel;"
      "PWD=TopSecret42";
  Desk desk("DatabaseConnection=" + database + "\r\n");
  const auto [init_status, init_output] = desk.InitDb();
  EXPECT_NE(init_status, 0);
  desk.Start();
  EXPECT_FALSE(desk.Issue(0).empty());
  const std::string output = init_output + desk.Stop();
  const std::string log = desk.Log();
  EXPECT_NE(log.find("Uid=korvel;PWD=***"), std::string::npos) << log;
  EXPECT_NE(output.find("PWD=***"), std::string::npos) << output;
  EXPECT_EQ(log.find("TopSecret42"), std::string::npos) << log;
  EXPECT_EQ(output.find("TopSecret42"), std::string::npos) << output;
}

}  // namespace
}  // namespace korvel_test
