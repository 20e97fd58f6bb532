// Test support: how an end-to-end test runs the server program and points it at an
// encoder. A target defines KORVEL_DOORLOCK_PROGRAM; it runs the Linux build directly, or,
// where WINE_LOADER is defined too, the Windows edition under that Wine loader in the
// prefix that $WINEPREFIX names. Header-only.
//
// Under Wine the program sees Windows paths (Z:\...), ends its lines with CR LF, stops on
// SIGINT (Wine hands it on as a console Ctrl+C event; SIGTERM ends the process outright),
// and opens COMn through the symbolic link $WINEPREFIX/dosdevices/comn.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace korvel_test {

#ifdef WINE_LOADER
inline constexpr bool kUnderWine = true;
#else
inline constexpr bool kUnderWine = false;
#endif

inline constexpr int kServerStopSignal = kUnderWine ? SIGINT : SIGTERM;

// Why the server program cannot run here, or "" when it can.
inline std::string ServerProgramMissing() {
  if (kUnderWine && !std::getenv("WINEPREFIX")) return "WINEPREFIX is not set";
  return "";
}

// `path`, a path on this machine, as the server program names it.
inline std::string ServerPath(const std::string& path) {
  if (!kUnderWine) return path;
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

// `text` written by the server program with its line ends made "\n".
inline std::string ServerText(std::string text) {
  if (!kUnderWine) return text;
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) lines += text[i];
  return lines;
}

// Starts `program`, by default the server program, with `args`; the encoder libraries find
// COMn in `serial_dir`.
inline std::unique_ptr<ChildProcess> StartServerProgram(
    const std::vector<std::string>& args, const std::string& serial_dir,
    const std::string& program = KORVEL_DOORLOCK_PROGRAM) {
#ifdef WINE_LOADER
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  return std::make_unique<ChildProcess>(WINE_LOADER, words, serial_dir);
#else
  return std::make_unique<ChildProcess>(program, args, serial_dir);
#endif
}

// The serial port through which the server program reaches the encoder whose simulator
// links `link` (a path in the test's folder) to its pseudo-terminal. On Linux that is
// COM1 of the folder that KORVEL_SERIAL_DIR names, so `link` must be <folder>/COM1. Under
// Wine, where every test shares the prefix, the port is the first free comn from com10
// on, claimed by making its link and given back when this object goes.
class ServerEncoderPort {
 public:
  explicit ServerEncoderPort(const std::string& link) {
    if (!kUnderWine) return;
    const std::string devices = std::string(std::getenv("WINEPREFIX")) + "/dosdevices/com";
    for (int number = 10; number < 256; ++number) {
      if (::symlink(link.c_str(), (devices + std::to_string(number)).c_str()) == 0) {
        claimed_ = devices + std::to_string(number);
        name_ = "COM" + std::to_string(number);
        return;
      }
    }
    throw std::runtime_error("no free COM port in " + devices);
  }
  ~ServerEncoderPort() {
    if (!claimed_.empty()) ::unlink(claimed_.c_str());
  }
  ServerEncoderPort(const ServerEncoderPort&) = delete;
  ServerEncoderPort& operator=(const ServerEncoderPort&) = delete;

  // The port name for Option.ini.
  const std::string& Name() const { return name_; }

 private:
  std::string name_ = "COM1";
  std::string claimed_;
};

}  // namespace korvel_test
