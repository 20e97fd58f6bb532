#include "app/CommandLine.h"

#include <filesystem>
#include <stdexcept>

#include "platform/Process.h"
#include "platform/Utf8Path.h"

namespace fs = std::filesystem;

std::string CommandLineUsage(const std::string& program) {
  return "Usage: " + program +
         " [--headless | --service] [--dir DIR] [--init-db | --status | --backup FILE |\n"
         "       --copy-records-to CONNECTION [--into-existing]] [--version]\n"
         "  --headless  run without a window; the listener's start line, then\n"
         "              \"Listening on port N\", and its stop line go to standard output,\n"
         "              message boxes to standard error; SIGINT, SIGTERM or SIGHUP stops\n"
         "              the server; a port that cannot be taken ends it with status 1\n"
         "  --service   (Windows) run headless as the service KorvelDoorlock that the\n"
         "              setup registers: its lines and message boxes go to the daily\n"
         "              log, the service manager's stop and shut-down stop it, and a\n"
         "              failed start is the service's exit code\n"
         "  --dir DIR   folder of Option.ini, Client.mdb and the daily logs\n"
         "              (default: the program's folder)\n"
         "  --init-db   create the record store's tables where they are absent, then\n"
         "              exit: Client.mdb in that folder (an existing file is left\n"
         "              alone), or the database of [DoorlockOption] DatabaseConnection\n"
         "  --status    ask the server serving DIR how it stands ([SysOption] StatusPort)\n"
         "              and print it; exit status 0 all well, 1 serving but the encoder\n"
         "              or the database failing, 2 not running\n"
         "  --backup FILE  copy DIR/Client.mdb into FILE, safe while the server runs:\n"
         "              every card it has answered is in the copy\n"
         "  --copy-records-to CONNECTION  copy T_Room and T_IssueCardRecord of the\n"
         "              folder's SQLite Client.mdb into the ODBC database CONNECTION;\n"
         "              refused when its tables hold rows, unless --into-existing is given\n"
         "  --version   print the program's version\n";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  const size_t count = arguments.size();
  for (size_t i = 1; i < count; ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--headless") {
      line.headless = true;
    } else if (arg == "--service") {
      line.headless = true;
      line.service = true;
    } else if (arg == "--init-db") {
      line.init_db = true;
    } else if (arg == "--status") {
      line.status = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--dir") {
      if (++i == count) throw std::invalid_argument("--dir needs a folder");
      line.dir = arguments[i];
    } else if (arg == "--backup") {
      if (++i == count || arguments[i].empty())
        throw std::invalid_argument("--backup needs a file");
      line.backup_file = arguments[i];
    } else if (arg == "--copy-records-to") {
      if (++i == count || arguments[i].empty())
        throw std::invalid_argument("--copy-records-to needs a connection string");
      line.copy_records_to = arguments[i];
    } else if (arg == "--into-existing") {
      line.into_existing = true;
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  const int actions = int{line.init_db} + int{line.status} + int{!line.backup_file.empty()} +
                      int{!line.copy_records_to.empty()};
  if (actions > 1)
    throw std::invalid_argument("--init-db, --status, --backup and --copy-records-to go alone");
  if (line.into_existing && line.copy_records_to.empty())
    throw std::invalid_argument("--into-existing goes with --copy-records-to");
  if (line.dir.empty()) {
    line.dir = korvel::platform::ProgramFolder();
  } else if (!fs::is_directory(korvel::platform::PathOf(line.dir))) {
    throw std::invalid_argument("--dir " + line.dir + " is not a folder");
  }
  line.dir =
      korvel::platform::Utf8Of(fs::absolute(korvel::platform::PathOf(line.dir)).lexically_normal());
  if (line.dir.size() > 1 && line.dir.back() == '/') line.dir.pop_back();
  return line;
}
