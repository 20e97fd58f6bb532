// Which database the record store speaks to, from the [DoorlockOption] key
// DatabaseConnection: an ODBC connection string when it is set (one database for several
// desks); otherwise Client.mdb in the program's folder: a SQLite file, or the hotel's
// Access file, which Windows opens in place through the Access driver it ships and which
// this edition elsewhere names as a file it cannot open.
#pragma once

#include <memory>
#include <string>

#include "doorlock/store/DatabaseSide.h"

// The side for `connection`, or for "<dir>/Client.mdb" when it is empty. An Access file
// that no driver here can open is said on standard error as well; its side then fails
// each operation with that message.
std::unique_ptr<TDatabaseSide> DatabaseSideFor(const std::string& dir,
                                               const std::string& connection);

// --init-db: creates what the configured database lacks (the SQLite file with both
// tables; the tables in an ODBC database) and never touches an existing file. Gives a
// line saying what it did. Throws std::runtime_error (no password in its message).
std::string InitDoorlockDatabase(const std::string& dir, const std::string& connection);
