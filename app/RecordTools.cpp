/*
 * Runs the backup and copy-records commands. Each first has SqliteStoreOf confirm that the folder
 * keeps its records in a SQLite Client.mdb, then hands that path to the store's backup or copy
 * routine. Any exception becomes one line on standard error and exit code 1.
 */
#include "app/RecordTools.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "doorlock/store/RecordCopy.h"
#include "doorlock/store/SecretMask.h"
#include "doorlock/store/SqliteBackup.h"
#include "doorlock/store/SqliteSide.h"
#include "host/SysOptionUnit.h"
#include "platform/Utf8Path.h"

namespace {

// The folder's SQLite Client.mdb; throws when the records are kept elsewhere.
std::string SqliteStoreOf(const std::string& dir, const std::string& what) {
  // The folder's own Option.ini is read, not the options of a running server, so the command works
  // on whatever folder it is given.
  TSysOption options(dir + "/Option.ini");
  options.Load();
  if (!options.DatabaseConnection.empty())
    throw std::runtime_error(
        "The records are kept in the database [DoorlockOption] "
        "DatabaseConnection names, not in a file here: " +
        what + " that database with its own tools.");
  const std::string path = dir + "/Client.mdb";
  if (!std::filesystem::exists(korvel::platform::PathOf(path)))
    throw std::runtime_error(path + " does not exist.");
  // The refusals come in this order (a database connection, then a missing file, then an Access
  // file), so the message names the first reason that applies.
  if (IsAccessFile(path))
    throw std::runtime_error(path + " is an Access file: " + what +
                             " it with Access, or copy the file while the server is stopped.");
  return path;
}

std::string Counts(size_t rooms, size_t card_records) {
  return std::to_string(rooms) + " rooms, " + std::to_string(card_records) + " card records";
}

}  // namespace

int BackUpRecords(const std::string& dir, const std::string& file) {
  try {
    const std::string source = SqliteStoreOf(dir, "back up");
    // The target is made absolute and normalized so the printed line names the real file:
    // "./b/../x.db" run from /srv becomes /srv/x.db.
    const std::string target = korvel::platform::Utf8Of(
        std::filesystem::absolute(korvel::platform::PathOf(file)).lexically_normal());
    const TBackupResult copied = BackUpSqliteDatabase(source, target);
    std::cout << "Backed up " << source << " into " << target << ": "
              << Counts(copied.rooms, copied.card_records) << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "No backup was made: " << error.what() << "\n";
    return 1;
  }
}

int CopyRecordsTo(const std::string& dir, const std::string& connection, bool into_existing) {
  try {
    const std::string source = SqliteStoreOf(dir, "copy the records out of");
    const TRecordCopyResult copied = CopyRecords(source, connection, into_existing);
    std::cout << "Copied " << Counts(copied.rooms, copied.card_records) << " from " << source
              << " into " << MaskPasswords(connection, connection) << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "The copy failed: " << error.what() << "\n";
    return 1;
  }
}
