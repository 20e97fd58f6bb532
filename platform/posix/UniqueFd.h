// Sole owner of one file descriptor: closes it when it goes out of scope. Header-only, so
// small programs can use it without linking the platform library; POSIX programs only.
#pragma once

#include <unistd.h>

#include <utility>

namespace korvel {

class UniqueFd {
 public:
  // Takes over `fd`; a negative value owns nothing.
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace korvel
