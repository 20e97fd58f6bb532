// What the load generator watches of the server process and how it times its start-up.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct ProcessStatus {
  long rss_kib = 0;  // resident memory (VmRSS)
};

// The status of process `pid` from /proc. Throws when it cannot be read.
ProcessStatus ReadProcessStatus(pid_t pid);

// Connections that connect and then send nothing, as a stuck PMS workstation does.
// Closed when the object goes.
class IdleConnections {
 public:
  // Connects `count` sockets to `server`; throws when one cannot be made.
  IdleConnections(const sockaddr_in& server, int count);
  ~IdleConnections();
  IdleConnections(const IdleConnections&) = delete;
  IdleConnections& operator=(const IdleConnections&) = delete;

 private:
  std::vector<int> fds_;
};

// Starts `argv` `runs` times, each time measuring from just before the start to the first
// connection `server` accepts, then ends the process with SIGTERM and waits for it. Its
// output goes to /dev/null. Returns the times in milliseconds; throws when a run does not
// accept within `timeout` or the process ends first.
std::vector<double> MeasureStartup(const std::vector<std::string>& argv, const sockaddr_in& server,
                                   int runs, std::chrono::milliseconds timeout);

// A TCP port on the loopback interface that nobody listened on a moment ago.
int FreePort();
