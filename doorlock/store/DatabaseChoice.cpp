/*
 * Chooses the record store's database side and prepares its database for --init-db. A non-empty
 * connection string always means ODBC. Otherwise Client.mdb in `dir` is used: through an ODBC
 * Access connection string when it is an Access file and one can be made, else through the SQLite
 * side.
 */
#include "doorlock/store/DatabaseChoice.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "doorlock/store/OdbcSide.h"
#include "doorlock/store/SecretMask.h"
#include "doorlock/store/SqliteSide.h"
#include "platform/Odbc.h"
#include "platform/Utf8Path.h"

namespace {

std::string ClientMdbPath(const std::string& dir) {
  return korvel::platform::Utf8Of(korvel::platform::PathOf(dir) / "Client.mdb");
}

}  // namespace

std::unique_ptr<TDatabaseSide> DatabaseSideFor(const std::string& dir,
                                               const std::string& connection) {
  if (!connection.empty()) return std::make_unique<TOdbcSide>(connection);
  const std::string path = ClientMdbPath(dir);
  if (IsAccessFile(path)) {
    // The hotel's own file from its earlier installation: used in place, never converted.
    if (std::string access = korvel::platform::AccessConnectionString(path); !access.empty())
      return std::make_unique<TOdbcSide>(std::move(access));
    // Reached only when no Access connection string could be made; the SQLite side below is then
    // given the same path.
    std::cerr << "'" << path
              << "' is an Access (Jet) database from a Windows installation; this edition "
                 "cannot open it."
              << std::endl;
  }
  return std::make_unique<TSqliteSide>(path);
}

std::string InitDoorlockDatabase(const std::string& dir, const std::string& connection) {
  if (connection.empty()) {
    const std::string path = ClientMdbPath(dir);
    // A false result means nothing was created: a regular file at the path is left as it is, and
    // any other entry there is an error.
    if (CreateDoorlockDatabase(path))
      return "Created " + path + " with its tables T_Room and T_IssueCardRecord.";
    if (!std::filesystem::is_regular_file(korvel::platform::PathOf(path)))
      throw std::runtime_error(path +
                               " exists but is not a file (a folder or another kind of "
                               "entry); move it away and run --init-db again.");
    return path + " already exists; left unchanged.";
  }
  // Masked before it goes into the returned line, which must carry no password.
  const std::string shown = MaskPasswords(connection, connection);
  const std::vector<std::string> created = CreateDoorlockTables(connection);
  if (created.empty()) return "The database " + shown + " has both tables; left unchanged.";
  std::string names;
  // Joins the names with " and ": when both tables are created this gives "T_Room and
  // T_IssueCardRecord".
  for (const std::string& table : created) names += (names.empty() ? "" : " and ") + table;
  return "Created " + names + " in the database " + shown + ".";
}
