/*
 * Opens a pseudo-terminal, keeps its slave open in raw mode, and makes the master non-blocking for
 * the serving loop. It then publishes the slave's path by renaming a fresh symlink onto the link
 * path. The destructor removes that link only while it still names this slave. Send writes replies
 * to the master either at once or paced byte by byte.
 */
#include "tools/encoder-sim/SimPty.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// errno is read when the error is built, so it must be built before any later call that could
// change it, as at the link failure below.
std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

SimPty::SimPty(std::string link) : link_(std::move(link)) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw SystemError("posix_openpt");
  char name[128];
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
      ::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    throw SystemError("pseudo-terminal");
  }
  slave_path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
    ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    throw SystemError(slave_path_);
  }
  ::cfmakeraw(&tio);
  ::tcsetattr(slave_, TCSANOW, &tio);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

  // The link appears in one step, only now that requests can be served.
  struct stat st {};
  // lstat looks at the link itself, so an old or dangling symlink may be replaced while a regular
  // file or directory stops the start.
  if (::lstat(link_.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    ::close(master_);
    ::close(slave_);
    throw std::runtime_error(link_ + " exists and is not a symlink");
  }
  // symlink fails on an existing name, so a leftover temporary is removed first. The rename then
  // swaps the new link in without a moment with no link.
  const std::string temporary = link_ + ".tmp" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(slave_path_.c_str(), temporary.c_str()) != 0 ||
      ::rename(temporary.c_str(), link_.c_str()) != 0) {
    const std::runtime_error error = SystemError(link_);
    ::unlink(temporary.c_str());
    ::close(master_);
    ::close(slave_);
    throw error;
  }
}

SimPty::~SimPty() {
  char target[256];
  const ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
  // readlink does not terminate its text, so only `n` bytes are compared. A link since repointed
  // by another simulator is left alone.
  if (n > 0 && std::string(target, static_cast<size_t>(n)) == slave_path_) {
    ::unlink(link_.c_str());
  }
  ::close(slave_);
  ::close(master_);
}

void SimPty::Send(const std::vector<uint8_t>& bytes, unsigned baud) const {
  if (baud == 0) {
    const ssize_t sent = ::write(master_, bytes.data(), bytes.size());
    (void)sent;  // what the terminal did not take is dropped
    return;
  }
  // 8N1 costs 10 bits a byte: at 9600 baud each byte takes 10'000'000 / 9600 = 1041 µs.
  const auto byte_time = std::chrono::microseconds(10'000'000 / baud);
  auto due = std::chrono::steady_clock::now();
  for (uint8_t byte : bytes) {
    // Deadlines advance from one starting point, so a late wake-up shortens the next wait instead
    // of adding up.
    due += byte_time;
    std::this_thread::sleep_until(due);
    // The first byte the terminal does not take ends the send; the rest are dropped.
    if (::write(master_, &byte, 1) != 1) return;
  }
}
