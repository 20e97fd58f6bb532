/*
 * Drives a serial line through a non-blocking descriptor. Open sets raw termios mode with the
 * requested data bits, parity, stop bits and speed, and takes an exclusive flock. Read and Write
 * loop over the descriptor and wait in poll only when it reports EAGAIN, until the count is done,
 * the deadline passes or the line fails. Each outcome is an Io value: kDone, kTimeout or kHungUp.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace korvel::platform {
namespace {

// A rate not listed here, 9600 included, gives B9600.
speed_t Speed(unsigned baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

bool Configure(int fd, const SerialSettings& settings) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // data_bits must be 5 to 8 to index this table.
  tio.c_cflag |= kSizes[settings.data_bits - 5];
  if (settings.parity != 'n') tio.c_cflag |= PARENB;
  if (settings.parity == 'o') tio.c_cflag |= PARODD;
  if (settings.stop_bits == 2) tio.c_cflag |= CSTOPB;
  // With the descriptor non-blocking, a read then gives EAGAIN for "nothing yet" and 0
  // or EIO only when the other end hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, Speed(settings.baud));
  ::cfsetospeed(&tio, Speed(settings.baud));
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Rounds up, so 0.3 ms left gives a 1 ms poll rather than 0; a deadline already past gives 0, and
// poll then only checks.
int RemainingMs(SerialPort::Clock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - SerialPort::Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

struct SerialPort::Device {
  int fd;
};

std::string SerialPort::DevicePath(long number) {
  // With the variable set to "/tmp/k", number 3 gives "/tmp/k/COM3"; otherwise it gives
  // "/dev/ttyS2", one below the COM number.
  const char* dir = std::getenv("KORVEL_SERIAL_DIR");
  return dir && *dir ? std::string(dir) + "/COM" + std::to_string(number)
                     : "/dev/ttyS" + std::to_string(number - 1);
}

std::unique_ptr<SerialPort> SerialPort::Open(const SerialSettings& settings) {
  // Non-blocking, so neither a missing carrier at open nor a stuck line can hang a call.
  const int fd = ::open(settings.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Owned by the port before the lock and setup, so returning nullptr on their failure closes the
  // descriptor.
  std::unique_ptr<SerialPort> port(new SerialPort(std::make_unique<Device>(Device{fd})));
  // An advisory lock, not TIOCEXCL, which does not hold against root; it goes with the
  // descriptor, also when the process ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !Configure(fd, settings)) return nullptr;
  return port;
}

// An empty result means no problem was found. Its flock is on a separate open file description, so
// a port held open in this same process also shows as "already open".
std::string SerialPort::OpenFailure(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::system_category().message(errno);
  std::string failure;
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0)
    failure = "not a serial line";
  else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    failure = "already open";
  ::close(fd);
  return failure;
}

SerialPort::SerialPort(std::unique_ptr<Device> device) : device_(std::move(device)) {}

SerialPort::~SerialPort() { ::close(device_->fd); }

void SerialPort::DiscardInput() { ::tcflush(device_->fd, TCIFLUSH); }

SerialPort::Io SerialPort::Write(const uint8_t* bytes, size_t count, Clock::time_point deadline) {
  for (size_t sent = 0; sent < count;) {
    const ssize_t n = ::write(device_->fd, bytes + sent, count - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN, or a write that returned 0, goes on to wait in poll.
    if (n < 0 && errno != EAGAIN) return Io::kHungUp;
    pollfd out{device_->fd, POLLOUT, 0};
    // When poll reports the line ready, the loop writes again.
    const int ready = ::poll(&out, 1, RemainingMs(deadline));
    if (ready == 0) return Io::kTimeout;
    if (ready < 0 && errno != EINTR) return Io::kHungUp;
  }
  return Io::kDone;
}

SerialPort::Io SerialPort::Read(uint8_t* buffer, size_t wanted, size_t& count,
                                Clock::time_point deadline) {
  count = 0;
  while (count < wanted) {
    const ssize_t n = ::read(device_->fd, buffer + count, wanted - count);
    if (n > 0) {
      count += static_cast<size_t>(n);
      continue;
    }
    // Here n is 0, which means the other end hung up, or n is -1 with an error other than EAGAIN
    // or EINTR.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) return Io::kHungUp;
    pollfd in{device_->fd, POLLIN, 0};
    const int ready = ::poll(&in, 1, RemainingMs(deadline));
    if (ready == 0) return Io::kTimeout;
    if (ready < 0 && errno != EINTR) return Io::kHungUp;
  }
  return Io::kDone;
}

}  // namespace korvel::platform
