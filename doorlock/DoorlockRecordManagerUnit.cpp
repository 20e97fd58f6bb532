#include "doorlock/DoorlockRecordManagerUnit.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "host/LogFileUnit.h"

TDoorlockRecordManager* DoorlockRecordManager = nullptr;

namespace {

// Long enough for another program holding the file (a backup, an inspection) to finish.
constexpr int kBusyTimeoutMs = 5000;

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

std::runtime_error DatabaseError(sqlite3* db) { return std::runtime_error(sqlite3_errmsg(db)); }

void Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw DatabaseError(db);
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
    throw std::runtime_error("Could not find file '" + path + "'.");
  throw std::runtime_error(std::string(db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)) + ": '" +
                           path + "'");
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
TDoorlockRecordManager::~TDoorlockRecordManager() = default;

void TDoorlockRecordManager::Open(const std::string& database_path) {
  std::lock_guard<std::mutex> lock(mutex_);
  database_path_ = database_path;
  database_.reset();
  Database();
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
  database_ = std::move(database);
  return *database_;
}

TDateTime TDoorlockRecordManager::GetLastCheckInTime(const std::string& RoomNo) {
  std::lock_guard<std::mutex> lock(mutex_);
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
  int changed = 0;
  try {
    TDatabase& database = Database();
    Use update = database.Prepare(database.update_room, kUpdateRoom);
    changed = update.DateTime(":LastCheckInTime", LastCheckInTime).Text(":RoomNo", RoomNo).Run();
  } catch (const std::exception& e) {
    WriteLog(e.what());
    return;
  }
  if (changed == 0) {
    try {
      InsertRoom(RoomNo, LastCheckInTime);
    } catch (const std::exception& e) {
      WriteLog(e.what());
    }
  }
}

void TDoorlockRecordManager::AddRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  try {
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
  try {
    TDatabase& database = Database();
    database.Prepare(database.insert_record, kInsertRecord)
        .Text(":RegisterId", RegisterId)
        .Text(":CardNo", CardNo)
        .Text(":RoomNo", RoomNo)
        .Integer(":CardType", CardType)
        .DateTime(":LastCheckInTime", LastCheckInTime)
        .DateTime(":CheckInTime", CheckInTime)
        .DateTime(":CheckOutTime", CheckOutTime)
        .Integer(":IsCopy", IsCopy ? 1 : 0)
        .Text(":GuestName", GuestName)
        .DateTime(":OpratingTime", OpratingTime)
        .Run();
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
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
  // O_EXCL claims the name atomically: an existing file is never touched.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw std::runtime_error("Could not create '" + path + "': " + std::strerror(errno));
  }
  ::close(fd);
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
