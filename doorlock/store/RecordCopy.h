// The move of a hotel's records from its Client.mdb file into another database (one that
// several desks share): every T_Room and T_IssueCardRecord row of the SQLite file read
// and written into the database an ODBC connection string names, its tables made first
// where they are absent (CreateDoorlockTables). Run while no server writes the target.
#pragma once

#include <cstddef>
#include <string>

struct TRecordCopyResult {
  size_t rooms = 0;         // T_Room rows written or brought forward
  size_t card_records = 0;  // T_IssueCardRecord rows added
};

// Copies the rows of the SQLite file at `source` into `connection`. A target whose tables
// hold rows already is refused unless `into_existing`: then a room there keeps the later
// of its two starts, and every card record is added (a second copy adds them twice).
// Throws std::runtime_error (no password in its message) when the file cannot be read,
// the target cannot be reached or refuses a row, or holds rows without `into_existing`;
// the rows written before a failure stay, and the message says how many.
TRecordCopyResult CopyRecords(const std::string& source, const std::string& connection,
                              bool into_existing);
