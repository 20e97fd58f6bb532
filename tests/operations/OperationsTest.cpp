// What a hotel's IT meets, with the real programs in a folder of the test's own: the
// status view and --status through an encoder loss and a database outage, the metrics
// after known requests, an online backup taken while cards are issued, the copy of the
// records into PostgreSQL, CommPort as a device path, old daily logs removed, and every
// program's --version.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CardRecords.h"
#include "EncoderSimProcess.h"
#include "PostgresCluster.h"
#include "ServerProcess.h"
#include "common/DateTime.h"
#include "common/Text.h"
#include "host/InstallSettings.h"
#include "platform/Odbc.h"

namespace korvel_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A loopback port nobody holds at this moment.
uint16_t FreePort() {
  // The address is zeroed, so its port is 0 and bind lets the system pick a free loopback port,
  // which getsockname reads back. The socket is closed before returning so the server under test
  // can bind that port itself.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  // A failed socket, bind or getsockname all end here, so a test never gets port 0.
  if (!bound) throw std::runtime_error("no free port");
  return ntohs(address.sin_port);
}

// A program's exit status and standard output.
struct Outcome {
  // Stays -1 when the program did not exit on its own, as RunCommand sets it for a run ended by a
  // signal; no test expects -1, so such a run fails its check.
  int status = -1;
  std::string output;
};

// Each word is wrapped in single quotes so a folder with spaces or Chinese names reaches the
// program as one argument, and 2>&1 folds standard error into output, so messages printed there
// are searched too.
Outcome RunCommand(const std::vector<std::string>& words) {
  std::string command;
  for (const std::string& word : words) command += "'" + word + "' ";
  FILE* pipe = ::popen((command + "2>&1").c_str(), "r");
  Outcome outcome;
  char buffer[4096];
  // Reads until fread returns 0, so output holds everything the program wrote before its output
  // closed.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    outcome.output.append(buffer, n);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

// Every request is for building 01, floor 02, so the stored room number is 0102 followed by room:
// room 1 becomes 01021, as the backup and copy tests look them up. The fixed check-in date and
// time come back as 2008-03-15 14:30:00.000 in the copied records.
std::string IssueRequest(int room) {
  IssueCardFields fields;
  fields.building = "01";
  fields.floor = "02";
  fields.room = std::to_string(room);
  fields.guest = "张三";
  fields.checkin_date = "2008-03-15";
  fields.checkin_time = "14:30:00";
  fields.checkout_date = "2008-03-17";
  fields.checkout_time = "12:00:00";
  return IssueCardRequest(fields);
}

// A folder the server serves, with its Option.ini, Client.mdb and encoder.
class OperationsTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }

  // Option.ini with the status view on a port of its own and every card recorded;
  // `extra` goes at the end of [SysOption].
  void WriteOptions(const std::string& extra = "", const std::string& door_lock = "") {
    // A fresh port on each call, so no test's status view meets another's. extra is written before
    // [DoorlockOption] and door_lock after its two lines, each line ending in CRLF.
    status_port_ = FreePort();
    std::ofstream(Path("Option.ini"), std::ios::binary)
        << "[SysOption]\r\nDoorlockPortNo=0\r\nStatusPort=" << status_port_ << "\r\n"
        << extra << "[DoorlockOption]\r\nUseNativeDoorlockDb=1\r\nSaveDoorlockRecord=1\r\n"
        << door_lock;
  }

  // The program path goes first and --dir with this test's folder last, so {"--status"} runs as
  // program --status --dir followed by the folder.
  Outcome Doorlock(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), KORVEL_DOORLOCK_PROGRAM);
    arguments.insert(arguments.end(), {"--dir", dir_.Path()});
    return RunCommand(arguments);
  }

  // Throws rather than returning an empty object, so a missing view stops the test instead of
  // comparing against nothing; each call also checks the JSON content type.
  json Status() {
    httplib::Client client("127.0.0.1", status_port_);
    const httplib::Result result = client.Get("/status");
    if (!result || result->status != 200) throw std::runtime_error("no status");
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    return json::parse(result->body);
  }

  // The body is plain text; the tests look for whole lines of it, each ending in a newline.
  std::string Metrics() {
    httplib::Client client("127.0.0.1", status_port_);
    const httplib::Result result = client.Get("/metrics");
    if (!result || result->status != 200) throw std::runtime_error("no metrics");
    return result->body;
  }

  // Waits up to 30 s for --status to exit with `status`; its last outcome.
  Outcome StatusBecomes(int status) {
    Outcome outcome;
    // The assignment inside the predicate keeps the last run, so after a timeout the caller still
    // prints what --status said.
    WaitUntil([&] { return (outcome = Doorlock({"--status"})).status == status; });
    return outcome;
  }

  // Each test gets its own folder, holding Option.ini, Client.mdb, logs and backups.
  TempDir dir_;
  uint16_t status_port_ = 0;
};

TEST_F(OperationsTest, StatusThroughAnEncoderLossAndADatabaseOutage) {
  WriteOptions();
  InitDatabase(dir_.Path());
  auto encoder = std::make_unique<EncoderSimProcess>(EncoderOn(dir_.Path()));
  ServerProcess server(dir_.Path());

  // Waited for rather than run once, so a server still starting does not fail the first check.
  Outcome well = StatusBecomes(0);
  EXPECT_EQ(well.status, 0) << well.output;
  EXPECT_NE(well.output.find("Encoder COM1: answers"), std::string::npos) << well.output;
  EXPECT_NE(well.output.find("All well"), std::string::npos) << well.output;
  // The folder named another way is the same server; another folder whose Option.ini names
  // the same status port is not.
  TempDir elsewhere;
  // A symlink naming the same folder must still be recognised as this server: exit 0.
  fs::create_directory_symlink(dir_.Path(), elsewhere.Path() + "/link");
  EXPECT_EQ(
      RunCommand({KORVEL_DOORLOCK_PROGRAM, "--status", "--dir", elsewhere.Path() + "/link"}).status,
      0);
  // A copy of Option.ini points at the same status port from another folder; --status exits 2 and
  // names the folder whose server really holds the port.
  fs::copy_file(Path("Option.ini"), elsewhere.Path() + "/Option.ini");
  const Outcome other =
      RunCommand({KORVEL_DOORLOCK_PROGRAM, "--status", "--dir", elsewhere.Path()});
  EXPECT_EQ(other.status, 2);
  EXPECT_NE(other.output.find("is the status view of the server of " + dir_.Path()),
            std::string::npos)
      << other.output;

  json status = Status();
  EXPECT_EQ(status["version"], KORVEL_VERSION);
  EXPECT_EQ(status["folder"], dir_.Path());
  EXPECT_EQ(status["encoder"]["answers"], true);
  EXPECT_EQ(status["database"]["side"], "SQLite " + Path("Client.mdb"));
  EXPECT_EQ(status["database"]["takes_writes"], true);

  // The database locked by another program: the card is answered, its record waits.
  {
    // An exclusive transaction held by a second connection stops the server's writes; the card is
    // still answered 200 while its record waits, and --status moves to exit 1.
    CardRecords holder(Path("Client.mdb"));
    holder.Execute("begin exclusive");
    EXPECT_EQ(Ask(server.Port(), IssueRequest(1)).Code(), "200");
    const Outcome outage = StatusBecomes(1);
    EXPECT_EQ(outage.status, 1) << outage.output;
    EXPECT_NE(outage.output.find("Failing: the database takes no writes"), std::string::npos)
        << outage.output;
    status = Status();
    EXPECT_EQ(status["healthy"], false);
    EXPECT_EQ(status["database"]["takes_writes"], false);
    EXPECT_EQ(status["database"]["waiting_card_records"], 1);
    EXPECT_EQ(status["database"]["spooled"], 2);  // the card record and its room start
    // Committing releases the lock; the waiting record can then be written, bringing
    // waiting_card_records and the --status exit back to 0.
    holder.Execute("commit");
  }
  well = StatusBecomes(0);
  EXPECT_EQ(well.status, 0) << well.output;
  EXPECT_EQ(Status()["database"]["waiting_card_records"], 0);

  // The encoder unplugged: the next request meets it, and the status says why.
  encoder.reset();
  EXPECT_EQ(Ask(server.Port(), PlainRequest("ReadCard")).Code(), "500");
  const Outcome lost = Doorlock({"--status"});
  EXPECT_EQ(lost.status, 1) << lost.output;
  EXPECT_NE(lost.output.find("Failing: the encoder on COM1 does not answer: "), std::string::npos)
      << lost.output;
  status = Status();
  EXPECT_EQ(status["encoder"]["answers"], false);
  EXPECT_NE(status["encoder"]["reason"].get<std::string>().find("端口打开失败: COM1: "),
            std::string::npos)
      << status["encoder"]["reason"].get<std::string>();

  // A new simulator on the same folder is used by the next request; after that 200, --status is
  // expected to exit 0 at once.
  encoder = std::make_unique<EncoderSimProcess>(EncoderOn(dir_.Path()));
  EXPECT_EQ(Ask(server.Port(), PlainRequest("ReadCard")).Code(), "200");
  well = Doorlock({"--status"});
  EXPECT_EQ(well.status, 0) << well.output;

  // After a clean stop the status port answers nothing, and --status exits 2 naming the address it
  // tried.
  EXPECT_EQ(server.Terminate(), 0);
  const Outcome stopped = Doorlock({"--status"});
  EXPECT_EQ(stopped.status, 2) << stopped.output;
  EXPECT_NE(stopped.output.find("Not running: nothing answers on 127.0.0.1:" +
                                std::to_string(status_port_)),
            std::string::npos)
      << stopped.output;
}

TEST_F(OperationsTest, MetricsCountTheRequestsServedAndFailedByType) {
  WriteOptions();
  InitDatabase(dir_.Path());
  EncoderSimProcess encoder(EncoderOn(dir_.Path()));
  ServerProcess server(dir_.Path());
  // Four requests served: two IssueCard, one ReadCard, one EraseCard.
  ASSERT_EQ(Ask(server.Port(), IssueRequest(1)).Code(), "200");
  ASSERT_EQ(Ask(server.Port(), IssueRequest(2)).Code(), "200");
  ASSERT_EQ(Ask(server.Port(), PlainRequest("ReadCard")).Code(), "200");
  ASSERT_EQ(Ask(server.Port(), PlainRequest("EraseCard")).Code(), "200");
  // A room the device refuses ends without a reply; an unknown type gets none either.
  EXPECT_FALSE(Ask(server.Port(), IssueRequest(256)).Replied());
  EXPECT_FALSE(Ask(server.Port(), PlainRequest("Unlock")).Replied());
  EXPECT_FALSE(Ask(server.Port(), PlainRequest("Open")).Replied());

  const std::string metrics = Metrics();
  // A type with no failures still prints its zero counter, as the ReadCard failed line checks.
  for (const char* line : {
           "korvel_requests_total{type=\"IssueCard\",outcome=\"served\"} 2\n",
           "korvel_requests_total{type=\"IssueCard\",outcome=\"failed\"} 1\n",
           "korvel_requests_total{type=\"ReadCard\",outcome=\"served\"} 1\n",
           "korvel_requests_total{type=\"ReadCard\",outcome=\"failed\"} 0\n",
           "korvel_requests_total{type=\"EraseCard\",outcome=\"served\"} 1\n",
           "korvel_requests_total{type=\"other\",outcome=\"failed\"} 2\n",
           "korvel_encoder_answers{port=\"COM1\"} 1\n",
           "korvel_database_takes_writes 1\n",
           "korvel_database_waiting_rows{table=\"T_IssueCardRecord\"} 0\n",
           "# TYPE korvel_requests_total counter\n",
       })
    EXPECT_NE(metrics.find(line), std::string::npos) << line << metrics;
  // The status view carries the same IssueCard counts as the metrics.
  EXPECT_EQ(Status()["requests"]["IssueCard"], json({{"served", 2}, {"failed", 1}}));

  // Nothing but the two views.
  httplib::Client client("127.0.0.1", status_port_);
  // Any path but /status and /metrics gets 404.
  const httplib::Result other = client.Get("/");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
}

TEST_F(OperationsTest, BackupTakenWhileCardsAreIssuedHoldsEveryAnsweredCard) {
  WriteOptions();
  InitDatabase(dir_.Path());
  EncoderSimProcess encoder(EncoderOn(dir_.Path()));
  ServerProcess server(dir_.Path());

  std::mutex mutex;
  std::vector<std::string> answered;  // card numbers, in the order the PMS got them
  std::atomic<bool> stop{false};
  // Issues cards for rooms 1 to 200 until stopped; only cards answered 200 are kept, in the order
  // they came back.
  std::thread pms([&] {
    for (int room = 1; room <= 200 && !stop; ++room) {
      const PmsReply reply = Ask(server.Port(), IssueRequest(room));
      if (reply.Code() != "200") continue;
      const std::lock_guard lock(mutex);
      answered.push_back(reply.Field("CardNo"));
    }
  });
  std::vector<std::pair<std::string, size_t>> backups;  // file, cards answered before it began
  for (int i = 0; i < 3; ++i) {
    WaitUntil([&] {
      const std::lock_guard lock(mutex);
      // The backups wait for at least 5, 10, then 15 answered cards, so each one overlaps issuing.
      return answered.size() >= static_cast<size_t>(5 * (i + 1));
    });
    size_t before;
    {
      const std::lock_guard lock(mutex);
      // Counted under the lock before --backup starts, so every card in the first before entries
      // was answered before the backup began and must be in it.
      before = answered.size();
    }
    const std::string file = Path("backup" + std::to_string(i) + ".mdb");
    const Outcome backup = Doorlock({"--backup", file});
    ASSERT_EQ(backup.status, 0) << backup.output;
    EXPECT_NE(backup.output.find("Backed up " + Path("Client.mdb") + " into " + file),
              std::string::npos)
        << backup.output;
    backups.emplace_back(file, before);
  }
  // The thread stops at its next loop check or after room 200, whichever comes first.
  stop = true;
  pms.join();

  for (const auto& [file, before] : backups) {
    SCOPED_TRACE(file);
    // No -wal file beside a copy: each backup is one file on its own, and it must pass SQLite's
    // integrity check.
    EXPECT_FALSE(fs::exists(file + "-wal"));
    CardRecords copy(file);
    EXPECT_EQ(copy.IntegrityCheck(), "ok");
    for (size_t i = 0; i < before; ++i) {
      // The i-th answered card is looked up under room 0102 followed by i + 1, so i = 0 gives
      // 01021, and must appear exactly once.
      const std::string room = "0102" + std::to_string(i + 1);
      EXPECT_EQ(copy.Count(room, answered[i]), 1) << answered[i];
    }
  }
  EXPECT_EQ(Doorlock({"--backup", Path("Client.mdb")}).status, 1);  // never over itself
}

TEST_F(OperationsTest, RecordsAreCopiedIntoPostgreSQLAndNeverMixedUnasked) {
  WriteOptions();
  InitDatabase(dir_.Path());
  std::vector<std::string> card_numbers;
  {
    EncoderSimProcess encoder(EncoderOn(dir_.Path()));
    ServerProcess server(dir_.Path());
    for (int room : {1, 2}) {
      const PmsReply reply = Ask(server.Port(), IssueRequest(room));
      ASSERT_EQ(reply.Code(), "200");
      card_numbers.push_back(reply.Field("CardNo"));
    }
    ASSERT_EQ(server.Terminate(), 0);
  }
  PostgresCluster cluster;
  const std::string connection = cluster.ConnectionString(cluster.NewDatabase());
  // Opens a new connection per query and joins each row's columns with a bar, as in 01021 followed
  // by a bar and the time.
  const auto rows = [&](const std::string& sql) {
    std::vector<std::string> texts;
    korvel::platform::OdbcConnection database(connection, 5);
    for (const auto& columns : database.QueryTexts(sql)) {
      std::string row;
      for (size_t i = 0; i < columns.size(); ++i) row += (i ? "|" : "") + columns[i];
      texts.push_back(row);
    }
    return texts;
  };

  const Outcome copied = Doorlock({"--copy-records-to", connection});
  ASSERT_EQ(copied.status, 0) << copied.output;
  EXPECT_NE(copied.output.find("Copied 2 rooms, 2 card records"), std::string::npos)
      << copied.output;
  CardRecords file(Path("Client.mdb"));
  // LastCheckInTime is read from Client.mdb so the PostgreSQL rows are compared with what the
  // server stored, not with a value the test predicts.
  const auto start_of = [&](const std::string& room) {
    return file.Text("select LastCheckInTime from T_Room where RoomNo=?1", {room});
  };
  EXPECT_EQ(rows("select RoomNo, LastCheckInTime from T_Room order by RoomNo"),
            (std::vector<std::string>{"01021|" + start_of("01021"), "01022|" + start_of("01022")}));
  EXPECT_EQ(
      rows("select RoomNo, CardNo, GuestName, IsCopy, CheckInTime from T_IssueCardRecord "
           "order by RoomNo"),
      (std::vector<std::string>{"01021|" + card_numbers[0] + "|张三|0|2008-03-15 14:30:00.000",
                                "01022|" + card_numbers[1] + "|张三|0|2008-03-15 14:30:00.000"}));

  // A second copy into a database already holding rows is refused with exit 1 and leaves the count
  // at 2.
  const Outcome refused = Doorlock({"--copy-records-to", connection});
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("holds card records or rooms already; nothing was copied"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(rows("select count(*) from T_IssueCardRecord"), std::vector<std::string>{"2"});

  // --into-existing adds the two card records again, giving 4, while T_Room stays at 2 rows, so
  // rooms are not duplicated.
  const Outcome joined = Doorlock({"--copy-records-to", connection, "--into-existing"});
  EXPECT_EQ(joined.status, 0) << joined.output;
  EXPECT_EQ(rows("select count(*) from T_IssueCardRecord"), std::vector<std::string>{"4"});
  EXPECT_EQ(rows("select count(*) from T_Room"), std::vector<std::string>{"2"});

  cluster.Stop();
  // With the cluster stopped, a connection string carrying a password must fail with exit 1, and
  // the output must not echo the password.
  const Outcome unreachable = Doorlock({"--copy-records-to", connection + ";Pwd=s3cr3t-pw"});
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_EQ(unreachable.output.find("s3cr3t-pw"), std::string::npos) << unreachable.output;
}

TEST_F(OperationsTest, ACommPortDevicePathReachesTheEncoder) {
  // CommPort names a path inside the test folder, which the simulator takes as its --link; the
  // card file gives it a card to hold.
  const std::string device = Path("serial-by-id-usb-FTDI_FT232R-if00-port0");
  WriteOptions("", "[DoorLockOptions]\r\nCommPort=" + device + "\r\n");
  InitDatabase(dir_.Path());
  std::ofstream(Path("card")) << "01" << std::string(46, '0') << "\n";
  EncoderSimProcess encoder(
      {"--link", device, "--card", Path("card"), "--journal", Path("journal")});
  ServerProcess server(dir_.Path());
  const PmsReply reply = Ask(server.Port(), IssueRequest(7));
  EXPECT_EQ(reply.Code(), "200") << reply.text;
  // The first 14 bytes show the encoder was opened, beeped with 10, then written to: open and its
  // newline are 5 bytes, beep 10 and its newline 8, and w is 1.
  EXPECT_EQ(ReadBytes(Path("journal")).substr(0, 14), "open\nbeep 10\nw");
  EXPECT_EQ(Status()["encoder"]["port"], device);
}

TEST_F(OperationsTest, DailyLogsOlderThanLogKeepDaysAreRemovedAtStart) {
  // With LogKeepDays=3, logs 3 and 30 days old go while one 2 days old stays, so a log exactly
  // LogKeepDays old is removed. A lowercase .log with a date name goes too; notes.LOG and the
  // seven-digit 2000010.LOG are not date names and stay.
  WriteOptions("LogKeepDays=3\r\n");
  const TDateTime today = korvel::Now();
  const auto log_of = [&](int days_ago) {
    return korvel::FormatDateTime("yyyymmdd", today - days_ago) + ".LOG";
  };
  for (const std::string& name : {log_of(3), log_of(30), log_of(2), std::string("20000101.log"),
                                  std::string("notes.LOG"), std::string("2000010.LOG")})
    std::ofstream(Path(name)) << "line\r\n";
  InitDatabase(dir_.Path());
  EncoderSimProcess encoder(EncoderOn(dir_.Path()));
  ServerProcess server(dir_.Path());
  // Removal happens after the server starts, so the first two are waited for; log_of(0), today's
  // log, is the server's own and must exist.
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(Path(log_of(30))); }));
  ASSERT_TRUE(WaitUntil([&] { return !fs::exists(Path("20000101.log")); }));
  EXPECT_FALSE(fs::exists(Path(log_of(3))));
  for (const std::string& kept :
       {log_of(2), log_of(0), std::string("notes.LOG"), std::string("2000010.LOG")})
    EXPECT_TRUE(fs::exists(Path(kept))) << kept;
  const std::string log = ReadBytes(Path(log_of(0)));
  // The server's log is GBK text, so the expected message is converted before searching.
  EXPECT_NE(log.find(korvel::Utf8ToGbk("删除过期日志: " + log_of(30))), std::string::npos);
}

TEST(VersionTest, EveryProgramTellsTheVersionThePackagesCarry) {
  for (const char* program : {KORVEL_DOORLOCK_PROGRAM, KORVEL_HOST_PROGRAM, CARDBENCH_PROGRAM,
                              CARDBENCH_PLAIN_PROGRAM, ENCODER_SIM_PATH, PMSCLIENT_PROGRAM}) {
    SCOPED_TRACE(program);
    // Each program must exit 0 and print exactly its file name, a space, the version and a
    // newline.
    const Outcome outcome = RunCommand({program, "--version"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, fs::path(program).filename().string() + " " + KORVEL_VERSION + "\n");
  }
}

}  // namespace
}  // namespace korvel_test
