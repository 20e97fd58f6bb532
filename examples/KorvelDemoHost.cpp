// KorvelDemoHost: the interface host in police or member-card mode with the sample back
// ends, for demonstrations and end-to-end tests.
//   KorvelDemoHost --mode 2|3 [--headless] [--dir DIR]
// Every option but --mode is the host's own (see CommandLine.h).
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "DemoMemberBackEnd.h"
#include "DemoPoliceBackEnd.h"
#include "app/CommandLine.h"
#include "app/InterfaceHost.h"
#include "common/CommandLineReader.h"
#include "platform/Process.h"
#ifdef _WIN32
#include "app/Win32Windows.h"
#else
#include "app/QtWindows.h"
#endif

namespace {

const char kUsage[] =
    "Usage: KorvelDemoHost --mode 2|3 [--headless] [--dir DIR]\n"
    "  --mode 2    police mode (port PolicePortNo, 8885 by default); the current guest\n"
    "              comes from the [DemoGuest] section of Option.ini\n"
    "  --mode 3    member-card mode (port MemberPortNo, 8883 by default); cards written\n"
    "              are kept in memory, a read gives the last one of its channel\n"
    "  --headless  run without a window until SIGINT or SIGTERM\n"
    "  --dir DIR   folder of Option.ini and the daily logs (default: the program's folder)\n";

const char kModeFault[] = "--mode must be 2 (police) or 3 (member card)";

}  // namespace

int main(int argc, char** argv) {
  // Take --mode out; the host reads the rest.
  const std::vector<std::string> arguments = korvel::platform::ProgramArguments(argc, argv);
  // Keeps only the program name, arguments[0], if there is one; every other word reaches the host
  // only through pass_on, so --mode and --help never reach it.
  std::vector<std::string> host_arguments(
      arguments.begin(), arguments.begin() + std::min<size_t>(arguments.size(), 1));
  const auto pass_on = [&host_arguments](const std::string& word) {
    host_arguments.push_back(word);
  };
  std::string mode;
  bool help = false;
  try {
    // --help stops reading at once, so later words are not checked; kModeFault is also the message
    // for --mode given without a value.
    korvel::ReadCommandLine(
        {.options = {{.names = {"--help", "-h"},
                      .set = [&help] { help = true; },
                      .ends_reading = true},
                     {.names = {"--mode"},
                      .take = [&mode](const std::string& value) { mode = value; },
                      .no_value = kModeFault}},
         .operand = pass_on,
         .other_option = pass_on},
        arguments);
  } catch (const korvel::CommandLineError& error) {
    std::cerr << "KorvelDemoHost: " << error.what() << "\n" << kUsage;
    // Exit code 2 marks a command-line error, as for a bad mode below.
    return 2;
  }
  if (help) {
    std::cout << kUsage;
    return 0;
  }
  // A C-style argument vector whose pointers point into host_arguments, which lives until main
  // returns, so the pointers stay valid through RunInterfaceHost.
  std::vector<char*> host_args;
  for (std::string& word : host_arguments) host_args.push_back(word.data());
  int host_argc = static_cast<int>(host_args.size());
  // host_argc is counted before the terminating null is added, since argc does not count it.
  host_args.push_back(nullptr);
  char** host_argv = host_args.data();

  TInterfaceHostSetup setup;
#ifdef _WIN32
  setup.make_windows = MakeWin32Windows;
#else
  setup.make_windows = MakeQtWindows;
#endif
  // When --mode is absent, mode stays empty and falls to the error below, as does any value other
  // than 2 or 3.
  if (mode == "2") {
    setup.mode = TInterfaceMode::Police;
    // The back end is made later, inside RunInterfaceHost; it parses the host's arguments again to
    // find --dir, so Option.ini is read from that folder.
    setup.make_police_back_end = [host_argc, host_argv] {
      return std::make_unique<TDemoPolice>(
          ParseCommandLine(std::vector<std::string>(host_argv, host_argv + host_argc)).dir +
          "/Option.ini");
    };
  } else if (mode == "3") {
    setup.mode = TInterfaceMode::Member;
    setup.make_member_back_end = [] { return std::make_unique<TDemoMember>(); };
  } else {
    std::cerr << "KorvelDemoHost: " << kModeFault << "\n" << kUsage;
    return 2;
  }
  return RunInterfaceHost(host_argc, host_argv, setup);
}
