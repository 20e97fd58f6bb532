// A load run: N clients, each sending one request per connection, back to back, for a
// number of requests in all or for a time; then what came back and how long it took.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <string>
#include <vector>

struct LoadOptions {
  sockaddr_in server{};
  // The request without its NUL. Each "{client}" in it becomes the client's number
  // (1 to `clients`), so that clients can ask for rooms of their own.
  std::string request;
  int clients = 1;
  long requests = 0;   // in all, shared by the clients; 0: run for `seconds`
  double seconds = 1;  // when `requests` is 0; requests under way at the end complete
  std::string expect;  // a reply without this text counts as unexpected; empty: any
  std::chrono::milliseconds timeout{30000};
};

struct LoadReport {
  int clients = 0;
  double seconds = 0;              // from the clients' start to the last one's end
  long replies = 0;                // whole replies, unexpected ones included
  long unexpected = 0;             // replies without the expected text
  long missing = 0;                // connections the server closed without a reply
  long errors = 0;                 // connects, sends or reads that failed or timed out
  std::vector<double> latency_ms;  // of every reply, sorted

  double RequestsPerSecond() const { return seconds > 0 ? replies / seconds : 0; }
  // The smallest latency that `fraction` of the replies do not exceed; 0 without any.
  double Percentile(double fraction) const;
};

// Runs the clients on threads of their own and returns once every one has finished.
LoadReport RunLoad(const LoadOptions& options);

// One line of name=value pairs: clients, seconds, rps, p50_ms, p90_ms, p99_ms, max_ms,
// replies, unexpected, missing, errors.
std::string ReportLine(const LoadReport& report);
