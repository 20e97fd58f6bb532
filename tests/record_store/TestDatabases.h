// The databases the record store's behaviour tests run against, one per database side:
// a SQLite file through SQLite itself, a SQLite file through Debian's SQLite ODBC driver,
// and a database in a PostgreSQL server of the test process's own through its ODBC
// driver. Each test gets a fresh database with both tables, made as --init-db makes them.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "PostgresCluster.h"
#include "doorlock/store/DatabaseSide.h"
#include "doorlock/store/OdbcSide.h"
#include "doorlock/store/SqliteSide.h"
#include "platform/Odbc.h"
#include "record_store/StoreTestSupport.h"

namespace store_test {

using Strings = std::vector<std::string>;

class TestDatabase {
 public:
  virtual ~TestDatabase() = default;
  // A new database side on this database, as the store is given one.
  virtual std::unique_ptr<TDatabaseSide> MakeSide() = 0;
  // Runs `sql` through a connection of the test's own and gives every row, its columns
  // joined with "|": "NULL" for null, date-times as "yyyy-mm-dd hh:nn:ss.zzz".
  virtual Strings Rows(const std::string& sql) = 0;
  // Makes the database refuse every statement, not for the row's sake, until the
  // returned holder goes.
  virtual std::shared_ptr<void> Outage() = 0;
  // Makes T_Room again after a test dropped it.
  virtual void RecreateRoomTable() { CreateDoorlockTables(connection_string_); }

 protected:
  std::string connection_string_;
};

// A SQLite file through SQLite itself. The outage takes the file away.
class NativeSqlite : public TestDatabase {
 public:
  NativeSqlite() {
    if (!CreateDoorlockDatabase(path_)) throw std::runtime_error("database exists");
  }
  std::unique_ptr<TDatabaseSide> MakeSide() override {
    return std::make_unique<TSqliteSide>(path_);
  }
  Strings Rows(const std::string& sql) override { return store_test::Rows(path_, sql); }
  std::shared_ptr<void> Outage() override {
    const std::string path = path_;
    std::filesystem::rename(path, path + ".away");
    return std::shared_ptr<void>(nullptr,
                                 [path](void*) { std::filesystem::rename(path + ".away", path); });
  }
  void RecreateRoomTable() override {
    Rows("create table T_Room(RoomNo text primary key, LastCheckInTime text)");
  }

 private:
  korvel_test::TempDir dir_;
  const std::string path_ = dir_.Path() + "/Client.mdb";
};

// A database reached through ODBC; the tables made by CreateDoorlockTables.
class OdbcDatabase : public TestDatabase {
 public:
  std::unique_ptr<TDatabaseSide> MakeSide() override {
    return std::make_unique<TOdbcSide>(connection_string_);
  }
  Strings Rows(const std::string& sql) override {
    Strings rows;
    try {
      korvel::platform::OdbcConnection connection(connection_string_, 5);
      for (const auto& columns : connection.QueryTexts(sql)) {
        std::string row;
        for (size_t i = 0; i < columns.size(); ++i) row += (i ? "|" : "") + columns[i];
        rows.push_back(row);
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << sql << ": " << e.what();
    }
    return rows;
  }

 protected:
  void MakeTables(std::string connection_string) {
    connection_string_ = std::move(connection_string);
    CreateDoorlockTables(connection_string_);
  }
};

// A SQLite file through the SQLite ODBC driver; the outage is another program holding
// the file's write lock.
class SqliteOdbc : public OdbcDatabase {
 public:
  SqliteOdbc() { MakeTables("Driver={SQLite3};Database=" + path_ + ";Timeout=500"); }
  std::shared_ptr<void> Outage() override {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    EXPECT_EQ(sqlite3_exec(db, "begin exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    return std::shared_ptr<void>(db, [](void* held) {
      sqlite3_exec(static_cast<sqlite3*>(held), "commit", nullptr, nullptr, nullptr);
      sqlite3_close(static_cast<sqlite3*>(held));
    });
  }

 private:
  korvel_test::TempDir dir_;
  const std::string path_ = dir_.Path() + "/Client.db";
};

// A new database in the process's PostgreSQL server; the outage stops the server.
class Postgres : public OdbcDatabase {
 public:
  Postgres() { MakeTables(Cluster().ConnectionString(Cluster().NewDatabase())); }
  std::shared_ptr<void> Outage() override {
    Cluster().Stop();
    return std::shared_ptr<void>(nullptr, [](void*) { Cluster().Start(); });
  }

  // One server for the whole test process, made at its first use.
  static korvel_test::PostgresCluster& Cluster() {
    static korvel_test::PostgresCluster cluster;
    return cluster;
  }
};

// The same server through a driver set to undo a whole transaction when one statement
// fails (psqlODBC's Protocol=7.4-1), as a hotel's connection string may ask.
class PostgresUndoingWholeTransactions : public Postgres {
 public:
  std::unique_ptr<TDatabaseSide> MakeSide() override {
    return std::make_unique<TOdbcSide>(connection_string_ + ";Protocol=7.4-1");
  }
};

inline std::unique_ptr<TestDatabase> MakeTestDatabase(const std::string& side) {
  if (side == "sqlite") return std::make_unique<NativeSqlite>();
  if (side == "sqlite_odbc") return std::make_unique<SqliteOdbc>();
  if (side == "postgresql_undoing_whole_transactions")
    return std::make_unique<PostgresUndoingWholeTransactions>();
  return std::make_unique<Postgres>();
}

}  // namespace store_test
