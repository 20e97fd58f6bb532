// bare-server: the physical limit of the PMS framing on this machine. A thread per
// connection reads up to the first NUL, writes one fixed reply and its NUL, and closes;
// nothing else. Runs until killed.
//
// Its threads get the stack size the interface server gives its workers (1 MiB), so the
// comparison shows what a request costs the server, not the thread library's default.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kUsage[] =
    "usage: bare-server [--port P] [--reply TEXT] [--stack-kib N]\n"
    "Listens on P (default: a free port), prints \"listening P\" and answers every request\n"
    "with TEXT and a NUL (default: the door-lock EraseCard success reply), each connection\n"
    "on a detached thread with an N KiB stack (default 1024).\n";

constexpr char kEraseReply[] =
    "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>"
    "注销卡成功 </ResultMessage><CardNo>0</CardNo></DoorResponse>";

// Requests longer than the server's limit are not expected here; they are cut off.
constexpr size_t kMaxRequestBytes = 16384;

std::string framed_reply;

void* Serve(void* argument) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  char buffer[4096];
  for (size_t total = 0; total <= kMaxRequestBytes;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    if (std::memchr(buffer, '\0', static_cast<size_t>(n))) {
      ::send(fd, framed_reply.data(), framed_reply.size(), MSG_NOSIGNAL);
      break;
    }
  }
  ::close(fd);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  long stack_kib = 1024;
  std::string reply = kEraseReply;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc || (name != "--port" && name != "--reply" && name != "--stack-kib")) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (name == "--port") port = std::atoi(argv[++i]);
    if (name == "--reply") reply = argv[++i];
    if (name == "--stack-kib") stack_kib = std::atol(argv[++i]);
  }
  framed_reply = reply + '\0';
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (pthread_attr_setstacksize(&attributes, static_cast<size_t>(stack_kib) * 1024) != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, SOMAXCONN) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("bare-server");
    return 1;
  }
  std::printf("listening %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  for (;;) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    pthread_t thread;
    if (fd >= 0 &&
        pthread_create(&thread, &attributes, Serve, reinterpret_cast<void*>(intptr_t{fd})) != 0)
      ::close(fd);
  }
}
