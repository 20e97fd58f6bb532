/*
 * Turns the program's arguments into a TCommandLine and holds the usage text. HostSyntax binds
 * each option name to a setter or value taker that writes into the caller's TCommandLine, and
 * korvel::ReadCommandLine drives that table over the arguments. ParseCommandLine then checks the
 * combinations the table cannot express and resolves the data folder into an absolute, normalized
 * path. The syntax's lambdas hold references into `line`, so the syntax must not be used after
 * that object is gone.
 */
#include "app/CommandLine.h"

#include <filesystem>
#include <stdexcept>

#include "common/CommandLineReader.h"
#include "platform/Process.h"
#include "platform/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// The host's options, read into `line`.
korvel::CommandSyntax HostSyntax(TCommandLine& line) {
  // Each call makes a setter bound by reference to the given bool, so the TCommandLine must
  // outlive the returned syntax.
  const auto flag = [](bool& value) { return [&value] { value = true; }; };
  // --backup and --copy-records-to refuse an empty value as they refuse a missing one.
  const auto text = [](std::string& value, const std::string& fault) {
    // `fault` is captured by value because the outer lambda's parameter is gone once `text`
    // returns, while `value` stays a reference into the caller's line.
    return [&value, fault](const std::string& given) {
      if (given.empty()) throw korvel::CommandLineError(fault);
      value = given;
    };
  };
  // A missing value gets the option's no_value message. --dir, unlike --backup, accepts an empty
  // value, which ParseCommandLine then treats as not given, falling back to the program's folder.
  // --service also sets headless.
  return {.options = {
              {.names = {"--headless"}, .set = flag(line.headless)},
              {.names = {"--service"}, .set = [&line] { line.headless = line.service = true; }},
              {.names = {"--dir"},
               .take = [&line](const std::string& value) { line.dir = value; },
               .no_value = "--dir needs a folder"},
              {.names = {"--init-db"}, .set = flag(line.init_db)},
              {.names = {"--status"}, .set = flag(line.status)},
              {.names = {"--backup"},
               .take = text(line.backup_file, "--backup needs a file"),
               .no_value = "--backup needs a file"},
              {.names = {"--copy-records-to"},
               .take = text(line.copy_records_to, "--copy-records-to needs a connection string"),
               .no_value = "--copy-records-to needs a connection string"},
              {.names = {"--into-existing"}, .set = flag(line.into_existing)},
              {.names = {"--version"}, .set = flag(line.version)},
              {.names = {"--help", "-h"}, .set = flag(line.help)},
          }};
}

}  // namespace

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
  korvel::ReadCommandLine(HostSyntax(line), arguments);
  // Each bool counts as 0 or 1, so "--status --backup x" gives 2 and is refused. --version and
  // --help are not counted and may join any action.
  const int actions = int{line.init_db} + int{line.status} + int{!line.backup_file.empty()} +
                      int{!line.copy_records_to.empty()};
  if (actions > 1)
    throw std::invalid_argument("--init-db, --status, --backup and --copy-records-to go alone");
  // Without --copy-records-to, --into-existing would have nothing to change.
  if (line.into_existing && line.copy_records_to.empty())
    throw std::invalid_argument("--into-existing goes with --copy-records-to");
  // An empty folder, whether not given or given as "", takes the program's folder with no
  // is_directory check.
  if (line.dir.empty()) {
    line.dir = korvel::platform::ProgramFolder();
  } else if (!fs::is_directory(korvel::platform::PathOf(line.dir))) {
    throw std::invalid_argument("--dir " + line.dir + " is not a folder");
  }
  // A relative folder is taken from the current directory. lexically_normal drops "." and ".."
  // purely as text, so symbolic links are left unresolved.
  line.dir =
      korvel::platform::Utf8Of(fs::absolute(korvel::platform::PathOf(line.dir)).lexically_normal());
  // Normalizing "/srv/data/." yields "/srv/data/", and the trailing slash is cut so that dir +
  // "/Option.ini" has a single separator. The size check keeps a root "/" intact.
  if (line.dir.size() > 1 && line.dir.back() == '/') line.dir.pop_back();
  return line;
}
