/*
 * Opens a numbered COM device for reading and writing, sets its line format with flow control off,
 * and reads or writes with a deadline. Open wraps the handle in a SerialPort before configuring
 * it, so a failed configuration closes the handle through the destructor. OpenFailure opens a path
 * again to tell why Open failed. Write and Read set a total time-out from the time left before
 * every chunk of at most 4096 bytes.
 */
#include "platform/SerialPort.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/Wide.h"

namespace korvel::platform {
namespace {

// Any letter but 'e' or 'o', 'n' included, gives no parity.
BYTE Parity(char parity) {
  switch (parity) {
    case 'e':
      return EVENPARITY;
    case 'o':
      return ODDPARITY;
    default:
      return NOPARITY;
  }
}

bool Configure(HANDLE handle, const SerialSettings& settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!::GetCommState(handle, &dcb)) return false;
  dcb.BaudRate = settings.baud;
  dcb.ByteSize = static_cast<BYTE>(settings.data_bits);
  dcb.Parity = Parity(settings.parity);
  // Any stop_bits value but 2 gives one stop bit.
  dcb.StopBits = settings.stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  // Parity checking is on for every parity letter except 'n'.
  dcb.fParity = settings.parity != 'n';
  // No CTS, DSR or XON/XOFF flow control; DTR and RTS are held raised.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  return ::SetCommState(handle, &dcb) != 0;
}

// Rounds the time left up to whole milliseconds: 0.3 ms left gives 1, and a passed deadline gives
// 0, which Write and Read take as a time-out.
DWORD RemainingMs(SerialPort::Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - SerialPort::Clock::now());
  return left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
}

}  // namespace

struct SerialPort::Device {
  HANDLE handle;
};

// Number 12 gives \\.\COM12; this device-namespace form is what COM ports numbered 10 and above
// need.
std::string SerialPort::DevicePath(long number) { return "\\\\.\\COM" + std::to_string(number); }

std::unique_ptr<SerialPort> SerialPort::Open(const SerialSettings& settings) {
  // Share mode 0 opens the port exclusively, so a second open of the same port fails while this
  // one is held.
  const HANDLE handle = ::CreateFileA(settings.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<SerialPort> port(new SerialPort(std::make_unique<Device>(Device{handle})));
  if (!Configure(handle, settings)) return nullptr;
  return port;
}

// Empty when the path opens and answers GetCommState, so the failure lay elsewhere. Otherwise the
// system's error text, or "not a serial line" for a device that opens but is no serial line.
std::string SerialPort::OpenFailure(const std::string& path) {
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win32::ErrorText(::GetLastError());
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  const bool serial = ::GetCommState(handle, &dcb) != 0;
  ::CloseHandle(handle);
  return serial ? std::string() : "not a serial line";
}

SerialPort::SerialPort(std::unique_ptr<Device> device) : device_(std::move(device)) {}

SerialPort::~SerialPort() { ::CloseHandle(device_->handle); }

void SerialPort::DiscardInput() { ::PurgeComm(device_->handle, PURGE_RXCLEAR); }

SerialPort::Io SerialPort::Write(const uint8_t* bytes, size_t count, Clock::time_point deadline) {
  // A WriteFile that stops short at its time-out just loops, and the next RemainingMs check then
  // returns kTimeout.
  for (size_t sent = 0; sent < count;) {
    const DWORD left = RemainingMs(deadline);
    if (left == 0) return Io::kTimeout;
    // Zeroed fields leave the multiplier off, so one WriteFile waits at most `left` ms in all.
    COMMTIMEOUTS timeouts{};
    timeouts.WriteTotalTimeoutConstant = left;
    if (!::SetCommTimeouts(device_->handle, &timeouts)) return Io::kHungUp;
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - sent, 4096));
    if (!::WriteFile(device_->handle, bytes + sent, chunk, &written, nullptr)) {
      return Io::kHungUp;
    }
    sent += written;
  }
  return Io::kDone;
}

SerialPort::Io SerialPort::Read(uint8_t* buffer, size_t wanted, size_t& count,
                                Clock::time_point deadline) {
  // `count` keeps the bytes already received when Read returns kTimeout or kHungUp.
  count = 0;
  while (count < wanted) {
    const DWORD left = RemainingMs(deadline);
    if (left == 0) return Io::kTimeout;
    // Only the total time-out, which every driver keeps: ReadFile returns once all it was
    // asked for is there or once `left` has passed. ReadIntervalTimeout=MAXDWORD is to
    // return at the first byte, but Wine and some USB adapters' drivers wait out the whole
    // time-out for a buffer's worth, which is why the caller asks for just what it needs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadTotalTimeoutConstant = left;
    if (!::SetCommTimeouts(device_->handle, &timeouts)) return Io::kHungUp;
    DWORD received = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wanted - count, 4096));
    if (!::ReadFile(device_->handle, buffer + count, chunk, &received, nullptr)) {
      return Io::kHungUp;
    }
    count += received;
  }
  return Io::kDone;
}

}  // namespace korvel::platform
