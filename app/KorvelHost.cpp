// KorvelHost: the interface host in police or member-card mode with a back end of the
// hotel's own, a library with the C interface of backend/korvel_backend.h.
//   KorvelHost --mode 2|3 --back-end FILE [--headless] [--dir DIR]
// Without --mode and --back-end, [SysOption] InterfaceMode= and BackEnd= of DIR/Option.ini
// name them, so an installation needs no command line; the command line wins. A relative
// FILE on the command line is taken from the current folder, one in Option.ini from DIR.
// Every other option is the host's own (app/CommandLine.h). A library that cannot be
// loaded, lacks a function or speaks another version stops the start-up with one line in
// the daily log and on standard error (and an error box when windowed): exit code 1.
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/InterfaceHost.h"
#include "common/CommandLineReader.h"
#include "common/IniFile.h"
#include "member/LibraryMemberUnit.h"
#include "platform/Process.h"
#include "platform/Utf8Path.h"
#include "police/LibraryPoliceUnit.h"
#ifdef KORVEL_WIN32_WINDOWS
#include "app/Win32Windows.h"
#else
#include "app/QtWindows.h"
#endif

namespace {

const char kUsage[] =
    "Usage: KorvelHost --mode 2|3 --back-end FILE [--headless] [--dir DIR]\n"
    "  --mode 2          police mode (port PolicePortNo, 8885 by default)\n"
    "  --mode 3          member-card mode (port MemberPortNo, 8883 by default)\n"
    "  --back-end FILE   the back-end library (korvel_backend.h); relative to the\n"
    "                    current folder\n"
    "  Without them, [SysOption] InterfaceMode= and BackEnd= of Option.ini name the mode\n"
    "  and the library, BackEnd relative to DIR.\n";

struct THostOptions {
  std::string mode;
  std::string back_end;
  std::vector<std::string> host_arguments;  // the program's name first
  bool help = false;                        // --help or -h among them
  bool version = false;                     // --version among them
};

// Takes --mode and --back-end out of `arguments` and notes --help and --version, which the
// host reads too. Throws std::invalid_argument when --mode or --back-end has no value.
THostOptions TakeHostOptions(const std::vector<std::string>& arguments) {
  THostOptions options;
  if (!arguments.empty()) options.host_arguments.push_back(arguments.front());
  const auto pass_on = [&options](const std::string& word) {
    options.host_arguments.push_back(word);
  };
  const auto noted = [&pass_on](bool& asked, const std::string& word) {
    return [&pass_on, &asked, word] {
      asked = true;
      pass_on(word);
    };
  };
  korvel::ReadCommandLine(
      {.options = {{.names = {"--mode"},
                    .take = [&options](const std::string& value) { options.mode = value; }},
                   {.names = {"--back-end"},
                    .take = [&options](const std::string& value) { options.back_end = value; }},
                   {.names = {"--help"}, .set = noted(options.help, "--help")},
                   {.names = {"-h"}, .set = noted(options.help, "-h")},
                   {.names = {"--version"}, .set = noted(options.version, "--version")}},
       .operand = pass_on,
       .other_option = pass_on},
      arguments);
  return options;
}

// The folder of Option.ini, or nullopt when the host's command line is faulty (the host
// then says so itself).
std::optional<std::string> DataFolder(const std::vector<std::string>& host_arguments) {
  try {
    return ParseCommandLine(host_arguments).dir;
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
}

std::string Absolute(const std::string& path, const std::filesystem::path& base) {
  const std::filesystem::path given = korvel::platform::PathOf(path);
  return korvel::platform::Utf8Of((given.is_absolute() ? given : base / given).lexically_normal());
}

// The library's path: the command line's, else Option.ini's. Throws std::runtime_error when
// neither names one.
std::string BackEndPath(const std::string& command_line, const std::string& dir) {
  if (!command_line.empty()) return Absolute(command_line, std::filesystem::current_path());
  const std::string named =
      korvel::IniFile(dir + "/Option.ini").ReadString("SysOption", "BackEnd", "");
  if (named.empty())
    throw std::runtime_error(
        "No back end is named: give --back-end FILE, or BackEnd= in [SysOption] of " + dir +
        "/Option.ini.");
  return Absolute(named, korvel::platform::PathOf(dir));
}

}  // namespace

int main(int argc, char** argv) {
  THostOptions options;
  try {
    options = TakeHostOptions(korvel::platform::ProgramArguments(argc, argv));
  } catch (const std::invalid_argument& error) {
    std::cerr << "KorvelHost: " << error.what() << "\n" << kUsage;
    return 2;
  }
  std::vector<char*> host_argv;
  for (std::string& arg : options.host_arguments) host_argv.push_back(arg.data());
  int host_argc = static_cast<int>(host_argv.size());
  host_argv.push_back(nullptr);

  TInterfaceHostSetup setup;
#ifdef KORVEL_WIN32_WINDOWS
  setup.make_windows = MakeWin32Windows;
#else
  setup.make_windows = MakeQtWindows;
#endif
  // The host reads the rest of the command line: it prints its own options after ours for
  // --help, and says what is wrong with a faulty one.
  if (options.help) std::cout << kUsage;
  const std::optional<std::string> dir = DataFolder(options.host_arguments);
  if (dir && !options.help && !options.version) {
    if (options.mode.empty())
      options.mode =
          korvel::IniFile(*dir + "/Option.ini").ReadString("SysOption", "InterfaceMode", "");
    if (options.mode == "2") {
      setup.mode = TInterfaceMode::Police;
      setup.make_police_back_end = [&] {
        return LoadPoliceBackEnd(BackEndPath(options.back_end, *dir));
      };
    } else if (options.mode == "3") {
      setup.mode = TInterfaceMode::Member;
      setup.make_member_back_end = [&] {
        return LoadMemberBackEnd(BackEndPath(options.back_end, *dir));
      };
    } else {
      std::cerr << "KorvelHost: the mode must be 2 (police) or 3 (member card): give --mode, or "
                   "InterfaceMode= in [SysOption] of "
                << *dir << "/Option.ini\n"
                << kUsage;
      return 2;
    }
  }
  return RunInterfaceHost(host_argc, host_argv.data(), setup);
}
