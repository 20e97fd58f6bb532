/*
 * Takes a consistent copy of a live SQLite database. The source is opened read-only, and a target
 * that is the source itself is refused. Every page is copied with SQLite's online backup into
 * `target` + ".part", the copy is switched to a rollback journal, and its rows are counted. Only
 * then is the part file renamed over `target`. TPartFile deletes the part and its sidecar files at
 * the start, and again on any throw until Keep is called.
 */
#include "doorlock/store/SqliteBackup.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "platform/Utf8Path.h"

namespace {

namespace fs = std::filesystem;

// How long the copy waits for a writer holding the file; the server's own transactions
// last milliseconds.
constexpr int kBusyTimeoutMs = 5000;

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

DatabaseHandle Open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // Wrapped before `rc` is checked: a failed open can still hand back a handle that must be
  // closed, and that handle supplies the message. Without one, sqlite3_errstr describes the code.
  DatabaseHandle db(raw);
  if (rc != SQLITE_OK)
    throw std::runtime_error("Cannot open " + path + ": " +
                             (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc)));
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  return db;
}

size_t CountRows(sqlite3* db, const char* table) {
  const std::string sql = std::string("select count(*) from ") + table;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
  if (sqlite3_step(raw) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
  return static_cast<size_t>(sqlite3_column_int64(raw, 0));
}

// The partial copy, removed unless Keep is called.
class TPartFile {
 public:
  // Clears a leftover part file first, so the backup never writes into an old partial copy.
  explicit TPartFile(std::string path) : path_(std::move(path)) { Remove(); }
  ~TPartFile() {
    if (!kept_) Remove();
  }
  TPartFile(const TPartFile&) = delete;
  TPartFile& operator=(const TPartFile&) = delete;
  const std::string& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  void Remove() {
    std::error_code ignored;
    // Also removes the journal, write-ahead log and shared-memory files SQLite may leave beside
    // it.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
      fs::remove(korvel::platform::PathOf(path_ + suffix), ignored);
  }
  std::string path_;
  bool kept_ = false;
};

void CheckDistinct(const std::string& source, const std::string& target) {
  std::error_code error;
  // When `target` does not exist yet, `equivalent` sets `error` and returns false, so nothing is
  // thrown.
  if (fs::equivalent(korvel::platform::PathOf(source), korvel::platform::PathOf(target), error))
    throw std::runtime_error("The backup " + target + " would replace the database itself");
}

}  // namespace

TBackupResult BackUpSqliteDatabase(const std::string& source, const std::string& target) {
  CheckDistinct(source, target);
  const DatabaseHandle from = Open(source, SQLITE_OPEN_READONLY);
  TPartFile part(target + ".part");
  TBackupResult result;
  {
    const DatabaseHandle to = Open(part.Path(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!backup)
      throw std::runtime_error("Cannot back up " + source + ": " + sqlite3_errmsg(to.get()));
    // One step copies every page under one read transaction: the copy is one moment of
    // the database, and a writer in write-ahead mode is not held up meanwhile.
    const int step = sqlite3_backup_step(backup, -1);
    // Finish runs even after a failed step so the backup object is freed; both results are then
    // checked.
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK)
      throw std::runtime_error("Cannot back up " + source + " into " + target + ": " +
                               sqlite3_errmsg(to.get()));
    // The copy is a file of its own: no write-ahead log beside it to lose.
    if (sqlite3_exec(to.get(), "pragma journal_mode=DELETE", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error("Cannot finish " + target + ": " + sqlite3_errmsg(to.get()));
    // Counted in the copy, so the counts describe exactly what was written.
    result.rooms = CountRows(to.get(), "T_Room");
    result.card_records = CountRows(to.get(), "T_IssueCardRecord");
  }
  std::error_code error;
  fs::rename(korvel::platform::PathOf(part.Path()), korvel::platform::PathOf(target), error);
  if (error) throw std::runtime_error("Cannot write " + target + ": " + error.message());
  // Only after a successful rename; any throw before it leaves the part to the destructor to
  // delete.
  part.Keep();
  return result;
}
