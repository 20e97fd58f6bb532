// The command line of an interface host program:
//   [--headless | --service] [--dir DIR] [--init-db] [--status] [--backup FILE]
//   [--copy-records-to CONNECTION [--into-existing]] [--version] [--help]
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
  bool headless = false;  // no window: lines on standard output, message boxes on stderr
  bool service = false;   // headless, as the Windows service: lines and boxes to the daily log
  bool init_db = false;   // create DIR/Client.mdb when absent, then exit
  bool status = false;    // ask the server serving DIR how it stands, then exit
  bool version = false;
  bool help = false;
  std::string backup_file;      // --backup: copy the record store's file there, then exit
  std::string copy_records_to;  // --copy-records-to: copy both tables there, then exit
  bool into_existing = false;   // --into-existing: the copy may join rows already there
  std::string dir;              // holds Option.ini, Client.mdb and the daily logs; absolute
};

// The usage text, ending in a line break.
std::string CommandLineUsage(const std::string& program);

// Reads the options from the program's arguments (UTF-8, the program's name first, as
// korvel::platform::ProgramArguments gives them); DIR defaults to the executable's folder.
// Throws std::invalid_argument naming the fault for an unknown option, a missing value,
// two actions at once (--init-db, --status, --backup, --copy-records-to) or a DIR that is
// not a folder.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
