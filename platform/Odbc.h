// A connection to a database through the system's ODBC driver manager (odbc32 on Windows,
// unixODBC elsewhere), for statements whose parameters are bound one row per execute.
//
// Texts cross this interface as UTF-8 and reach the driver as UTF-16 (SQL_C_WCHAR); a
// timestamp is bound as SQL_TYPE_TIMESTAMP, an integer as SQL_INTEGER, a flag as SQL_BIT,
// which is what the Access driver Windows ships accepts as well as the others. Parameters
// are never pasted into a statement's text. Prepared statements are kept per text.
//
// Not thread-safe. Some drivers (Access) want a handle used and freed by the thread that
// made it: the owner makes, uses and destroys a connection on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace korvel::platform {

// A date and time as ODBC carries it, to the millisecond.
struct OdbcTimestamp {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

// A statement's parameter: text (UTF-8), 32-bit integer, flag or timestamp.
using OdbcValue = std::variant<std::string, int32_t, bool, OdbcTimestamp>;

// A failure reported by the driver manager or the driver: its message text, and the
// five-character SQLSTATE ("08001", "23505", ...) and the data source's own error number
// of its first diagnostic.
class OdbcError : public std::runtime_error {
 public:
  OdbcError(const std::string& message, std::string sqlstate, long native_error = 0)
      : std::runtime_error(message), sqlstate_(std::move(sqlstate)), native_error_(native_error) {}
  const std::string& SqlState() const { return sqlstate_; }
  long NativeError() const { return native_error_; }

 private:
  std::string sqlstate_;
  long native_error_;
};

// The SQL types a table definition can ask the data source to name.
enum class OdbcType { kWideText, kText, kTimestamp, kInteger, kBit, kSmallInt };

class OdbcConnection {
 public:
  // Connects with `connection_string` (never prompting), waiting at most `timeout_seconds`
  // for the login and for each statement where the driver supports it. Throws OdbcError.
  OdbcConnection(const std::string& connection_string, int timeout_seconds);
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // Runs `sql`, its ? markers bound to `parameters` in order, and gives the number of rows
  // it changed (0 when none). Throws OdbcError.
  long Execute(const std::string& sql, const std::vector<OdbcValue>& parameters = {});
  // Runs the query `sql` and gives the first column of its first row as a timestamp;
  // nullopt when it returns no row or the value is null. Throws OdbcError.
  std::optional<OdbcTimestamp> QueryTimestamp(const std::string& sql,
                                              const std::vector<OdbcValue>& parameters);
  // Runs the query `sql` and gives every row, each column as text: a timestamp as
  // "yyyy-mm-dd hh:nn:ss.zzz", null as "NULL". For inspecting a database. Throws OdbcError.
  std::vector<std::vector<std::string>> QueryTexts(const std::string& sql);
  // Autocommit on (each statement its own transaction, as a connection starts) or off (the
  // statements join one transaction until EndTransaction). Throws OdbcError.
  void SetAutoCommit(bool on);
  // Ends the transaction of a connection whose autocommit is off: its statements kept
  // (`commit`) or undone. Throws OdbcError.
  void EndTransaction(bool commit);

  // The name of the database product ("PostgreSQL", "SQLite", "ACCESS", ...).
  const std::string& DbmsName() const;
  // The data source's name for `type`, with "(size)" when the type takes a length;
  // empty when the data source has no such type. Throws OdbcError.
  std::string TypeName(OdbcType type, int size = 0);

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// The connection string that opens the Access (Jet) file at `path` in place through the
// driver Windows ships; empty where that driver does not exist (every system but Windows).
std::string AccessConnectionString(const std::string& path);

}  // namespace korvel::platform
