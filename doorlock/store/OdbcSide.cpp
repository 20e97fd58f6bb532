#include "doorlock/store/OdbcSide.h"

#include "doorlock/store/SecretMask.h"
#include "platform/Odbc.h"

using korvel::platform::OdbcConnection;
using korvel::platform::OdbcError;
using korvel::platform::OdbcTimestamp;
using korvel::platform::OdbcType;
using korvel::platform::OdbcValue;

namespace {

// The login and each statement; past it the row waits in the store.
constexpr int kTimeoutSeconds = 1;

constexpr char kSelectRoom[] = "select LastCheckInTime from T_Room where RoomNo=?";
constexpr char kUpdateRoom[] =
    "update T_Room set LastCheckInTime=? where RoomNo=?"
    " and (LastCheckInTime is null or LastCheckInTime<=?)";
constexpr char kInsertRoom[] = "insert into T_Room(RoomNo, LastCheckInTime) Values(?, ?)";
constexpr char kInsertRecord[] =
    "insert into T_IssueCardRecord(RegisterId, CardNo, RoomNo, CardType, LastCheckInTime, "
    "CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime)\n"
    " Values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr char kFindRecord[] =
    "select OpratingTime from T_IssueCardRecord where RoomNo=? and OpratingTime=?"
    " and RegisterId=? and CardNo=? and CardType=? and LastCheckInTime=? and CheckInTime=?"
    " and CheckOutTime=? and IsCopy=? and GuestName=?";

OdbcValue Timestamp(TDateTime value) {
  const korvel::DateTimeParts parts = korvel::DecodeDateTime(value);
  return OdbcTimestamp{parts.year,   parts.month,  parts.day, parts.hour,
                       parts.minute, parts.second, parts.msec};
}

TDateTime DateTimeOf(const OdbcTimestamp& value) {
  return korvel::EncodeDateTime({value.year, value.month, value.day, value.hour, value.minute,
                                 value.second, value.msec})
      .value_or(0);
}

// SQLSTATE class 23 is a constraint the row breaks, class 22 a value the column cannot
// hold: the row's own fault. Everything else (08 the connection, 42 a missing table, HYT00
// a time-out, ...) is the database's state. The SQLite driver reports every failure as
// HY000 with SQLite's own result code: a constraint, a type mismatch, a value too big.
TDatabaseError::Cause CauseOf(const OdbcError& error, const std::string& dbms) {
  const std::string& state = error.SqlState();
  if (state.rfind("23", 0) == 0 || state.rfind("22", 0) == 0) return TDatabaseError::Cause::kRow;
  constexpr long kSqliteTooBig = 18, kSqliteConstraint = 19, kSqliteMismatch = 20;
  const long code = error.NativeError() & 0xff;
  if (dbms == "SQLite" && state == "HY000" &&
      (code == kSqliteTooBig || code == kSqliteConstraint || code == kSqliteMismatch))
    return TDatabaseError::Cause::kRow;
  return TDatabaseError::Cause::kDatabase;
}

// A new connection. Its failure names the database, which tells an administrator where to
// look; whoever shows the message masks the password.
std::unique_ptr<OdbcConnection> Connect(const std::string& connection_string, int timeout_seconds) {
  try {
    return std::make_unique<OdbcConnection>(connection_string, timeout_seconds);
  } catch (const OdbcError& error) {
    throw OdbcError("Cannot connect to the database " + connection_string + ": " + error.what(),
                    error.SqlState(), error.NativeError());
  }
}

}  // namespace

TOdbcSide::TOdbcSide(std::string connection_string)
    : connection_string_(std::move(connection_string)) {}

TOdbcSide::~TOdbcSide() {
  thread_.Run([this] { connection_.reset(); });
}

OdbcConnection& TOdbcSide::Connection() {
  if (!connection_) connection_ = Connect(connection_string_, kTimeoutSeconds);
  return *connection_;
}

template <class Statement>
auto TOdbcSide::OnConnection(Statement statement) {
  return thread_.Run([&] {
    try {
      return statement(Connection());
    } catch (const OdbcError& error) {
      const TDatabaseError::Cause cause =
          CauseOf(error, connection_ ? connection_->DbmsName() : std::string());
      // A connection that failed may be dead (the server restarted, the network cut):
      // the next operation makes a new one.
      if (cause == TDatabaseError::Cause::kDatabase) connection_.reset();
      if (cause == TDatabaseError::Cause::kRow) row_refused_ = true;
      throw TDatabaseError(MaskPasswords(error.what(), connection_string_), cause);
    }
  });
}

void TOdbcSide::RunBatch(const std::function<void()>& writes) {
  OnConnection([this](OdbcConnection& connection) {
    connection.SetAutoCommit(false);
    row_refused_ = false;
  });
  try {
    writes();
  } catch (...) {
    UndoTransaction();
    throw;
  }
  const bool row_refused = thread_.Run([this] { return row_refused_; });
  if (row_refused) {
    UndoTransaction();
    writes();
    return;
  }
  thread_.Run([this] {
    // The connection the batch began on, or none: a batch never commits on another.
    try {
      if (!connection_) throw OdbcError("The connection ended during the transaction.", "08S01");
      connection_->EndTransaction(true);
      connection_->SetAutoCommit(true);
    } catch (const OdbcError& error) {
      // Whatever the data source says, the rows are not known to be kept: they wait and
      // are written again, each exactly once.
      connection_.reset();
      throw TDatabaseError(MaskPasswords(error.what(), connection_string_),
                           TDatabaseError::Cause::kDatabase);
    }
  });
}

void TOdbcSide::UndoTransaction() {
  thread_.Run([this] {
    if (!connection_) return;
    try {
      connection_->EndTransaction(false);
      connection_->SetAutoCommit(true);
    } catch (const OdbcError&) {
      connection_.reset();
    }
  });
}

void TOdbcSide::Open() {
  OnConnection([](OdbcConnection&) { return 0; });
}

TDateTime TOdbcSide::SelectRoomStart(const std::string& RoomNo) {
  return OnConnection([&](OdbcConnection& connection) {
    const auto value = connection.QueryTimestamp(kSelectRoom, {RoomNo});
    return value ? DateTimeOf(*value) : TDateTime(0);
  });
}

long TOdbcSide::UpdateRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime) {
  return OnConnection([&](OdbcConnection& connection) {
    return connection.Execute(kUpdateRoom,
                              {Timestamp(LastCheckInTime), RoomNo, Timestamp(LastCheckInTime)});
  });
}

void TOdbcSide::InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  OnConnection([&](OdbcConnection& connection) {
    return connection.Execute(kInsertRoom, {RoomNo, Timestamp(LastCheckInTime)});
  });
}

void TOdbcSide::InsertCardRecord(const TCardRecord& record) {
  OnConnection([&](OdbcConnection& connection) {
    return connection.Execute(kInsertRecord,
                              {record.RegisterId, record.CardNo, record.RoomNo, record.CardType,
                               Timestamp(record.LastCheckInTime), Timestamp(record.CheckInTime),
                               Timestamp(record.CheckOutTime), record.IsCopy, record.GuestName,
                               Timestamp(record.OpratingTime)});
  });
}

bool TOdbcSide::InsertCardRecordOnce(const TCardRecord& record) {
  // One writer per row: only this store holds it, so a look-up then an insert, on the
  // side's one connection, cannot race with another copy of it.
  const bool found = OnConnection([&](OdbcConnection& connection) {
    return connection
        .QueryTimestamp(
            kFindRecord,
            {record.RoomNo, Timestamp(record.OpratingTime), record.RegisterId, record.CardNo,
             record.CardType, Timestamp(record.LastCheckInTime), Timestamp(record.CheckInTime),
             Timestamp(record.CheckOutTime), record.IsCopy, record.GuestName})
        .has_value();
  });
  if (found) return false;
  InsertCardRecord(record);
  return true;
}

namespace {

bool TableExists(OdbcConnection& connection, const char* table) {
  try {
    connection.Execute(std::string("select count(*) from ") + table + " where 1=0");
    return true;
  } catch (const OdbcError&) {
    return false;
  }
}

// The data source's first type of `kinds` that it has.
std::string FirstTypeName(OdbcConnection& connection, std::initializer_list<OdbcType> kinds,
                          int size = 0) {
  for (OdbcType kind : kinds)
    if (std::string name = connection.TypeName(kind, size); !name.empty()) return name;
  throw OdbcError("The data source names no column type for a table of the record store.", "");
}

}  // namespace

std::vector<std::string> CreateDoorlockTables(const std::string& connection_string) {
  // One thread makes, uses and frees the handles, as for the store itself.
  TOwnThread thread;
  return thread.Run([&] {
    try {
      // Longer than a request may wait: an administrator runs this once, by hand.
      const std::unique_ptr<OdbcConnection> opened = Connect(connection_string, 10);
      OdbcConnection& connection = *opened;
      const auto text = [&](int size) {
        return FirstTypeName(connection, {OdbcType::kWideText, OdbcType::kText}, size);
      };
      const std::string time = FirstTypeName(connection, {OdbcType::kTimestamp});
      const std::string integer = FirstTypeName(connection, {OdbcType::kInteger});
      const std::string flag =
          FirstTypeName(connection, {OdbcType::kBit, OdbcType::kSmallInt, OdbcType::kInteger});
      std::vector<std::string> created;
      if (!TableExists(connection, "T_Room")) {
        connection.Execute("create table T_Room(RoomNo " + text(64) +
                           " not null, LastCheckInTime " + time +
                           ", constraint UQ_T_Room_RoomNo unique (RoomNo))");
        created.push_back("T_Room");
      }
      if (!TableExists(connection, "T_IssueCardRecord")) {
        connection.Execute("create table T_IssueCardRecord(RegisterId " + text(64) + ", CardNo " +
                           text(32) + ", RoomNo " + text(64) + ", CardType " + integer +
                           ", LastCheckInTime " + time + ", CheckInTime " + time +
                           ", CheckOutTime " + time + ", IsCopy " + flag + ", GuestName " +
                           text(100) + ", OpratingTime " + time + ")");
        connection.Execute("create index IX_IssueCardRecord_RoomNo on T_IssueCardRecord(RoomNo)");
        created.push_back("T_IssueCardRecord");
      }
      return created;
    } catch (const OdbcError& error) {
      throw std::runtime_error(MaskPasswords(error.what(), connection_string));
    }
  });
}
