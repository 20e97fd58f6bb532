/*
 * Builds the usage text and turns the arguments into a TCommandLine. Flags set booleans, --dir
 * takes the next argument, and anything else throws std::invalid_argument. The folder is then
 * defaulted, checked and made absolute.
 */
#include "host/app/CommandLine.h"

#include <filesystem>
#include <stdexcept>

#include "platform/Process.h"

namespace fs = std::filesystem;

std::string CommandLineUsage(const std::string& program) {
  return "Usage: " + program +
         " [--headless] [--dir DIR] [--init-db]\n"
         "  --headless  run without a window; the listener's start line, then\n"
         "              \"Listening on port N\", and its stop line go to standard output,\n"
         "              message boxes to standard error; SIGINT, SIGTERM or SIGHUP stops\n"
         "              the server; a port that cannot be taken ends it with status 1\n"
         "  --dir DIR   folder of Option.ini, Client.mdb and the daily logs\n"
         "              (default: the program's folder)\n"
         "  --init-db   create the record store's tables where they are absent, then\n"
         "              exit: Client.mdb in that folder (an existing file is left\n"
         "              alone), or the database of [DoorlockOption] DatabaseConnection\n";
}

TCommandLine ParseCommandLine(int argc, char** argv) {
  TCommandLine line;
  // Arguments are read in order, so a repeated --dir keeps the last one. --help does not stop the
  // scan, so a later unknown option still throws.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      line.headless = true;
    } else if (arg == "--init-db") {
      line.init_db = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--dir") {
      if (++i == argc) throw std::invalid_argument("--dir needs a folder");
      line.dir = argv[i];
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  // The program's folder is taken unchecked; only a folder given with --dir must exist.
  if (line.dir.empty()) {
    line.dir = korvel::platform::ProgramFolder();
  } else if (!fs::is_directory(line.dir)) {
    throw std::invalid_argument("--dir " + line.dir + " is not a folder");
  }
  line.dir = fs::absolute(line.dir).lexically_normal().string();
  // lexically_normal keeps a trailing separator, so "--dir logs/" run from /opt becomes /opt/logs/
  // and then /opt/logs. The root "/" has size 1 and is kept.
  if (line.dir.size() > 1 && line.dir.back() == '/') line.dir.pop_back();
  return line;
}
