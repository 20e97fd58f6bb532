// pmsload: a PMS with many workstations. Sends one request per connection from N clients
// at once and prints requests per second, latency percentiles and what came back; can
// hold idle connections open meanwhile, time a server's start-up, or name a free port.
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/pmsload/LoadExchange.h"
#include "bench/pmsload/LoadRun.h"
#include "bench/pmsload/ProcessWatch.h"
#include "common/CommandLineReader.h"

namespace {

constexpr char kUsage[] =
    "usage: pmsload [--host H] [--port P] [--clients N] [--requests N | --seconds S]\n"
    "               [--expect TEXT] [--timeout S] [--idle N --watch-pid PID] FILE|-\n"
    "       pmsload --startup RUNS [--host H] --port P [--timeout S] -- PROGRAM [ARG...]\n"
    "       pmsload --free-port\n"
    "Sends the request in FILE (- for standard input; without its NUL) from N clients,\n"
    "one connection per request, and prints one line of name=value figures:\n"
    "  clients seconds rps p50_ms p90_ms p99_ms max_ms replies unexpected missing errors\n"
    "  --clients N      clients at once (default 1); \"{client}\" in the request becomes\n"
    "                   each client's number, 1 to N\n"
    "  --requests N     requests in all; --seconds S: for S seconds (default 1 second)\n"
    "  --expect TEXT    a reply without TEXT counts as unexpected\n"
    "  --timeout S      each socket call waits at most S seconds (default 30)\n"
    "  --idle N         holds N connections that send nothing while the clients run;\n"
    "                   with --watch-pid, waits until the server runs a thread for each and\n"
    "                   adds rss_before_kib, rss_idle_kib and idle_kib_per_conn\n"
    "  --startup RUNS   starts PROGRAM RUNS times and prints the median, min and max time\n"
    "                   from its start to its first accepted connection (startup_ms, ...)\n"
    "  --free-port      prints a loopback port nobody listens on\n";

// Everything the command line can set; Load completes `load` with the address, request and
// time-out.
struct Arguments {
  std::string host = "127.0.0.1";
  int port = 8886;
  LoadOptions load;
  int idle = 0;
  pid_t watch_pid = 0;
  int startup_runs = 0;
  double timeout_seconds = 30;
  std::vector<std::string> program;
  std::string file;
  bool free_port = false;
};

// An option whose value is a number from `low` to `high`, cast to its field's type.
template <typename Field>
korvel::CommandOption NumberOption(const std::string& name, Field& field, double low, double high) {
  return {
      .names = {name}, .take = [name, &field, low, high](const std::string& value) {
        // The value is read as a real and cast, so "--clients 2.7" gives 2; the name and range go
        // into the error message.
        field = static_cast<Field>(korvel::RealIn(
            value, low, high,
            name + ": not a number from " + std::to_string(low) + " to " + std::to_string(high)));
      }};
}

// The lambdas keep references into `a`, which must outlive the ReadCommandLine call.
korvel::CommandSyntax Syntax(Arguments& a) {
  return {
      .options = {{.names = {"--host"}, .take = [&a](const std::string& value) { a.host = value; }},
                  NumberOption("--port", a.port, 1, 65535),
                  NumberOption("--clients", a.load.clients, 1, 10000),
                  NumberOption("--requests", a.load.requests, 1, 1e12),
                  NumberOption("--seconds", a.load.seconds, 0.001, 1e6),
                  {.names = {"--expect"},
                   .take = [&a](const std::string& value) { a.load.expect = value; }},
                  NumberOption("--timeout", a.timeout_seconds, 0.001, 1e6),
                  NumberOption("--idle", a.idle, 0, 1e6),
                  NumberOption("--watch-pid", a.watch_pid, 1, 1e9),
                  NumberOption("--startup", a.startup_runs, 1, 10000),
                  {.names = {"--free-port"}, .set = [&a] { a.free_port = true; }}},
      .operand =
          [&a](const std::string& word) {
            // A second request file is a command-line error, so main prints the reason and the
            // usage.
            if (!a.file.empty()) throw korvel::CommandLineError("more than one request file");
            a.file = word;
          },
      .after_dashes = [&a](const std::vector<std::string>& words) { a.program = words; }};
}

// Reads the command line into `a` and checks that it asks for something.
void Parse(int argc, char** argv, Arguments& a) {
  korvel::ReadCommandLine(Syntax(a), std::vector<std::string>(argv, argv + argc));
  // A load run needs a request file; printing a free port or timing start-ups does not.
  if (!a.free_port && a.startup_runs == 0 && a.file.empty())
    throw korvel::CommandLineError("no request file");
  // Arguments after "--" are the program to start; without them --startup has nothing to time.
  if (a.startup_runs > 0 && a.program.empty())
    throw korvel::CommandLineError("no program to start");
}

std::string ReadRequest(const std::string& file) {
  std::ifstream in_file;
  std::istream* in = &std::cin;
  if (file != "-") {
    in_file.open(file, std::ios::binary);
    if (!in_file) throw std::runtime_error("cannot read " + file);
    in = &in_file;
  }
  // Binary mode and istreambuf_iterator keep every byte, line endings and whitespace included,
  // exactly as in the file.
  return std::string(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
}

// The resident memory once it has stopped growing: threads that were just made may still
// be touching their first pages.
long SettledRss(pid_t pid) {
  long previous = -1;
  // Reads every 50 ms until two readings agree, giving up after 40 readings, about 2 seconds, and
  // then returning the last one.
  for (int i = 0; i < 40; ++i) {
    const long rss = ReadProcessStatus(pid).rss_kib;
    if (rss == previous) return rss;
    previous = rss;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return previous;
}

int Startup(const Arguments& a) {
  std::vector<double> times =
      MeasureStartup(a.program, ResolveServer(a.host, a.port), a.startup_runs,
                     std::chrono::milliseconds(static_cast<long>(a.timeout_seconds * 1000)));
  // times is never empty here, since startup_runs is at least 1 and MeasureStartup throws rather
  // than return short. For an even count the median is the lower middle one: 4 runs give index 1.
  std::sort(times.begin(), times.end());
  std::printf("runs=%zu startup_ms=%.1f min_ms=%.1f max_ms=%.1f\n", times.size(),
              times[(times.size() - 1) / 2], times.front(), times.back());
  return 0;
}

int Load(Arguments& a) {
  a.load.server = ResolveServer(a.host, a.port);
  a.load.request = ReadRequest(a.file);
  // Fractions of a millisecond are cut off: 0.0015 seconds gives 1 ms.
  a.load.timeout = std::chrono::milliseconds(static_cast<long>(a.timeout_seconds * 1000));

  std::unique_ptr<IdleConnections> idle;
  long rss_before = 0, rss_idle = 0;
  if (a.idle > 0) {
    // Read before the idle connections open, so the difference counts only what they add.
    if (a.watch_pid) rss_before = SettledRss(a.watch_pid);
    idle = std::make_unique<IdleConnections>(a.load.server, a.idle);
    if (a.watch_pid) {
      // The server takes connections in order: once one opened after them is answered,
      // each idle connection has a worker, a thread made for it or one kept from before.
      const LoadResult taken = LoadExchange(a.load.server, a.load.request + '\0', a.load.timeout);
      if (taken.outcome != LoadOutcome::kReply)
        throw std::runtime_error("the server did not take every idle connection");
      rss_idle = SettledRss(a.watch_pid);
    }
  }
  // The idle connections stay open through the run and close when `idle` is destroyed on return.
  const LoadReport report = RunLoad(a.load);
  std::string line = ReportLine(report);
  if (a.idle > 0) {
    line += " idle=" + std::to_string(a.idle);
    if (a.watch_pid) {
      char figures[160];
      std::snprintf(figures, sizeof figures,
                    " rss_before_kib=%ld rss_idle_kib=%ld idle_kib_per_conn=%.1f", rss_before,
                    rss_idle, static_cast<double>(rss_idle - rss_before) / a.idle);
      line += figures;
    }
  }
  std::printf("%s\n", line.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  try {
    Parse(argc, argv, arguments);
  } catch (const korvel::CommandLineError& e) {
    std::fprintf(stderr, "pmsload: %s\n%s", e.what(), kUsage);
    return 2;
  }
  try {
    // --free-port wins over a start-up or load run when both are given.
    if (arguments.free_port) {
      std::printf("%d\n", FreePort());
      return 0;
    }
    // --startup times start-ups instead of running load.
    return arguments.startup_runs > 0 ? Startup(arguments) : Load(arguments);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pmsload: %s\n", e.what());
    return 1;
  }
}
