// A serial line: open and configure the device, discard what came in, write and read raw
// bytes within a deadline. termios on POSIX (posix/SerialPort.cpp), the Win32
// communications API on Windows (win32/SerialPort.cpp). Owns its device. Not thread-safe:
// its user serialises the calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvel::platform {

// The device and its line parameters.
struct SerialSettings {
  std::string path;
  unsigned baud = 9600;
  char parity = 'n';  // 'n', 'e' or 'o'
  int data_bits = 8;
  int stop_bits = 1;
};

class SerialPort {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Io { kDone, kTimeout, kHungUp };

  // The device of port COM<number>: /dev/ttyS<number-1> or $KORVEL_SERIAL_DIR/COM<number>
  // on POSIX, \\.\COM<number> on Windows.
  static std::string DevicePath(long number);

  // Opens the device raw, with the settings' speed and framing and no flow control, for
  // this object alone: as a COM port on Windows, a line is open once at a time (on POSIX
  // among those who open it through this class). Null when it cannot be opened, is not a
  // serial line, or is open already.
  static std::unique_ptr<SerialPort> Open(const SerialSettings& settings);

  // Why the device at `path` cannot be opened as a serial line, in the system's words
  // ("No such file or directory", "Access is denied"), or "not a serial line" or
  // "already open"; empty when it opens. Opens the device and closes it again at once:
  // for a message that explains a failed open, never before an open of one's own.
  static std::string OpenFailure(const std::string& path);

  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Drops every byte received and not yet read.
  void DiscardInput();

  // Writes all `count` bytes. kTimeout when the line did not take them by `deadline`,
  // kHungUp when the device failed.
  Io Write(const uint8_t* bytes, size_t count, Clock::time_point deadline);

  // Reads until `wanted` bytes have come or `deadline` passes, and returns the moment the
  // last of them is there: kDone with `count` == `wanted`, kTimeout with the `count` bytes
  // that came by then, or kHungUp when the other end hung up.
  Io Read(uint8_t* buffer, size_t wanted, size_t& count, Clock::time_point deadline);

 private:
  struct Device;
  explicit SerialPort(std::unique_ptr<Device> device);

  std::unique_ptr<Device> device_;
};

}  // namespace korvel::platform
