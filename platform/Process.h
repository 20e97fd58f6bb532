// Facts and settings of the running process. /proc and rlimits on POSIX
// (posix/Process.cpp), GetModuleFileNameW on Windows (win32/Process.cpp). Call from the
// start-up thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvel::platform {

// The folder that holds the running program, UTF-8. Throws std::system_error when the
// system does not tell it.
std::string ProgramFolder();

// The program's arguments as UTF-8, the program's own name first: `argv` itself on POSIX.
// On Windows `argv` holds the arguments in the ANSI code page, which cannot hold every
// folder name: when `argv` is the command line the C runtime made, the wide command line
// read again; arguments a host made of its own are taken as they are.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Prepares the process to serve many connections and to outlive its console: the
// open-file limit raised as far as the system allows (every waiting connection holds a
// descriptor), and a reader of standard output that went away makes writes fail rather
// than end the process. Best effort.
void PrepareServerProcess();

// How many descriptors the process may hold open at once (its soft RLIMIT_NOFILE), or 0
// where the system sets no such limit on sockets (Windows).
std::size_t OpenFileLimit();

// For a program that shows windows: gives up a console the system made for this process
// alone (a console program started from Explorer gets a console window of its own), so
// no empty console stays beside the windows. A console shared with the program that
// started this one (a command prompt) is kept. Nothing on POSIX.
void LeaveOwnConsole();

}  // namespace korvel::platform
