#include "platform/ServiceManager.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/posix/UniqueFd.h"

namespace korvel::platform {
namespace {

void Notify(std::string_view state) {
  const char* name = std::getenv("NOTIFY_SOCKET");
  if (!name || (name[0] != '/' && name[0] != '@')) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t length = std::strlen(name);
  if (length >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, name, length);
  // An abstract name is the bytes after a leading zero byte, without a terminator.
  if (name[0] == '@') address.sun_path[0] = '\0';
  const UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return;
  ::sendto(socket.fd(), state.data(), state.size(), MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length));
}

}  // namespace

void TellServiceReady() { Notify("READY=1"); }

void TellServiceStopping() { Notify("STOPPING=1"); }

void TellServiceStatus(const std::string& line, ServiceEvent) {
  // One assignment per line of the datagram: a line break would end the value.
  std::string value = line;
  for (char& c : value)
    if (c == '\n' || c == '\r') c = ' ';
  Notify("STATUS=" + value);
}

int RunAsService(const std::string&, const std::function<int()>&) {
  throw std::runtime_error("--service runs a Windows service; on Linux, systemd runs --headless");
}

}  // namespace korvel::platform
