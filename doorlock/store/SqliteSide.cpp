#include "doorlock/store/SqliteSide.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/Files.h"
#include "platform/Utf8Path.h"

namespace {

// Long enough for a short hold by another program (a backup, an inspection), short enough
// that an IssueCard answers within about a second while the file stays locked: the row
// then waits in the store and is written later.
constexpr int kBusyTimeoutMs = 1000;
// The write-ahead log is checkpointed every 64 pages (256 KiB) and cut back to that size
// whenever it is restarted, so a burst of cards cannot grow it over a nearly full disk.
constexpr char kAutoCheckpoint[] = "pragma wal_autocheckpoint=64";
constexpr char kJournalSizeLimit[] = "pragma journal_size_limit=262144";

constexpr char kSelectRoom[] = "select LastCheckInTime from T_Room where RoomNo=:RoomNo";
// Date-times are text of one fixed form, whose order is their order in time.
constexpr char kUpdateRoom[] =
    "update T_Room set LastCheckInTime=:LastCheckInTime where RoomNo=:RoomNo"
    " and (LastCheckInTime is null or LastCheckInTime<=:LastCheckInTime)";
constexpr char kInsertRoom[] =
    "insert into T_Room(RoomNo, LastCheckInTime) Values(:RoomNo, :LastCheckInTime)";
constexpr char kInsertRecord[] =
    "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
    "CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime)\n"
    " Values(:RegisterId, :CardNo, :RoomNo, :CardType, :LastCheckInTime, :CheckInTime, "
    ":CheckOutTime, :IsCopy, :GuestName, :OpratingTime)";

constexpr char kFindRecord[] =
    "select 1 from T_IssueCardRecord where RoomNo=:RoomNo and OpratingTime=:OpratingTime"
    " and RegisterId=:RegisterId and CardNo=:CardNo and CardType=:CardType"
    " and LastCheckInTime=:LastCheckInTime and CheckInTime=:CheckInTime"
    " and CheckOutTime=:CheckOutTime and IsCopy=:IsCopy and GuestName=:GuestName limit 1";

constexpr char kSchema[] =
    "create table T_Room(RoomNo text primary key, LastCheckInTime text);"
    "create table T_IssueCardRecord(Id integer primary key, RegisterId text, CardNo text,"
    " RoomNo text, CardType integer, LastCheckInTime text, CheckInTime text,"
    " CheckOutTime text, IsCopy integer, GuestName text, OpratingTime text);"
    "create index IX_IssueCardRecord_RoomNo on T_IssueCardRecord(RoomNo);";

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Only a refusal of the row itself is final. Everything else, a damaged or replaced file
// and a missing table included, is the file's state, and the row waits until it is mended.
TDatabaseError::Cause CauseOf(int code) {
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
      return TDatabaseError::Cause::kRow;
    default:
      return TDatabaseError::Cause::kDatabase;
  }
}

TDatabaseError DatabaseError(sqlite3* db) {
  return TDatabaseError(sqlite3_errmsg(db), CauseOf(sqlite3_extended_errcode(db)));
}

void Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw DatabaseError(db);
}

std::string DateTimeText(TDateTime value) {
  return korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
}

DatabaseHandle OpenDatabase(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  DatabaseHandle db(raw);
  if (rc == SQLITE_OK) return db;
  if (!std::filesystem::exists(korvel::platform::PathOf(path)))
    throw TDatabaseError("Could not find file '" + path + "'.", TDatabaseError::Cause::kDatabase);
  throw TDatabaseError(
      std::string(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)) + ": '" + path + "'",
      TDatabaseError::Cause::kDatabase);
}

// True when the open database's file has been deleted, renamed or replaced since.
bool MovedAway(sqlite3* db) {
  int moved = 0;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
         moved != 0;
}

// One run of a prepared statement: binds by parameter name, steps, and resets the
// statement when it goes, so a failed run leaves nothing bound or open.
class StatementRun {
 public:
  StatementRun(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  ~StatementRun() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  StatementRun& Text(const char* name, const std::string& value) {
    return Check(sqlite3_bind_text(statement_, Index(name), value.data(),
                                   static_cast<int>(value.size()), SQLITE_TRANSIENT));
  }
  StatementRun& DateTime(const char* name, TDateTime value) {
    return Text(name, DateTimeText(value));
  }
  StatementRun& Integer(const char* name, int32_t value) {
    return Check(sqlite3_bind_int(statement_, Index(name), value));
  }

  // True while a row is there to read.
  bool Step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(db_);
  }

  // The number of rows the statement changed.
  long Run() {
    Step();
    return sqlite3_changes(db_);
  }

  // The column as a date-time; the zero date-time for null.
  TDateTime DateTimeColumn(int column) {
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (!text) return 0;
    return korvel::StoredTextToDateTime(reinterpret_cast<const char*>(text));
  }

 private:
  int Index(const char* name) {
    const int index = sqlite3_bind_parameter_index(statement_, name);
    if (index == 0)
      throw TDatabaseError(std::string("Parameter ") + name + " not found",
                           TDatabaseError::Cause::kDatabase);
    return index;
  }
  StatementRun& Check(int rc) {
    if (rc != SQLITE_OK) throw DatabaseError(db_);
    return *this;
  }

  sqlite3* db_;
  sqlite3_stmt* statement_;
};

}  // namespace

bool IsAccessFile(const std::string& path) {
  std::ifstream file(korvel::platform::PathOf(path), std::ios::binary);
  char head[32] = {};
  file.read(head, sizeof head);
  return std::string_view(head, static_cast<size_t>(file.gcount())).find("Standard Jet DB") !=
         std::string_view::npos;
}

struct TSqliteSide::TConnection {
  DatabaseHandle db;
  StatementHandle select_room, update_room, insert_room, insert_record, find_record;

  // The statement in `slot`, prepared the first time. A failed preparation (a missing
  // table) leaves the slot empty, so a repaired file works without a restart.
  StatementRun Prepare(StatementHandle& slot, const char* sql) {
    if (!slot) {
      sqlite3_stmt* raw = nullptr;
      if (sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
          SQLITE_OK)
        throw DatabaseError(db.get());
      slot.reset(raw);
    }
    return StatementRun(db.get(), slot.get());
  }
};

TSqliteSide::TSqliteSide(std::string path) : path_(std::move(path)) {}

TSqliteSide::~TSqliteSide() = default;

void TSqliteSide::Open() { Connection(); }

TSqliteSide::TConnection& TSqliteSide::Connection() {
  // Inside a batch the transaction holds the file: it is looked at again after it.
  if (connection_ && !in_batch_ && MovedAway(connection_->db.get())) {
    // Rows written on would vanish with the file. Closing without the usual checkpoint
    // leaves alone whatever now lies at the path; the open below then takes the file
    // found there or reports it missing.
    sqlite3_db_config(connection_->db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    connection_.reset();
  }
  if (connection_) return *connection_;
  // An Access file copied from a Windows installation would otherwise fail at its first
  // statement with an unhelpful "file is not a database".
  if (IsAccessFile(path_))
    throw TDatabaseError("'" + path_ +
                             "' is an Access (Jet) database from a Windows installation; this "
                             "edition cannot open it and needs a SQLite database under this "
                             "name (--init-db makes one where no file is).",
                         TDatabaseError::Cause::kDatabase);
  auto connection = std::make_unique<TConnection>();
  // Never create: a missing file must stay missing and be reported.
  connection->db = OpenDatabase(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  sqlite3* db = connection->db.get();
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  Execute(db, "pragma journal_mode=WAL");
  Execute(db, "pragma synchronous=FULL");
  Execute(db, kAutoCheckpoint);
  Execute(db, kJournalSizeLimit);
  connection_ = std::move(connection);
  return *connection_;
}

TDateTime TSqliteSide::SelectRoomStart(const std::string& RoomNo) {
  TConnection& connection = Connection();
  StatementRun select = connection.Prepare(connection.select_room, kSelectRoom);
  select.Text(":RoomNo", RoomNo);
  return select.Step() ? select.DateTimeColumn(0) : 0;
}

long TSqliteSide::UpdateRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime) {
  TConnection& connection = Connection();
  return connection.Prepare(connection.update_room, kUpdateRoom)
      .DateTime(":LastCheckInTime", LastCheckInTime)
      .Text(":RoomNo", RoomNo)
      .Run();
}

void TSqliteSide::InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  TConnection& connection = Connection();
  connection.Prepare(connection.insert_room, kInsertRoom)
      .Text(":RoomNo", RoomNo)
      .DateTime(":LastCheckInTime", LastCheckInTime)
      .Run();
}

namespace {

// Binds every column of `record` to the parameters of the same names.
StatementRun& BindRecord(StatementRun& run, const TCardRecord& record) {
  return run.Text(":RegisterId", record.RegisterId)
      .Text(":CardNo", record.CardNo)
      .Text(":RoomNo", record.RoomNo)
      .Integer(":CardType", record.CardType)
      .DateTime(":LastCheckInTime", record.LastCheckInTime)
      .DateTime(":CheckInTime", record.CheckInTime)
      .DateTime(":CheckOutTime", record.CheckOutTime)
      .Integer(":IsCopy", record.IsCopy ? 1 : 0)
      .Text(":GuestName", record.GuestName)
      .DateTime(":OpratingTime", record.OpratingTime);
}

}  // namespace

void TSqliteSide::InsertCardRecord(const TCardRecord& record) {
  TConnection& connection = Connection();
  StatementRun insert = connection.Prepare(connection.insert_record, kInsertRecord);
  BindRecord(insert, record).Run();
}

bool TSqliteSide::InsertCardRecordOnce(const TCardRecord& record) {
  TConnection& connection = Connection();
  {
    StatementRun find = connection.Prepare(connection.find_record, kFindRecord);
    if (BindRecord(find, record).Step()) return false;
  }
  InsertCardRecord(record);
  return true;
}

void TSqliteSide::RunBatch(const std::function<void()>& writes) {
  sqlite3* db = Connection().db.get();
  // Taken for writing at once: a batch never fails half-way for a lock it could not get.
  Execute(db, "begin immediate");
  in_batch_ = true;
  try {
    writes();
    Execute(db, "commit");
    in_batch_ = false;
  } catch (...) {
    in_batch_ = false;
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    throw;
  }
}

void TSqliteSide::Maintain() {
  // Once no reader needs it any more, the write-ahead log goes back to nothing, so a log
  // that grew while another program held a read transaction does not stay large.
  std::error_code no_file;
  const auto wal_size =
      std::filesystem::file_size(korvel::platform::PathOf(path_ + "-wal"), no_file);
  if (!connection_ || no_file || wal_size == 0) return;
  sqlite3* db = connection_->db.get();
  sqlite3_busy_timeout(db, 0);
  sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

std::string TSqliteSide::WriteProblem() {
  const std::filesystem::path path = korvel::platform::PathOf(path_);
  const std::string folder = korvel::platform::Utf8Of(path.parent_path());
  std::string problem = korvel::platform::WriteAccessProblem(folder);
  if (problem.empty()) problem = korvel::platform::WriteAccessProblem(path_);
  if (problem.empty() && connection_ && sqlite3_db_readonly(connection_->db.get(), "main") == 1)
    problem = "opened read-only";
  if (problem.empty()) return "";
  return "The record store " + korvel::platform::Utf8Of(path.filename()) +
         " cannot be written in the folder " + folder + ": " + problem;
}

bool CreateDoorlockDatabase(const std::string& path) {
  // The name is claimed atomically: an existing file is never touched.
  std::string why;
  switch (korvel::platform::CreateNewFile(path, why)) {
    case korvel::platform::CreateResult::kExists:
      return false;
    case korvel::platform::CreateResult::kFailed:
      throw std::runtime_error("Could not create '" + path + "': " + why);
    case korvel::platform::CreateResult::kCreated:
      break;
  }
  try {
    DatabaseHandle db = OpenDatabase(path, SQLITE_OPEN_READWRITE);
    Execute(db.get(), "pragma journal_mode=WAL");
    Execute(db.get(), "begin");
    Execute(db.get(), kSchema);
    Execute(db.get(), "commit");
  } catch (...) {
    // A file without its tables would only fail later; leave no half-made database.
    std::filesystem::remove(korvel::platform::PathOf(path));
    throw;
  }
  return true;
}
