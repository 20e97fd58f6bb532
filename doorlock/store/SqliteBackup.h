// A copy of the record store's SQLite file taken with SQLite's online backup, safe while
// the server writes it: the copy holds every transaction committed when the copy began,
// those still in the write-ahead log (Client.mdb-wal) included, which a plain file copy
// of Client.mdb alone misses.
#pragma once

#include <cstddef>
#include <string>

struct TBackupResult {
  size_t rooms = 0;         // rows of T_Room in the copy
  size_t card_records = 0;  // rows of T_IssueCardRecord in the copy
};

// Copies the database at `source` (UTF-8 path, opened read-only, never created) into
// `target`. The copy is made beside `target` and takes its name only once complete and
// flushed, replacing a file there; a failure leaves `target` as it was. Waits up to a few
// seconds for a writer that holds the file. Throws std::runtime_error naming the file and
// the cause: `source` missing or no SQLite database, `target` the same file, a folder
// that cannot be written, a full disk.
TBackupResult BackUpSqliteDatabase(const std::string& source, const std::string& target);
