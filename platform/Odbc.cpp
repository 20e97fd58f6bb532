/*
 * Opens one ODBC connection and runs parameterised statements on it, carrying texts to and from
 * the driver as UTF-16 through the two local converters. Every query goes the same way: Prepared
 * finds or prepares the statement for its text, Run binds one row of parameters and executes it,
 * the caller fetches what it needs, and Close clears the cursor and bindings so the cached handle
 * is ready for the next call. Driver failures become OdbcError, built by Failure from the
 * diagnostic records. The hidden Handles struct owns every handle and frees them in order when the
 * connection is destroyed.
 */
#include "platform/Odbc.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace korvel::platform {

namespace {

// SQLWCHAR is two bytes on Windows and in unixODBC as Debian builds it.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

// Reads the sequence length from each lead byte and takes the low six bits of each following byte;
// a stray continuation byte or a sequence cut off by the end of the text becomes U+FFFD and only
// that one byte is skipped. For example, 0xC3 0xA9 gives 0x03 then (0x03 << 6) | 0x29 = U+00E9.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  // A sequence of n bytes yields at most n UTF-16 units (four bytes give two), so this reservation
  // is never outgrown.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const int length = byte < 0x80 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 0;
    if (length == 0 || i + length > utf8.size()) {
      out.push_back(u'\xfffd');
      ++i;
      continue;
    }
    // 0x7f >> length keeps the lead byte's payload bits: 0x1f for two bytes, 0x0f for three, 0x07
    // for four.
    char32_t code = length == 1 ? byte : byte & (0x7f >> length);
    for (int k = 1; k < length; ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    i += length;
    // Code points past the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// Joins a high surrogate with a directly following low one into one code point; any other unit is
// encoded as its own value. U+00E9 becomes 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Utf8(const char16_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    char32_t code = text[i];
    if (code >= 0xd800 && code < 0xdc00 && i + 1 < length && text[i + 1] >= 0xdc00 &&
        text[i + 1] < 0xe000)
      code = 0x10000 + ((code - 0xd800) << 10) + (text[++i] - 0xdc00);
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
  }
  return out;
}

// Relies on the static_assert above; the pointer is valid only while `text` lives and is not
// changed.
SQLWCHAR* Wide(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

// Every diagnostic record of `handle` as one message, and the SQLSTATE of the first.
OdbcError Failure(SQLSMALLINT type, SQLHANDLE handle, const char* call) {
  std::string message, sqlstate;
  long native_error = 0;
  // Records are numbered from 1; the loop ends at the first number SQLGetDiagRecW does not return.
  for (SQLSMALLINT record = 1;; ++record) {
    char16_t state[6] = {};
    char16_t text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, reinterpret_cast<SQLWCHAR*>(state),
                                        &native, reinterpret_cast<SQLWCHAR*>(text),
                                        static_cast<SQLSMALLINT>(std::size(text)), &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (record == 1) {
      // The SQLSTATE is always five characters; the sixth slot holds the terminator.
      sqlstate = Utf8(state, 5);
      native_error = native;
    }
    // `length` is the message's full length even when the buffer cut it short, so it is clamped to
    // the 1023 characters actually written.
    const size_t shown = std::min<size_t>(static_cast<size_t>(length), std::size(text) - 1);
    if (!message.empty()) message += "; ";
    message += Utf8(text, shown);
  }
  // With no record at all, the message names the call so the error still says what failed.
  if (message.empty()) message = std::string(call) + " failed without a diagnostic";
  return OdbcError(message, sqlstate, native_error);
}

SQLSMALLINT SqlTypeOf(OdbcType type) {
  switch (type) {
    case OdbcType::kWideText:
      return SQL_WVARCHAR;
    case OdbcType::kText:
      return SQL_VARCHAR;
    case OdbcType::kTimestamp:
      return SQL_TYPE_TIMESTAMP;
    case OdbcType::kInteger:
      return SQL_INTEGER;
    case OdbcType::kBit:
      return SQL_BIT;
    case OdbcType::kSmallInt:
      return SQL_SMALLINT;
  }
  // Reached only for a value outside the enumerators.
  return SQL_VARCHAR;
}

// A parameter's value kept where the driver reads it at execute time.
struct BoundValue {
  std::u16string text;
  SQLINTEGER integer = 0;
  SQLCHAR bit = 0;
  SQL_TIMESTAMP_STRUCT timestamp = {};
  // The text's length in bytes; the driver reads it through a pointer when the statement executes.
  SQLLEN indicator = 0;
};

}  // namespace

// Owns the environment, the connection and every prepared statement. Because it is created before
// the constructor body runs, a throw partway through connecting still frees whatever was
// allocated.
struct OdbcConnection::Handles {
  SQLHENV environment = SQL_NULL_HENV;
  SQLHDBC connection = SQL_NULL_HDBC;
  bool connected = false;
  std::string dbms_name;
  // The Access driver refuses fractions of a second in a timestamp parameter.
  bool whole_seconds = false;
  // Seconds, applied to the login, the connection and each new statement; ODBC reads 0 as no
  // limit.
  SQLULEN timeout = 0;
  // Statements keyed by their SQL text, prepared once and freed only by the destructor, so the map
  // grows with each distinct text.
  std::map<std::string, SQLHSTMT> statements;

  // Children are freed before their parents: statements, then the link, then the connection and
  // environment handles.
  ~Handles() {
    for (auto& [sql, statement] : statements) SQLFreeHandle(SQL_HANDLE_STMT, statement);
    // Set only once SQLDriverConnectW succeeded, so a failed connect is not disconnected.
    if (connected) SQLDisconnect(connection);
    if (connection != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, connection);
    if (environment != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, environment);
  }

  // A failed allocation is reported from the connection's diagnostics, since there is no statement
  // handle to ask.
  SQLHSTMT NewStatement() {
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement)))
      throw Failure(SQL_HANDLE_DBC, connection, "SQLAllocHandle");
    // A driver that cannot time statements out says so with a warning; that is no failure.
    SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout), 0);
    return statement;
  }

  SQLHSTMT Prepared(const std::string& sql) {
    if (const auto found = statements.find(sql); found != statements.end()) return found->second;
    SQLHSTMT statement = NewStatement();
    std::u16string text = Utf16(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(statement, Wide(text), static_cast<SQLINTEGER>(text.size())))) {
      // The diagnostics live on the statement handle, so they are read before it is freed, and
      // nothing enters the cache.
      OdbcError error = Failure(SQL_HANDLE_STMT, statement, "SQLPrepare");
      SQLFreeHandle(SQL_HANDLE_STMT, statement);
      throw error;
    }
    statements.emplace(sql, statement);
    return statement;
  }

  // Binds `parameters` to `statement`, one row, the values held in `values`.
  void Bind(SQLHSTMT statement, const std::vector<OdbcValue>& parameters,
            std::vector<BoundValue>& values) {
    // Sized once before any binding, so no element moves after the driver has been handed its
    // address.
    values.resize(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
      BoundValue& value = values[i];
      const auto number = static_cast<SQLUSMALLINT>(i + 1);
      SQLRETURN rc = SQL_SUCCESS;
      if (const auto* text = std::get_if<std::string>(&parameters[i])) {
        value.text = Utf16(*text);
        // Bytes, not characters: "ab" is two units and so 4.
        value.indicator = static_cast<SQLLEN>(value.text.size() * sizeof(char16_t));
        // An empty text still declares a column size of 1, while its indicator of 0 sends no
        // bytes.
        rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                              std::max<SQLULEN>(value.text.size(), 1), 0, Wide(value.text),
                              value.indicator, &value.indicator);
      } else if (const auto* integer = std::get_if<int32_t>(&parameters[i])) {
        value.integer = *integer;
        rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                              &value.integer, 0, nullptr);
      } else if (const auto* flag = std::get_if<bool>(&parameters[i])) {
        value.bit = *flag ? 1 : 0;
        rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0,
                              &value.bit, 0, nullptr);
      } else {
        // The only alternative left in the variant once text, integer and flag are excluded.
        const auto& time = std::get<OdbcTimestamp>(parameters[i]);
        // Milliseconds become the nanosecond fraction ODBC expects (250 ms is 250000000), or 0 for
        // Access.
        value.timestamp = {static_cast<SQLSMALLINT>(time.year),
                           static_cast<SQLUSMALLINT>(time.month),
                           static_cast<SQLUSMALLINT>(time.day),
                           static_cast<SQLUSMALLINT>(time.hour),
                           static_cast<SQLUSMALLINT>(time.minute),
                           static_cast<SQLUSMALLINT>(time.second),
                           whole_seconds ? 0u : static_cast<SQLUINTEGER>(time.msec) * 1000000u};
        // Column size 19 fits "yyyy-mm-dd hh:mm:ss"; 23 with 3 digits adds ".zzz".
        rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                              SQL_TYPE_TIMESTAMP, whole_seconds ? 19 : 23, whole_seconds ? 0 : 3,
                              &value.timestamp, sizeof value.timestamp, nullptr);
      }
      if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_STMT, statement, "SQLBindParameter");
    }
  }

  // Executes `statement` bound to `parameters`; false when it gave SQL_NO_DATA.
  bool Run(SQLHSTMT statement, const std::vector<OdbcValue>& parameters) {
    // Must outlive SQLExecute, which reads the bound values through their addresses.
    std::vector<BoundValue> values;
    Bind(statement, parameters, values);
    const SQLRETURN rc = SQLExecute(statement);
    // ODBC 3 drivers return SQL_NO_DATA for an UPDATE or DELETE that matched no row; the callers
    // still Close the statement.
    if (rc == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(rc)) {
      OdbcError error = Failure(SQL_HANDLE_STMT, statement, "SQLExecute");
      // Closed after reading the diagnostics so the cached handle can be run again.
      Close(statement);
      throw error;
    }
    return true;
  }

  // SQL_CLOSE drops any pending result set; SQL_RESET_PARAMS drops bindings that point into the
  // BoundValue vector Run has already destroyed. Both are needed before the cached statement is
  // reused.
  static void Close(SQLHSTMT statement) {
    SQLFreeStmt(statement, SQL_CLOSE);
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
  }
};

OdbcConnection::OdbcConnection(const std::string& connection_string, int timeout_seconds)
    : handles_(std::make_unique<Handles>()) {
  Handles& h = *handles_;
  h.timeout = static_cast<SQLULEN>(timeout_seconds);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.environment)))
    throw OdbcError("The ODBC driver manager could not be started.", "");
  // ODBC 3 behaviour must be chosen on the environment before a connection handle is allocated
  // from it.
  SQLSetEnvAttr(h.environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.environment, &h.connection)))
    throw Failure(SQL_HANDLE_ENV, h.environment, "SQLAllocHandle");
  // The login timeout takes effect only when set before connecting.
  SQLSetConnectAttr(h.connection, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(h.timeout),
                    0);
  SQLSetConnectAttr(h.connection, SQL_ATTR_CONNECTION_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(h.timeout), 0);
  std::u16string text = Utf16(connection_string);
  SQLSMALLINT completed = 0;
  if (!SQL_SUCCEEDED(SQLDriverConnectW(h.connection, nullptr, Wide(text),
                                       static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                       &completed, SQL_DRIVER_NOPROMPT)))
    throw Failure(SQL_HANDLE_DBC, h.connection, "SQLDriverConnect");
  h.connected = true;
  char16_t name[64] = {};
  SQLSMALLINT length = 0;
  // The length is in bytes, one character short of the buffer, so the zeroed array stays
  // terminated even when the name is cut short.
  if (SQL_SUCCEEDED(
          SQLGetInfoW(h.connection, SQL_DBMS_NAME, name, sizeof name - sizeof name[0], &length)))
    h.dbms_name = Utf8(name, std::char_traits<char16_t>::length(name));
  // Exact match: only a driver reporting "ACCESS" gets whole-second timestamps.
  h.whole_seconds = h.dbms_name == "ACCESS";
}

const std::string& OdbcConnection::DbmsName() const { return handles_->dbms_name; }

OdbcConnection::~OdbcConnection() = default;

// Counts rows only when Run saw data; SQL_NO_DATA leaves 0, and a driver's -1 for an unknown count
// is also given as 0.
long OdbcConnection::Execute(const std::string& sql, const std::vector<OdbcValue>& parameters) {
  SQLHSTMT statement = handles_->Prepared(sql);
  SQLLEN rows = 0;
  if (handles_->Run(statement, parameters)) SQLRowCount(statement, &rows);
  Handles::Close(statement);
  return rows < 0 ? 0 : static_cast<long>(rows);
}

void OdbcConnection::SetAutoCommit(bool on) {
  // ODBC passes this integer attribute in the pointer argument itself.
  const SQLRETURN rc = SQLSetConnectAttr(handles_->connection, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                             on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                         SQL_IS_UINTEGER);
  if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, handles_->connection, "SQLSetConnectAttr");
}

void OdbcConnection::EndTransaction(bool commit) {
  const SQLRETURN rc =
      SQLEndTran(SQL_HANDLE_DBC, handles_->connection, commit ? SQL_COMMIT : SQL_ROLLBACK);
  if (!SQL_SUCCEEDED(rc)) throw Failure(SQL_HANDLE_DBC, handles_->connection, "SQLEndTran");
}

// Reads only the first column of the first row; Close discards any further rows.
std::optional<OdbcTimestamp> OdbcConnection::QueryTimestamp(
    const std::string& sql, const std::vector<OdbcValue>& parameters) {
  SQLHSTMT statement = handles_->Prepared(sql);
  std::optional<OdbcTimestamp> result;
  if (handles_->Run(statement, parameters)) {
    SQLRETURN rc = SQLFetch(statement);
    SQL_TIMESTAMP_STRUCT value = {};
    SQLLEN indicator = 0;
    if (SQL_SUCCEEDED(rc))
      rc = SQLGetData(statement, 1, SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator);
    // SQL_NO_DATA here means the query returned no row, which leaves `result` empty rather than
    // throwing.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
      OdbcError error = Failure(SQL_HANDLE_STMT, statement, "SQLFetch");
      Handles::Close(statement);
      throw error;
    }
    // The nanosecond fraction back to milliseconds: 250000000 gives 250.
    if (SQL_SUCCEEDED(rc) && indicator != SQL_NULL_DATA)
      result = OdbcTimestamp{value.year,
                             value.month,
                             value.day,
                             value.hour,
                             value.minute,
                             value.second,
                             static_cast<int>(value.fraction / 1000000u)};
  }
  Handles::Close(statement);
  return result;
}

std::vector<std::vector<std::string>> OdbcConnection::QueryTexts(const std::string& sql) {
  SQLHSTMT statement = handles_->Prepared(sql);
  std::vector<std::vector<std::string>> rows;
  // Collects the diagnostics before closing and returns the error, so every failure below throws
  // it with the statement already reset.
  const auto fail = [&](const char* call) {
    OdbcError error = Failure(SQL_HANDLE_STMT, statement, call);
    Handles::Close(statement);
    return error;
  };
  if (!handles_->Run(statement, {})) return rows;
  SQLSMALLINT columns = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columns))) throw fail("SQLNumResultCols");
  // A statement that produces no result set has no columns and yields no rows.
  if (columns == 0) {
    Handles::Close(statement);
    return rows;
  }
  // Each column's SQL type is read once here and decides how every row's value is fetched; the
  // names are discarded.
  std::vector<SQLSMALLINT> types(static_cast<size_t>(columns));
  for (SQLSMALLINT column = 1; column <= columns; ++column) {
    SQLULEN size = 0;
    SQLSMALLINT digits = 0, nullable = 0, name_length = 0;
    char16_t name[128] = {};
    if (!SQL_SUCCEEDED(SQLDescribeColW(
            statement, static_cast<SQLUSMALLINT>(column), reinterpret_cast<SQLWCHAR*>(name), 128,
            &name_length, &types[static_cast<size_t>(column - 1)], &size, &digits, &nullable)))
      throw fail("SQLDescribeCol");
  }
  for (SQLRETURN rc = SQLFetch(statement); rc != SQL_NO_DATA; rc = SQLFetch(statement)) {
    if (!SQL_SUCCEEDED(rc)) throw fail("SQLFetch");
    std::vector<std::string>& row = rows.emplace_back();
    for (SQLSMALLINT column = 1; column <= columns; ++column) {
      const SQLSMALLINT type = types[static_cast<size_t>(column - 1)];
      SQLLEN indicator = 0;
      // Timestamps are fetched as the struct and formatted here; every other type is requested
      // from the driver as wide text.
      if (type == SQL_TYPE_TIMESTAMP || type == SQL_TIMESTAMP) {
        SQL_TIMESTAMP_STRUCT value = {};
        if (!SQL_SUCCEEDED(SQLGetData(statement, static_cast<SQLUSMALLINT>(column),
                                      SQL_C_TYPE_TIMESTAMP, &value, sizeof value, &indicator)))
          throw fail("SQLGetData");
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%03u", value.year,
                      value.month, value.day, value.hour, value.minute, value.second,
                      static_cast<unsigned>(value.fraction / 1000000u));
        // The zeroed struct was formatted anyway, but a null value is replaced by "NULL".
        row.push_back(indicator == SQL_NULL_DATA ? "NULL" : text);
      } else {
        // A longer value is truncated by SQLGetData with SQL_SUCCESS_WITH_INFO, which still counts
        // as success, so at most 2047 characters are kept; the length comes from the terminator.
        char16_t text[2048] = {};
        if (!SQL_SUCCEEDED(SQLGetData(statement, static_cast<SQLUSMALLINT>(column), SQL_C_WCHAR,
                                      text, sizeof text, &indicator)))
          throw fail("SQLGetData");
        row.push_back(indicator == SQL_NULL_DATA
                          ? "NULL"
                          : Utf8(text, std::char_traits<char16_t>::length(text)));
      }
    }
  }
  Handles::Close(statement);
  return rows;
}

std::string OdbcConnection::TypeName(OdbcType type, int size) {
  // Not cached: SQLGetTypeInfoW needs a fresh statement, and the Free guard releases it on every
  // return and throw.
  SQLHSTMT statement = handles_->NewStatement();
  struct Free {
    SQLHSTMT statement;
    ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, statement); }
  } free_statement{statement};
  if (!SQL_SUCCEEDED(SQLGetTypeInfoW(statement, SqlTypeOf(type))))
    throw Failure(SQL_HANDLE_STMT, statement, "SQLGetTypeInfo");
  // No row means the data source has no type for this SQL type.
  if (!SQL_SUCCEEDED(SQLFetch(statement))) return "";
  char16_t name[128] = {}, params[128] = {};
  SQLLEN name_length = 0, params_length = 0;
  if (!SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_WCHAR, name, sizeof name, &name_length)) ||
      name_length == SQL_NULL_DATA)
    return "";
  std::string result = Utf8(name, std::char_traits<char16_t>::length(name));
  // Column 6 of SQLGetTypeInfo's result is CREATE_PARAMS; a non-empty value means the type takes a
  // length. With TYPE_NAME "VARCHAR" and `size` 50 the result is "VARCHAR(50)".
  const bool takes_size =
      SQL_SUCCEEDED(SQLGetData(statement, 6, SQL_C_WCHAR, params, sizeof params, &params_length)) &&
      params_length != SQL_NULL_DATA && params_length > 0;
  // A size of 0 leaves the bare name even for types that take a length.
  if (takes_size && size > 0) result.append("(").append(std::to_string(size)).append(")");
  return result;
}

std::string AccessConnectionString(const std::string& path) {
#ifdef _WIN32
  // The path is appended as it stands.
  return "Driver={Microsoft Access Driver (*.mdb)};DBQ=" + path;
#else
  (void)path;
  return "";
#endif
}

}  // namespace korvel::platform
