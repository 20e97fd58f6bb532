#include "doorlock/DoorlockRecordManagerUnit.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/LogFileUnit.h"
#include "platform/Files.h"

TDoorlockRecordManager* DoorlockRecordManager = nullptr;

namespace {

// Long enough for another program holding the file (a backup, an inspection) to finish.
constexpr int kBusyTimeoutMs = 5000;
// How often the store retries waiting rows and tries to truncate the write-ahead log.
constexpr auto kTendInterval = std::chrono::seconds(2);
// The write-ahead log is cut back to this size whenever it is restarted.
constexpr char kJournalSizeLimit[] = "pragma journal_size_limit=1048576";

constexpr char kSelectRoom[] = "select LastCheckInTime from T_Room where RoomNo=:RoomNo";
constexpr char kUpdateRoom[] =
    "update T_Room set LastCheckInTime=:LastCheckInTime where RoomNo=:RoomNo";
constexpr char kInsertRoom[] =
    "insert into T_Room(RoomNo, LastCheckInTime) Values(:RoomNo, :LastCheckInTime)";
constexpr char kInsertRecord[] =
    "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
    "CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime)\n"
    " Values(:RegisterId, :CardNo, :RoomNo, :CardType, :LastCheckInTime, :CheckInTime, "
    ":CheckOutTime, :IsCopy, :GuestName, :OpratingTime)";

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

// A failure of the database file, with SQLite's result code.
class TStoreError : public std::runtime_error {
 public:
  TStoreError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}

  // True when the file could not take a write at all (full, locked, gone, read-only), as
  // opposed to a refusal of the row itself or a file that is no database of ours.
  bool FileCannotTakeWrites() const {
    switch (code_ & 0xff) {
      case SQLITE_FULL:
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
      case SQLITE_IOERR:
      case SQLITE_CANTOPEN:
      case SQLITE_READONLY:
      case SQLITE_PERM:
      case SQLITE_NOMEM:
      case SQLITE_PROTOCOL:
        return true;
      default:
        return false;
    }
  }
  bool Unwritable() const {
    const int code = code_ & 0xff;
    return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM;
  }

 private:
  int code_;
};

TStoreError DatabaseError(sqlite3* db) {
  return TStoreError(sqlite3_errmsg(db), sqlite3_extended_errcode(db));
}

bool KeepsWaiting(const std::exception& error) {
  const auto* store_error = dynamic_cast<const TStoreError*>(&error);
  return store_error && store_error->FileCannotTakeWrites();
}

void Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw DatabaseError(db);
}

std::string CountsText(size_t records, size_t starts) {
  return "发卡记录" + std::to_string(records) + "条, 房间开始时间" + std::to_string(starts) + "个";
}

std::string DateTimeText(TDateTime value) {
  return korvel::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value);
}

// An Access file copied from an older installation would otherwise fail at its first
// statement with an unhelpful "file is not a database".
bool IsJetFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  char head[32] = {};
  file.read(head, sizeof head);
  return std::string_view(head, static_cast<size_t>(file.gcount())).find("Standard Jet DB") !=
         std::string_view::npos;
}

DatabaseHandle OpenDatabase(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  DatabaseHandle db(raw);
  if (rc == SQLITE_OK) return db;
  if (!std::filesystem::exists(path))
    throw TStoreError("Could not find file '" + path + "'.", SQLITE_CANTOPEN);
  throw TStoreError(
      std::string(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)) + ": '" + path + "'",
      db ? sqlite3_extended_errcode(db.get()) : rc);
}

// True when the open database's file has been deleted, renamed or replaced since.
bool MovedAway(sqlite3* db) {
  int moved = 0;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
         moved != 0;
}

// One use of a prepared statement: binds by parameter name, steps, and resets the
// statement when it goes, so a failed use leaves nothing bound or open.
class Use {
 public:
  Use(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  ~Use() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& Text(const char* name, const std::string& value) {
    return Check(sqlite3_bind_text(statement_, Index(name), value.data(),
                                   static_cast<int>(value.size()), SQLITE_TRANSIENT));
  }
  Use& DateTime(const char* name, TDateTime value) { return Text(name, DateTimeText(value)); }
  Use& Integer(const char* name, int32_t value) {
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
  int Run() {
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
    if (index == 0) throw std::runtime_error(std::string("Parameter ") + name + " not found");
    return index;
  }
  Use& Check(int rc) {
    if (rc != SQLITE_OK) throw DatabaseError(db_);
    return *this;
  }

  sqlite3* db_;
  sqlite3_stmt* statement_;
};

}  // namespace

struct TDoorlockRecordManager::TDatabase {
  DatabaseHandle db;
  StatementHandle select_room, update_room, insert_room, insert_record;

  // The statement in `slot`, prepared the first time. A failed preparation (a missing
  // table) leaves the slot empty, so a repaired file works without a restart.
  Use Prepare(StatementHandle& slot, const char* sql) {
    if (!slot) {
      sqlite3_stmt* raw = nullptr;
      if (sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
          SQLITE_OK)
        throw DatabaseError(db.get());
      slot.reset(raw);
    }
    return Use(db.get(), slot.get());
  }
};

TDoorlockRecordManager::TDoorlockRecordManager() = default;

TDoorlockRecordManager::~TDoorlockRecordManager() {
  StopTending();
  std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_starts_.empty() && waiting_records_.empty()) return;
  try {
    WriteWaiting();
  } catch (const std::exception& e) {
    WriteLog(e.what());
    const std::string lost = "未能写入数据库, 已丢失: " + WaitingText();
    WriteLog(lost);
    std::cerr << database_path_ << ": " << lost << std::endl;
  }
}

void TDoorlockRecordManager::Open(const std::string& database_path) {
  std::lock_guard<std::mutex> lock(mutex_);
  database_path_ = database_path;
  database_.reset();
  if (!tender_.joinable()) tender_ = std::thread([this] { Tend(); });
  try {
    Database();
  } catch (...) {
    ReportIfUnwritable();
    throw;
  }
  ReportIfUnwritable();
}

void TDoorlockRecordManager::StopTending() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (tender_.joinable()) tender_.join();
}

void TDoorlockRecordManager::Tend() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kTendInterval, [this] { return stopping_; })) {
    TryWriteWaiting();
    // Once no reader needs it any more, the write-ahead log goes back to nothing, so a
    // log that grew while another program held a read transaction does not stay large.
    std::error_code no_file;
    const auto wal_size = std::filesystem::file_size(database_path_ + "-wal", no_file);
    if (database_ && !no_file && wal_size > 0) {
      sqlite3* db = database_->db.get();
      sqlite3_busy_timeout(db, 0);
      sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }
  }
}

TDoorlockRecordManager::TDatabase& TDoorlockRecordManager::Database() {
  if (database_ && MovedAway(database_->db.get())) {
    // Rows written on would vanish with the file. Closing without the usual checkpoint
    // leaves alone whatever now lies at the path; the open below then takes the file
    // found there or reports it missing.
    sqlite3_db_config(database_->db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    database_.reset();
  }
  if (database_) return *database_;
  if (database_path_.empty()) throw std::runtime_error("The database file has not been set.");
  if (IsJetFile(database_path_))
    throw std::runtime_error("'" + database_path_ +
                             "' is an Access (Jet) database; the record store needs a SQLite "
                             "database under this name.");
  auto database = std::make_unique<TDatabase>();
  // Never create: a missing file must stay missing and be reported.
  database->db = OpenDatabase(database_path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  sqlite3* db = database->db.get();
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A card record written before the reply goes out must survive a power cut.
  Execute(db, "pragma journal_mode=WAL");
  Execute(db, "pragma synchronous=FULL");
  Execute(db, kJournalSizeLimit);
  database_ = std::move(database);
  return *database_;
}

void TDoorlockRecordManager::ReportIfUnwritable() {
  if (reported_unwritable_ || database_path_.empty()) return;
  const std::filesystem::path path(database_path_);
  const std::string folder = path.parent_path().string();
  std::string problem = korvel::platform::WriteAccessProblem(folder);
  if (problem.empty()) problem = korvel::platform::WriteAccessProblem(database_path_);
  if (problem.empty() && database_ && sqlite3_db_readonly(database_->db.get(), "main") == 1)
    problem = "opened read-only";
  if (problem.empty()) return;
  reported_unwritable_ = true;
  const std::string text = "The record store " + path.filename().string() +
                           " cannot be written in the folder " + folder + ": " + problem;
  std::cerr << text << std::endl;
  WriteLog(text);
}

std::string TDoorlockRecordManager::WaitingText() const {
  return CountsText(waiting_records_.size(), waiting_starts_.size());
}

TDateTime TDoorlockRecordManager::GetLastCheckInTime(const std::string& RoomNo) {
  std::lock_guard<std::mutex> lock(mutex_);
  TryWriteWaiting();
  // The latest start wins even while the file refuses it.
  if (const auto waiting = waiting_starts_.find(RoomNo); waiting != waiting_starts_.end())
    return waiting->second;
  try {
    TDatabase& database = Database();
    Use select = database.Prepare(database.select_room, kSelectRoom);
    select.Text(":RoomNo", RoomNo);
    return select.Step() ? select.DateTimeColumn(0) : 0;
  } catch (const std::exception& e) {
    WriteLog(e.what());
    return 0;
  }
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& RoomNo,
                                                   TDateTime LastCheckInTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    WriteWaiting();
    WriteRoomStart(RoomNo, LastCheckInTime);
  } catch (const std::exception& e) {
    WriteLog(e.what());
    if (!KeepsWaiting(e)) return;
    waiting_starts_[RoomNo] = LastCheckInTime;
    WriteLog("等待写入数据库: " + WaitingText());
    ReportIfUnwritable();
  }
}

void TDoorlockRecordManager::WriteRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime) {
  int changed = 0;
  {
    TDatabase& database = Database();
    Use update = database.Prepare(database.update_room, kUpdateRoom);
    changed = update.DateTime(":LastCheckInTime", LastCheckInTime).Text(":RoomNo", RoomNo).Run();
  }
  if (changed == 0) InsertRoom(RoomNo, LastCheckInTime);
}

void TDoorlockRecordManager::AddRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    WriteWaiting();
    InsertRoom(RoomNo, LastCheckInTime);
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
}

void TDoorlockRecordManager::InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  TDatabase& database = Database();
  database.Prepare(database.insert_room, kInsertRoom)
      .Text(":RoomNo", RoomNo)
      .DateTime(":LastCheckInTime", LastCheckInTime)
      .Run();
  WriteLog("新建房间" + RoomNo);
}

void TDoorlockRecordManager::AddIssueCardRecord(
    const std::string& RegisterId, const std::string& CardNo, const std::string& RoomNo,
    int32_t CardType, TDateTime LastCheckInTime, TDateTime CheckInTime, TDateTime CheckOutTime,
    bool IsCopy, const std::string& GuestName, TDateTime OpratingTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  TCardRecord record{RegisterId,  CardNo,       RoomNo, CardType,  LastCheckInTime,
                     CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime};
  try {
    WriteWaiting();
    InsertRecord(Database(), record);
  } catch (const std::exception& e) {
    WriteLog(e.what());
    if (!KeepsWaiting(e)) return;
    waiting_records_.push_back(std::move(record));
    WriteLog("等待写入数据库: " + WaitingText());
    ReportIfUnwritable();
  }
}

void TDoorlockRecordManager::InsertRecord(TDatabase& database, const TCardRecord& record) {
  database.Prepare(database.insert_record, kInsertRecord)
      .Text(":RegisterId", record.RegisterId)
      .Text(":CardNo", record.CardNo)
      .Text(":RoomNo", record.RoomNo)
      .Integer(":CardType", record.CardType)
      .DateTime(":LastCheckInTime", record.LastCheckInTime)
      .DateTime(":CheckInTime", record.CheckInTime)
      .DateTime(":CheckOutTime", record.CheckOutTime)
      .Integer(":IsCopy", record.IsCopy ? 1 : 0)
      .Text(":GuestName", record.GuestName)
      .DateTime(":OpratingTime", record.OpratingTime)
      .Run();
}

void TDoorlockRecordManager::WriteWaiting() {
  if (waiting_starts_.empty() && waiting_records_.empty()) return;
  TDatabase& database = Database();
  sqlite3* db = database.db.get();
  std::vector<std::string> refusals;   // rows refused for themselves: they can never be written
  std::vector<std::string> new_rooms;  // logged once the transaction has committed
  size_t refused_starts = 0, refused_records = 0;
  auto write_or_drop = [&](size_t& refused, const std::function<void()>& write) {
    try {
      write();
    } catch (const std::exception& e) {
      if (KeepsWaiting(e)) throw;
      refusals.push_back(e.what());
      ++refused;
    }
  };
  Execute(db, "begin immediate");
  try {
    for (const auto& [room, start] : waiting_starts_)
      write_or_drop(refused_starts, [&, &room = room, &start = start] {
        Use update = database.Prepare(database.update_room, kUpdateRoom);
        if (update.DateTime(":LastCheckInTime", start).Text(":RoomNo", room).Run() > 0) return;
        database.Prepare(database.insert_room, kInsertRoom)
            .Text(":RoomNo", room)
            .DateTime(":LastCheckInTime", start)
            .Run();
        new_rooms.push_back(room);
      });
    for (const TCardRecord& record : waiting_records_)
      write_or_drop(refused_records, [&] { InsertRecord(database, record); });
    Execute(db, "commit");
  } catch (...) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    throw;
  }
  const std::string written = CountsText(waiting_records_.size() - refused_records,
                                         waiting_starts_.size() - refused_starts);
  waiting_starts_.clear();
  waiting_records_.clear();
  for (const std::string& refusal : refusals) WriteLog(refusal);
  for (const std::string& room : new_rooms) WriteLog("新建房间" + room);
  WriteLog("等待的记录已写入数据库: " + written);
}

void TDoorlockRecordManager::TryWriteWaiting() {
  if (waiting_starts_.empty() && waiting_records_.empty()) return;
  try {
    if (database_) sqlite3_busy_timeout(database_->db.get(), 0);
    WriteWaiting();
  } catch (const std::exception&) {
    // Still refused: the rows wait for the next try.
  }
  if (database_) sqlite3_busy_timeout(database_->db.get(), kBusyTimeoutMs);
}

namespace {
std::unique_ptr<TDoorlockRecordManager> record_manager;
}

void StartDoorlockRecordManager(const std::string& dir) {
  record_manager = std::make_unique<TDoorlockRecordManager>();
  DoorlockRecordManager = record_manager.get();
  try {
    DoorlockRecordManager->Open((std::filesystem::path(dir) / "Client.mdb").string());
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
}

void StopDoorlockRecordManager() {
  DoorlockRecordManager = nullptr;
  record_manager.reset();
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
    std::remove(path.c_str());
    throw;
  }
  return true;
}
