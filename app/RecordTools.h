// The record store's administration from the command line, run while the server may be
// serving the same folder: --backup and --copy-records-to. Each reads the folder's
// Option.ini, prints one line saying what it did on standard output, or the reason on
// standard error, and gives the exit code: 0 done, 1 failed.
#pragma once

#include <string>

// Copies the folder's Client.mdb into `file` with SQLite's online backup
// (doorlock/store/SqliteBackup.h). Refused when the records live in another database
// ([DoorlockOption] DatabaseConnection) or in an Access file.
int BackUpRecords(const std::string& dir, const std::string& file);

// Copies T_Room and T_IssueCardRecord of the folder's Client.mdb into the database that
// `connection` names (doorlock/store/RecordCopy.h).
int CopyRecordsTo(const std::string& dir, const std::string& connection, bool into_existing);
