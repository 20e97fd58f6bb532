/*
 * Runs a load test by starting one thread per client, each with its own framed request and its own
 * ClientTally, and releasing them together through a latch. Once every thread is joined, RunLoad
 * merges the tallies. While the clients run they share only the request counter `taken` and the
 * start time `begin`, which the main thread writes before it arrives at the latch. The latencies
 * of all clients are sorted into one list so that Percentile can index it directly.
 */
#include "bench/pmsload/LoadRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <latch>
#include <thread>

#include "bench/pmsload/LoadExchange.h"

namespace {

using Clock = std::chrono::steady_clock;

// Replaces every "{client}" with the number and appends the NUL; the search resumes after the
// inserted digits. For client 12, "room{client}" becomes "room12" and a NUL.
std::string ForClient(std::string request, int client) {
  static constexpr std::string_view kMark = "{client}";
  const std::string number = std::to_string(client);
  for (size_t at = request.find(kMark); at != std::string::npos;
       at = request.find(kMark, at + number.size()))
    request.replace(at, kMark.size(), number);
  return request + '\0';
}

// Each client thread writes only its own tally, so counting needs no lock; RunLoad reads the
// tallies only after join.
struct ClientTally {
  long replies = 0, unexpected = 0, missing = 0, errors = 0;
  std::vector<double> latency_ms;
};

}  // namespace

// Nearest rank on the sorted list: with 10 latencies, 0.9 gives rank 9, the ninth smallest, and
// 0.99 gives ceil(9.9) = 10, the largest. The clamp turns a fraction of 0 into rank 1.
double LoadReport::Percentile(double fraction) const {
  if (latency_ms.empty()) return 0;
  const size_t rank = static_cast<size_t>(std::ceil(fraction * latency_ms.size()));
  return latency_ms[std::clamp<size_t>(rank, 1, latency_ms.size()) - 1];
}

LoadReport RunLoad(const LoadOptions& options) {
  std::vector<ClientTally> tallies(static_cast<size_t>(options.clients));
  std::atomic<long> taken{0};
  // Counts every client plus the main thread, so no client reads `begin` or starts a request
  // before all threads exist.
  std::latch start(options.clients + 1);
  Clock::time_point begin;
  std::vector<std::thread> threads;
  for (int c = 0; c < options.clients; ++c) {
    threads.emplace_back([&, c] {
      const std::string framed = ForClient(options.request, c + 1);
      ClientTally& tally = tallies[static_cast<size_t>(c)];
      start.arrive_and_wait();
      const Clock::time_point end = begin + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(options.seconds));
      for (;;) {
        // With a request count, fetch_add hands out 0, 1, 2 and so on across the clients, and each
        // number below the count buys one exchange, so exactly `requests` are made. Otherwise time
        // is checked only between exchanges, so one under way at the end finishes.
        if (options.requests > 0 ? taken.fetch_add(1) >= options.requests : Clock::now() >= end)
          break;
        const LoadResult result = LoadExchange(options.server, framed, options.timeout);
        switch (result.outcome) {
          case LoadOutcome::kReply:
            ++tally.replies;
            tally.latency_ms.push_back(
                std::chrono::duration<double, std::milli>(result.latency).count());
            if (!options.expect.empty() && result.reply.find(options.expect) == std::string::npos)
              ++tally.unexpected;
            break;
          case LoadOutcome::kMissing:
            ++tally.missing;
            break;
          case LoadOutcome::kError:
            ++tally.errors;
            break;
        }
      }
    });
  }
  // Written before the main thread arrives at the latch, so each client sees it once its own wait
  // returns.
  begin = Clock::now();
  start.arrive_and_wait();
  for (std::thread& thread : threads) thread.join();

  LoadReport report;
  report.clients = options.clients;
  // Measured after the last join, so the slowest client's final exchange is included.
  report.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  for (const ClientTally& tally : tallies) {
    report.replies += tally.replies;
    report.unexpected += tally.unexpected;
    report.missing += tally.missing;
    report.errors += tally.errors;
    report.latency_ms.insert(report.latency_ms.end(), tally.latency_ms.begin(),
                             tally.latency_ms.end());
  }
  std::sort(report.latency_ms.begin(), report.latency_ms.end());
  return report;
}

std::string ReportLine(const LoadReport& r) {
  char line[512];
  // max_ms is Percentile(1.0), the largest latency.
  std::snprintf(line, sizeof line,
                "clients=%d seconds=%.3f rps=%.1f p50_ms=%.3f p90_ms=%.3f p99_ms=%.3f "
                "max_ms=%.3f replies=%ld unexpected=%ld missing=%ld errors=%ld",
                r.clients, r.seconds, r.RequestsPerSecond(), r.Percentile(0.5), r.Percentile(0.9),
                r.Percentile(0.99), r.Percentile(1.0), r.replies, r.unexpected, r.missing,
                r.errors);
  return line;
}
