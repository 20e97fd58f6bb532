// Door-lock requests end to end inside one process: a PMS client on loopback TCP, the
// real listener, handler and record store on a SQLite file, and a fake device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "common/DateTime.h"
#include "common/ProgramWide.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "server/MessageHandler.h"
#include "server/TcpServer.h"
#include "record_store/StoreTestSupport.h"

namespace {

using korvel_test::TempDir;
using store_test::Rows;
using store_test::ScopedRecordStore;
using store_test::TestGlobals;
using Strings = std::vector<std::string>;

// Builds a time on a whole minute, with zero seconds and milliseconds. The EncodeDateTime result
// is dereferenced directly, so callers pass only real dates.
TDateTime At(int year, int month, int day, int hour, int minute) {
  return *korvel::EncodeDateTime({year, month, day, hour, minute, 0, 0});
}

// Gives the store's millisecond text form. Its fields are fixed width, so comparing two of these
// strings orders them by time, as the operating-time bounds further down rely on.
std::string Text(TDateTime value) {
  return korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
}

// The arguments of one WriteCard call in parameter order, without the CardNo out-parameter.
struct WriteCall {
  std::string RegisterId, BuildingCode, FloorCode, RoomCode, GuestName;
  TDateTime StartDate, StartTime, EndDate, EndTime;
  bool IsCopy;
};

// A device that answers as told and records every call.
class FakeDoorlock : public TBaseDoorlock {
 public:
  // Records the call under the lock and runs on_write while still holding it. A hook must
  // therefore not call Calls or Writes on this device, or it would block on the same mutex. On
  // success the reported card number is card_no (123456 by default), otherwise -1.
  bool WriteCard(const std::string& RegisterId, const std::string& BuildingCode,
                 const std::string& FloorCode, const std::string& RoomCode,
                 const std::string& GuestName, TDateTime StartDate, TDateTime StartTime,
                 TDateTime EndDate, TDateTime EndTime, bool IsCopy, int64_t& CardNo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("WriteCard");
    writes_.push_back({RegisterId, BuildingCode, FloorCode, RoomCode, GuestName, StartDate,
                       StartTime, EndDate, EndTime, IsCopy});
    if (on_write) on_write();
    CardNo = succeed ? card_no : -1;
    return succeed;
  }
  // Uses the same card-number scheme as WriteCard. The outcome table below still expects 0 in the
  // reply when the read fails, not this -1.
  bool ReadCard(int64_t& CardNo) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("ReadCard");
    CardNo = succeed ? card_no : -1;
    return succeed;
  }
  // Only records the call and answers succeed; it carries no card number.
  bool EraseCard() override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back("EraseCard");
    return succeed;
  }

  // Returns a copy taken under the lock, so a test can inspect it while server threads may still
  // be calling the device.
  Strings Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  std::vector<WriteCall> Writes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
  }

  // Set by the tests between requests; not guarded by the mutex.
  bool succeed = true;
  int64_t card_no = 123456;
  std::function<void()> on_write;  // runs inside WriteCard, before it answers

 private:
  std::mutex mutex_;
  Strings calls_;
  std::vector<WriteCall> writes_;
};

// The default IssueCard values: check-in 2008-05-01 14:00:00, check-out 2008-05-03 12:00:00, not a
// copy. Each test changes only the fields it is about.
struct Stay {
  std::string registration = "R1", building = "00", floor = "01", room = "01", guest = "张三";
  std::string check_in_date = "2008-05-01", check_in_time = "14:00:00";
  std::string check_out_date = "2008-05-03", check_out_time = "12:00:00";
  std::string copy = "0";
};

// Values are pasted in unescaped, so a test can send entities, CDATA or raw line breaks exactly as
// written. The element names only document the order, since the handler takes values by position.
std::string IssueCardRequest(const Stay& s) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DoorRequest type=\"IssueCard\">"
         "<RequestID>abc</RequestID><RegisterId>" +
         s.registration + "</RegisterId><BuildingCode>" + s.building +
         "</BuildingCode><FloorCode>" + s.floor + "</FloorCode><RoomCode>" + s.room +
         "</RoomCode><GuestName>" + s.guest + "</GuestName><CheckInDate>" + s.check_in_date +
         "</CheckInDate><CheckInTime>" + s.check_in_time + "</CheckInTime><CheckOutDate>" +
         s.check_out_date + "</CheckOutDate><CheckOutTime>" + s.check_out_time +
         "</CheckOutTime><IsCopy>" + s.copy + "</IsCopy></DoorRequest>";
}

// The expected reply. RequestID is left empty, whatever the request carried, as these tests
// observe.
std::string Reply(const std::string& code, const std::string& message, int64_t card_no) {
  return "<DoorResponse><RequestID></RequestID><ResultCode>" + code +
         "</ResultCode><ResultMessage>" + message + "</ResultMessage><CardNo>" +
         std::to_string(card_no) + "</CardNo></DoorResponse>";
}

// The reply in what the server sent, without its NUL; nullopt when it sent nothing.
std::optional<std::string> ReplyIn(std::string received) {
  // An empty exchange means the server closed the connection without answering.
  if (received.empty()) return std::nullopt;
  // The first NUL must be the last byte, so exactly one terminator is allowed and nothing may
  // follow it.
  EXPECT_EQ(received.find('\0'), received.size() - 1) << "a reply ends in its one NUL";
  received.pop_back();
  return received;
}

// Each test gets its own temp directory, globals, Client.mdb, record store, a fake device
// installed as Doorlock, and a server on a free port. dir is declared first because globals and
// database are built from it.
class DoorlockRequestTest : public ::testing::Test {
 protected:
  // The database file must exist before StartServer opens the store. MissingDatabaseTest skips
  // this step.
  void SetUp() override {
    ASSERT_TRUE(CreateDoorlockDatabase(database));
    StartServer();
  }
  // Stops the server before closing the store, so no handler is still using the store when it goes
  // away.
  void TearDown() override {
    server.Stop();
    store.reset();
  }

  // Port 0 lets the system pick a free port, which Send reads back through server.Port(). Each
  // connection builds its own handler.
  void StartServer() {
    store.emplace(dir.Path());
    server.Start(0, [](TConnection& connection) {
      TCPServerExecute(connection,
                       [] { return std::make_unique<TDoorlockMessageHandler>(nullptr); });
    });
  }

  // The reply to `request`; `log` gets the messages the request added to the log, after
  // checking that the first is the request as received.
  std::optional<std::string> Send(const std::string& request, Strings* log = nullptr) {
    // Messages logged after this count belong to this request. This holds only while no other
    // request is logging at the same time.
    const size_t before = globals.LogMessages().size();
    std::optional<std::string> reply = ReplyIn(korvel_test::Exchange(server.Port(), request));
    const Strings all = globals.LogMessages();
    if (log) {
      if (all.size() <= before) {
        ADD_FAILURE() << "the request was not logged";
        log->clear();
      } else {
        // The first new entry must be the request text exactly as received, after the "收到消息: "
        // prefix and CRLF.
        EXPECT_EQ(all[before], "收到消息: \r\n" + request);
        log->assign(all.begin() + before + 1, all.end());
      }
    }
    return reply;
  }

  // Each row is read back as "RoomNo|LastCheckInTime".
  Strings RoomRows() { return Rows(database, "select RoomNo, LastCheckInTime from T_Room"); }

  TempDir dir;
  TestGlobals globals{dir};
  TSysOption& options = globals.options;
  const std::string database = dir.Path() + "/Client.mdb";
  FakeDoorlock device;
  // Kept optional so the store can be opened in StartServer and closed in TearDown, after the
  // server stops.
  std::optional<ScopedRecordStore> store;
  // Installs the fake as the program-wide Doorlock for the whole test.
  TProgramWide<TBaseDoorlock*> device_set{Doorlock, &device};
  TTCPServer server;
};

// The table also shows the reading rules. The attribute name matches in any case, the type value
// is trimmed of blanks but matched case-sensitively, and an unknown or missing type logs its
// bracket lines but sends no reply. Text that is not XML logs only its received entry.
TEST_F(DoorlockRequestTest, EveryOutcomeHasItsReplyAndLogLines) {
  const std::string issue = IssueCardRequest({});
  struct Case {
    const char* name;
    std::string request;
    bool device_set, device_succeeds;
    std::optional<std::string> reply;
    Strings log;  // after the "收到消息: " entry
    Strings calls;
  } cases[] = {
      {"card written",
       issue,
       true,
       true,
       Reply("200", "发卡成功", 123456),
       {"执行操作->", "房间(01)发卡成功", "完成一次操作"},
       {"WriteCard"}},
      {"card not written",
       issue,
       true,
       false,
       Reply("500", "发卡失败", -1),
       {"执行操作->", "房间(01)发卡失败", "完成一次操作"},
       {"WriteCard"}},
      {"no device to write",
       issue,
       false,
       true,
       Reply("500", "发卡失败", 0),
       {"执行操作->", "房间(01)发卡失败", "完成一次操作"},
       {}},
      {"card read",
       "<r type=\"ReadCard\"/>",
       true,
       true,
       Reply("200", "读卡成功", 123456),
       {"执行操作->", "读卡成功，卡号为：123456", "完成一次操作"},
       {"ReadCard"}},
      {"card not read",
       "<r type=\"ReadCard\"/>",
       true,
       false,
       Reply("500", "读卡失败", 0),
       {"执行操作->", "读卡失败", "完成一次操作"},
       {"ReadCard"}},
      {"no device to read",
       "<r type=\"ReadCard\"/>",
       false,
       true,
       Reply("500", "读卡失败", 0),
       {"执行操作->", "读卡失败", "完成一次操作"},
       {}},
      {"card erased",
       "<r type=\"EraseCard\"><x>1</x></r>",
       true,
       true,
       Reply("200", "注销卡成功 ", 0),
       {"执行操作->", "注销卡成功", "完成一次操作"},
       {"EraseCard"}},
      {"card not erased",
       "<r type=\"EraseCard\"/>",
       true,
       false,
       Reply("500", "注销卡失败 ", 0),
       {"执行操作->", "注销卡失败", "完成一次操作"},
       {"EraseCard"}},
      {"no device to erase",
       "<r type=\"EraseCard\"/>",
       false,
       true,
       Reply("500", "注销卡失败 ", 0),
       {"执行操作->", "注销卡失败", "完成一次操作"},
       {}},
      {"type with blanks around it",
       "<r type=\" \tReadCard \"/>",
       true,
       true,
       Reply("200", "读卡成功", 123456),
       {"执行操作->", "读卡成功，卡号为：123456", "完成一次操作"},
       {"ReadCard"}},
      {"attribute name in capitals",
       "<r TYPE=\"ReadCard\"/>",
       true,
       true,
       Reply("200", "读卡成功", 123456),
       {"执行操作->", "读卡成功，卡号为：123456", "完成一次操作"},
       {"ReadCard"}},
      {"type in small letters",
       "<r type=\"issuecard\"/>",
       true,
       true,
       std::nullopt,
       {"执行操作->", "完成一次操作"},
       {}},
      {"unknown type",
       "<r type=\"Hello\"/>",
       true,
       true,
       std::nullopt,
       {"执行操作->", "完成一次操作"},
       {}},
      {"no type", "<r/>", true, true, std::nullopt, {"执行操作->", "完成一次操作"}, {}},
      {"not XML", "hello", true, true, std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts either the fake or nullptr in Doorlock for this case. The "no device" rows expect no
    // recorded calls.
    const TProgramWide device_or_none(Doorlock, c.device_set ? &device : nullptr);
    device.succeed = c.device_succeeds;
    // Only the calls made by this case are compared, since the fake keeps calls across cases.
    const size_t calls_before = device.Calls().size();
    Strings log;
    EXPECT_EQ(Send(c.request, &log), c.reply);
    EXPECT_EQ(log, c.log);
    const Strings calls = device.Calls();
    EXPECT_EQ(Strings(calls.begin() + calls_before, calls.end()), c.calls);
  }
}

// Runs with both store options on, to show a bad request touches neither table. The bad requests
// are a check-in date of 30 February, an hour of 25, and a request with ten values where IssueCard
// needs eleven.
TEST_F(DoorlockRequestTest, BrokenIssueCardEndsBeforeDeviceAndStore) {
  options.UseNativeDoorlockDb = true;
  options.SaveDoorlockRecord = true;
  Stay unreadable_check_in;
  unreadable_check_in.check_in_date = "2008-02-30";
  Stay unreadable_check_out;
  unreadable_check_out.check_out_time = "25:00:00";
  const std::string ten_values =
      "<r type=\"IssueCard\"><a/><b>R1</b><c>00</c><d>01</d><e>01</e><f>G</f>"
      "<g>2008-05-01</g><h>14:00:00</h><i>2008-05-03</i><j>12:00:00</j></r>";
  for (const std::string& request : {IssueCardRequest(unreadable_check_in),
                                     IssueCardRequest(unreadable_check_out), ten_values}) {
    SCOPED_TRACE(request);
    Strings log;
    // Each one stops after "执行操作->": no reply, no completion line.
    EXPECT_EQ(Send(request, &log), std::nullopt);
    EXPECT_EQ(log, Strings{"执行操作->"});
  }
  EXPECT_EQ(device.Calls(), Strings{});
  EXPECT_EQ(RoomRows(), Strings{});
  EXPECT_EQ(Rows(database, "select count(*) from T_IssueCardRecord"), Strings{"0"});
}

// Worked numbers: DelayMinutes 30 moves the start from 14:00 to 13:30, and DelayMinutes2 60 moves
// the end from 12:00 to 13:00. The date and time arguments both carry the full moment.
TEST_F(DoorlockRequestTest, MarginsWidenTheStayAndTheRecordKeepsIt) {
  options.DelayMinutes = 30;
  options.DelayMinutes2 = 60;
  options.SaveDoorlockRecord = true;
  Stay stay;
  stay.guest = "张&amp;三한";  // an entity, and a character GBK cannot hold
  // Brackets the request so the record's OpratingTime can be checked without knowing it exactly.
  const TDateTime before = korvel::Now();
  EXPECT_EQ(Send(IssueCardRequest(stay)), Reply("200", "发卡成功", 123456));
  const TDateTime after = korvel::Now();

  const std::vector<WriteCall> writes = device.Writes();
  ASSERT_EQ(writes.size(), 1u);
  const WriteCall& w = writes[0];
  EXPECT_EQ(Strings({w.RegisterId, w.BuildingCode, w.FloorCode, w.RoomCode, w.GuestName}),
            Strings({"R1", "00", "01", "01", "张&三?"}));
  EXPECT_EQ(w.StartDate, At(2008, 5, 1, 13, 30));
  EXPECT_EQ(w.StartTime, At(2008, 5, 1, 13, 30));
  EXPECT_EQ(w.EndDate, At(2008, 5, 3, 13, 0));
  EXPECT_EQ(w.EndTime, At(2008, 5, 3, 13, 0));
  EXPECT_FALSE(w.IsCopy);

  const Strings records =
      Rows(database,
           "select RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, CheckInTime, "
           "CheckOutTime, IsCopy, GuestName, OpratingTime from T_IssueCardRecord");
  ASSERT_EQ(records.size(), 1u);
  // The operating time is the last field; it is cut off so the rest of the row can be compared
  // exactly.
  const std::string operating_time = records[0].substr(records[0].rfind('|') + 1);
  EXPECT_EQ(records[0],
            "R1|123456|000101|1|2008-05-01 13:30:00.000|2008-05-01 13:30:00.000|"
            "2008-05-03 13:00:00.000|0|张&三?|" +
                operating_time);
  EXPECT_GE(operating_time, Text(before));
  EXPECT_LE(operating_time, Text(after));
  // UseNativeDoorlockDb is off here, so T_Room stays empty.
  EXPECT_EQ(RoomRows(), Strings{});
}

TEST_F(DoorlockRequestTest, ValuesAreTheCharactersAsWrittenThroughGbk) {
  options.SaveDoorlockRecord = true;
  // Character references are decoded, and characters GBK lacks become '?'. CR, LF and CRLF arrive
  // unchanged, both raw and as references, and CDATA content is taken as is.
  const std::pair<std::string, std::string> cases[] = {
      {"&#xD55C;", "?"},  // a character GBK cannot hold, written as a reference
      {"&#x0E01;x&#x53D1;", "?x发"},
      {"a\r\nb\rc\nd", "a\r\nb\rc\nd"},
      {"&#13;&#10;", "\r\n"},
      {"<![CDATA[c\r\nd]]>", "c\r\nd"},
  };
  for (const auto& [written, value] : cases) {
    SCOPED_TRACE(written);
    Stay stay;
    stay.guest = written;
    EXPECT_EQ(Send(IssueCardRequest(stay)), Reply("200", "发卡成功", 123456));
    ASSERT_FALSE(device.Writes().empty());
    EXPECT_EQ(device.Writes().back().GuestName, value);
    // Reads the newest record only, since each case adds one.
    EXPECT_EQ(Rows(database, "select GuestName from T_IssueCardRecord order by rowid desc limit 1"),
              Strings{value});
  }
}

// Dates without leading zeros and times without seconds are accepted. An empty date reads as
// 1899-12-30, so the start is 13:30 on that day.
TEST_F(DoorlockRequestTest, CheckInIsReadFromDateAndTimeText) {
  options.DelayMinutes = 30;
  struct Case {
    std::string date, time;
    TDateTime start;
  } cases[] = {
      {"2008-05-01", "14:00:00", At(2008, 5, 1, 13, 30)},
      {"2008-5-1", "14:00", At(2008, 5, 1, 13, 30)},
      {"", "14:00:00", At(1899, 12, 30, 13, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date + " " + c.time);
    Stay stay;
    stay.check_in_date = c.date;
    stay.check_in_time = c.time;
    EXPECT_EQ(Send(IssueCardRequest(stay)), Reply("200", "发卡成功", 123456));
    ASSERT_FALSE(device.Writes().empty());
    EXPECT_EQ(device.Writes().back().StartDate, c.start);
  }
}

// A flag counts as a copy when it is a nonzero integer ("1", "-2") or True in the cases tried.
// "yes", "False", "" and "1x" are not copies.
TEST_F(DoorlockRequestTest, CopyFlagReadings) {
  const std::pair<std::string, bool> cases[] = {
      {"1", true},  {"True", true}, {"TRUE", true},   {"-2", true},  {"yes", false},
      {"0", false}, {"", false},    {"False", false}, {"1x", false},
  };
  for (const auto& [flag, is_copy] : cases) {
    SCOPED_TRACE(flag);
    Stay stay;
    stay.copy = flag;
    EXPECT_EQ(Send(IssueCardRequest(stay)), Reply("200", "发卡成功", 123456));
    ASSERT_FALSE(device.Writes().empty());
    EXPECT_EQ(device.Writes().back().IsCopy, is_copy);
  }
}

// Trace: a→RequestID, b→RegisterId R9, c→building 02, d→floor 03, the comment→room 07, e→guest
// "Room", then f to i give the stay and j gives the copy flag 1. k is ignored, and the whitespace
// before a counts for nothing.
TEST_F(DoorlockRequestTest, ValuesAreTakenByPositionWithCommentsCounting) {
  // The comment takes position 4 (the room code); everything after moves one on.
  const std::string request =
      "<q type=\"IssueCard\">\n  <a>x</a><b>R9</b><c>02</c><d>03</d><!--07--><e>Room</e>"
      "<f>2008-06-01</f><g>10:00:00</g><h>2008-06-02</h><i>11:00:00</i><j>1</j><k>0</k></q>";
  Strings log;
  EXPECT_EQ(Send(request, &log), Reply("200", "发卡成功", 123456));
  EXPECT_EQ(log, (Strings{"执行操作->", "房间(07)发卡成功", "完成一次操作"}));
  const std::vector<WriteCall> writes = device.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(Strings({writes[0].RegisterId, writes[0].BuildingCode, writes[0].FloorCode,
                     writes[0].RoomCode, writes[0].GuestName}),
            Strings({"R9", "02", "03", "07", "Room"}));
  EXPECT_EQ(writes[0].StartDate, At(2008, 6, 1, 10, 0));
  EXPECT_EQ(writes[0].EndDate, At(2008, 6, 2, 11, 0));
  EXPECT_TRUE(writes[0].IsCopy);
}

// With the native database on, a copy for a known room reuses its stored start. Every other case
// starts at now minus 15 minutes.
TEST_F(DoorlockRequestTest, NativeDatabaseDecidesTheStart) {
  options.UseNativeDoorlockDb = true;
  options.DelayMinutes = 15;
  const std::string stored = "2008-05-01 13:30:00.000";
  struct Case {
    const char* name;
    bool copy, room_known, written;
  } cases[] = {
      {"first card, new room", false, false, true},
      {"first card, known room", false, true, true},
      {"first card not written", false, true, false},
      {"copy card, known room", true, true, true},
      {"copy card, new room", true, false, true},
      {"copy card, new room, not written", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty room table or one row holding the stored start.
    Rows(database, "delete from T_Room");
    if (c.room_known) Rows(database, "insert into T_Room values('000101', '" + stored + "')");
    Strings rooms_at_write;
    // Captures the room table at the moment the card is being written, to show which updates come
    // before and which after.
    device.on_write = [&] { rooms_at_write = RoomRows(); };
    device.succeed = c.written;
    Stay stay;
    stay.copy = c.copy ? "1" : "0";
    const TDateTime before = korvel::Now();
    Strings log;
    EXPECT_EQ(Send(IssueCardRequest(stay), &log),
              c.written ? Reply("200", "发卡成功", 123456) : Reply("500", "发卡失败", -1));
    const TDateTime after = korvel::Now();

    const TDateTime start = device.Writes().back().StartDate;
    const bool takes_stored = c.copy && c.room_known;
    if (takes_stored) {
      EXPECT_EQ(Text(start), stored);
    } else {
      // The clock is not fixed, so the start is only bounded by the times taken around the
      // request.
      EXPECT_GE(start, korvel::AddMinutes(before, -15));
      EXPECT_LE(start, korvel::AddMinutes(after, -15));
    }
    // A copy for a new room adds its row before writing, so the row stays even when the write
    // fails. A first card sets its row only after a successful write.
    const bool adds_before_write = c.copy && !c.room_known;
    const bool sets_after_write = !c.copy && c.written;
    const Strings stored_row{"000101|" + stored};
    const Strings start_row{"000101|" + Text(start)};
    EXPECT_EQ(rooms_at_write, adds_before_write ? start_row
                              : c.room_known    ? stored_row
                                                : Strings{});
    EXPECT_EQ(RoomRows(), adds_before_write || sets_after_write ? start_row
                          : c.room_known                        ? stored_row
                                                                : Strings{});
    // "新建房间000101" is logged once when the row is added, and never when the room was already
    // known.
    const bool adds_room = !c.room_known && (c.copy || c.written);
    EXPECT_EQ(std::count(log.begin(), log.end(), "新建房间000101"), adds_room ? 1 : 0);
  }
}

// The record keeps the card number exactly as the request left it: -1 from a failing device, 0
// when no device is set.
TEST_F(DoorlockRequestTest, CardRecordCarriesTheNumberAsLeft) {
  options.SaveDoorlockRecord = true;
  device.succeed = false;
  EXPECT_EQ(Send(IssueCardRequest({})), Reply("500", "发卡失败", -1));
  // Only this second request runs without a device.
  const TProgramWide no_device(Doorlock, nullptr);
  EXPECT_EQ(Send(IssueCardRequest({})), Reply("500", "发卡失败", 0));
  EXPECT_EQ(Rows(database, "select CardNo, RoomNo from T_IssueCardRecord order by Id"),
            (Strings{"-1|000101", "0|000101"}));
}

// Eight rounds of 16 simultaneous copy requests, each round for a new room. Every round must
// produce one stored start shared by all its writes, and exactly one room-added line.
TEST_F(DoorlockRequestTest, SimultaneousCopyCardsShareOneStart) {
  options.UseNativeDoorlockDb = true;
  options.DelayMinutes = 10;
  // Rounds of simultaneous copy cards, each round for a room of its own.
  for (const std::string room : {"11", "12", "13", "14", "15", "16", "17", "18"}) {
    SCOPED_TRACE(room);
    Stay stay;
    stay.room = room;
    stay.copy = "1";
    const std::string request = IssueCardRequest(stay);
    const size_t writes_before = device.Writes().size();
    std::vector<std::optional<std::string>> replies(16);
    std::vector<std::thread> clients;
    for (std::optional<std::string>& reply : replies)
      clients.emplace_back([&] { reply = ReplyIn(korvel_test::Exchange(server.Port(), request)); });
    for (std::thread& client : clients) client.join();

    for (const auto& reply : replies) EXPECT_EQ(reply, Reply("200", "发卡成功", 123456));
    const std::vector<WriteCall> all = device.Writes();
    const std::vector<WriteCall> writes(all.begin() + writes_before, all.end());
    ASSERT_EQ(writes.size(), replies.size());
    // One start, to the millisecond the store keeps.
    for (const WriteCall& w : writes) EXPECT_EQ(Text(w.StartDate), Text(writes[0].StartDate));
    EXPECT_EQ(Rows(database, "select LastCheckInTime from T_Room where RoomNo='0001" + room + "'"),
              Strings{Text(writes[0].StartDate)});
    const std::string added = "新建房间0001" + room;
    // The whole log is checked, so the count also proves earlier rounds never added this room.
    const Strings log = globals.LogMessages();
    EXPECT_EQ(std::count(log.begin(), log.end(), added), 1);
    // Only the expected kinds of line may appear, so any failure or waiting message fails the
    // test.
    for (const std::string& message : log)
      EXPECT_TRUE(message.starts_with("收到消息: ") || message == "执行操作->" ||
                  message == "完成一次操作" || message.starts_with("新建房间") ||
                  message.ends_with(")发卡成功"))
          << message;
  }
}

// The lock is held until the copy request has logged "执行操作->". The room row is inserted while the
// lock is still held. The copy must then find that row and take its start, adding no row of its
// own.
TEST_F(DoorlockRequestTest, CopyCardWaitsForTheCardBeingIssued) {
  options.UseNativeDoorlockDb = true;
  Stay stay;
  stay.copy = "1";
  const std::string stored = "2008-05-01 13:30:00.000";
  std::optional<std::string> reply;
  std::thread client;
  {
    // Held as the test dialog holds it while it writes a first card for the room.
    const CardIssueLock issuing("000101");
    client = std::thread(
        [&] { reply = ReplyIn(korvel_test::Exchange(server.Port(), IssueCardRequest(stay))); });
    for (Strings log; std::count(log.begin(), log.end(), "执行操作->") == 0;
         log = globals.LogMessages())
      std::this_thread::yield();
    Rows(database, "insert into T_Room values('000101', '" + stored + "')");
  }
  client.join();
  EXPECT_EQ(reply, Reply("200", "发卡成功", 123456));
  ASSERT_EQ(device.Writes().size(), 1u);
  EXPECT_EQ(Text(device.Writes()[0].StartDate), stored);
  EXPECT_EQ(RoomRows(), Strings{"000101|" + stored});
}

TEST_F(DoorlockRequestTest, OtherRoomsAreIssuedWhileARoomIsBeingIssued) {
  Stay other;
  other.room = "02";
  const std::string request = IssueCardRequest(other);
  std::future<std::optional<std::string>> reply;
  {
    // Held as the test dialog holds it while it writes a card for room 000101.
    const CardIssueLock issuing("000101");
    // Port and request are captured by value, since the async task may outlive this block.
    reply = std::async(std::launch::async, [port = server.Port(), request] {
      return ReplyIn(korvel_test::Exchange(port, request));
    });
    // One lock for every room would hold the request until this scope ends.
    EXPECT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  EXPECT_EQ(reply.get(), Reply("200", "发卡成功", 123456));
}

// Skips CreateDoorlockDatabase, so the store opens in a directory without Client.mdb.
class MissingDatabaseTest : public DoorlockRequestTest {
 protected:
  void SetUp() override { StartServer(); }
};

TEST_F(MissingDatabaseTest, IssueCardStillWritesAndReplies) {
  options.UseNativeDoorlockDb = true;
  options.SaveDoorlockRecord = true;
  const std::string failure = "Could not find file '" + database + "'.";
  // Opening the store logs the failure once, before any request is made.
  EXPECT_EQ(globals.LogMessages(), Strings{failure});

  Stay copy;
  copy.copy = "1";
  Strings log;
  EXPECT_EQ(Send(IssueCardRequest(copy), &log), Reply("200", "发卡成功", 123456));
  // The look-up logs its failure; the room it adds and the card record then join the
  // waiting rows at once, without trying the file again, and the log says rows wait.
  EXPECT_EQ(log, (Strings{"执行操作->", failure, "等待写入数据库: 发卡记录0条, 房间开始时间1个",
                          "房间(01)发卡成功", "完成一次操作"}));
  // Send reassigns log, so this holds only the second request's lines.
  EXPECT_EQ(Send(IssueCardRequest({}), &log), Reply("200", "发卡成功", 123456));
  // The update and the card record wait as well; the log said so once.
  EXPECT_EQ(log, (Strings{"执行操作->", "房间(01)发卡成功", "完成一次操作"}));
  EXPECT_EQ(device.Calls(), (Strings{"WriteCard", "WriteCard"}));
  // Nothing created the file while rows were waiting.
  EXPECT_FALSE(std::filesystem::exists(database));
}

}  // namespace
