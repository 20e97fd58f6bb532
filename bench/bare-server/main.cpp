// bare-server: the physical limit of the PMS framing on this machine. A thread per
// connection reads up to the first NUL, writes one fixed reply and its NUL, and closes;
// nothing else. Runs until killed.
//
// Its threads get the stack size the interface server gives its workers (1 MiB), so the
// comparison shows what a request costs the server, not the thread library's default.
// With --reuse-threads a thread that has answered waits for the next connection, which
// goes to the one that finished last, as in the interface server's listener; without
// it every connection gets a new thread that ends with it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandLineReader.h"

namespace {

constexpr char kUsage[] =
    "usage: bare-server [--port P] [--reply TEXT] [--stack-kib N] [--reuse-threads]\n"
    "Listens on P (default: a free port), prints \"listening P\" and answers every request\n"
    "with TEXT and a NUL (default: the door-lock EraseCard success reply), each connection\n"
    "on a detached thread with an N KiB stack (default 1024); with --reuse-threads a thread\n"
    "that has answered waits for the next connection.\n";

constexpr char kEraseReply[] =
    "<DoorResponse><RequestID></RequestID><ResultCode>200</ResultCode><ResultMessage>"
    "注销卡成功 </ResultMessage><CardNo>0</CardNo></DoorResponse>";

// Requests longer than the server's limit are not expected here; they are cut off.
constexpr size_t kMaxRequestBytes = 16384;

std::string framed_reply;

// Reads up to the first NUL and answers it.
void Answer(int fd) {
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
}

void* Serve(void* argument) {
  const int fd = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  Answer(fd);
  ::close(fd);
  return nullptr;
}

// A thread waiting for a connection (--reuse-threads).
struct Waiting {
  std::condition_variable handed;
  int fd = -1;
};
std::mutex waiting_mutex;
std::vector<Waiting*> waiting;  // the one that finished last at the back

// Serves its first connection, then each one handed to it; never ends.
void* ServeAndWait(void* argument) {
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  Waiting self;
  for (;;) {
    Answer(fd);
    {
      const std::lock_guard<std::mutex> lock(waiting_mutex);
      waiting.push_back(&self);
    }
    ::close(fd);
    std::unique_lock<std::mutex> lock(waiting_mutex);
    self.handed.wait(lock, [&] { return self.fd >= 0; });
    fd = std::exchange(self.fd, -1);
  }
}

// Hands `fd` to a waiting thread; false when none waits.
bool HandToWaiting(int fd) {
  const std::lock_guard<std::mutex> lock(waiting_mutex);
  if (waiting.empty()) return false;
  Waiting* thread = waiting.back();
  waiting.pop_back();
  thread->fd = fd;
  thread->handed.notify_one();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  uint32_t stack_kib = 1024;
  std::string reply = kEraseReply;
  bool reuse_threads = false;
  try {
    korvel::ReadCommandLine(
        {.options = {{.names = {"--reuse-threads"}, .set = [&] { reuse_threads = true; }},
                     {.names = {"--port"},
                      .take =
                          [&port](const std::string& value) {
                            port = korvel::DecimalIn(value, 0, 65535, "");
                          }},
                     {.names = {"--reply"},
                      .take = [&reply](const std::string& value) { reply = value; }},
                     {.names = {"--stack-kib"},
                      .take =
                          [&stack_kib](const std::string& value) {
                            stack_kib =
                                static_cast<uint32_t>(korvel::DecimalIn(value, 1, INT32_MAX, ""));
                          }}}},
        std::vector<std::string>(argv, argv + argc));
  } catch (const korvel::CommandLineError&) {
    std::fputs(kUsage, stderr);
    return 2;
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
    if (fd < 0 || (reuse_threads && HandToWaiting(fd))) continue;
    pthread_t thread;
    if (pthread_create(&thread, &attributes, reuse_threads ? ServeAndWait : Serve,
                       reinterpret_cast<void*>(intptr_t{fd})) != 0)
      ::close(fd);
  }
}
