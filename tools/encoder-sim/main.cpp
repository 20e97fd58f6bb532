// encoder-sim: a card encoder on a pseudo-terminal, for tests and demonstrations.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/CommandLineReader.h"
#include "host/InstallSettings.h"
#include "tools/encoder-sim/EncoderSim.h"
#include "tools/encoder-sim/SimPty.h"

namespace {

constexpr char kUsage[] =
    "usage: encoder-sim --link PATH --card FILE [--journal FILE] [--baud N] [--rf-ms N]\n"
    "                   [--read-error N] [--stray-bytes HEX]\n"
    "       encoder-sim --version\n"
    "Plays a card encoder on a pseudo-terminal until SIGTERM or SIGINT.\n"
    "  --link PATH       made a symlink to the terminal once the encoder serves, and the line\n"
    "                    \"ready PATH\" printed; removed at exit\n"
    "  --card FILE       the card on the encoder: 48 hexadecimal digits (blanks and line\n"
    "                    breaks ignored); no file: no card. Read at every command, replaced\n"
    "                    by every write\n"
    "  --journal FILE    one line appended per command received: open, beep N,\n"
    "                    write <48 hex digits>, read, bad frame, unknown CC\n"
    "  --baud N          takes and sends bytes at the pace of an N-baud 8N1 line\n"
    "                    (default: no pacing)\n"
    "  --rf-ms N         the time a card write takes, in milliseconds (default 0)\n"
    "  --read-error N    answers every read with the failure code N (1 to 255)\n"
    "  --stray-bytes HEX sends these bytes (two hexadecimal digits each) before every\n"
    "                    reply, as line noise or the tail of a late reply would come\n"
    "Exit status: 0 after SIGTERM or SIGINT, 1 when the terminal or link cannot be made,\n"
    "2 on a usage error.\n";

enum class Asked { kRun, kHelp, kVersion };

// The options, read into `options` and `asked`. A fault carries no text of its own: the
// usage text says what is wrong.
korvel::CommandSyntax Syntax(SimOptions& options, Asked& asked) {
  // Each returned setter keeps a reference to its field, so `options` and `asked` must outlive the
  // ReadCommandLine call that uses this syntax.
  const auto path = [](std::string& value) {
    return [&value](const std::string& given) { value = given; };
  };
  // The parsed number is cast to the field's own type, unsigned for baud and int for the others.
  const auto number = [](auto& value, int32_t low, int32_t high) {
    return [&value, low, high](const std::string& given) {
      value = static_cast<std::remove_reference_t<decltype(value)>>(
          korvel::DecimalIn(given, low, high, ""));
    };
  };
  return {.options = {
              {.names = {"--help", "-h"},
               .set = [&asked] { asked = Asked::kHelp; },
               .ends_reading = true},
              {.names = {"--version"},
               .set = [&asked] { asked = Asked::kVersion; },
               .ends_reading = true},
              {.names = {"--link"}, .take = path(options.link)},
              {.names = {"--card"}, .take = path(options.card_file)},
              {.names = {"--journal"}, .take = path(options.journal_file)},
              {.names = {"--baud"}, .take = number(options.baud, 1, 4'000'000)},
              {.names = {"--rf-ms"}, .take = number(options.rf_ms, 0, 60'000)},
              {.names = {"--read-error"}, .take = number(options.read_error, 1, 255)},
              {.names = {"--stray-bytes"},
               .take =
                   [&options](const std::string& given) {
                     // The explicit empty check is needed because ParseHexBytes accepts empty
                     // text.
                     if (given.empty() || !ParseHexBytes(given, options.stray_bytes))
                       throw korvel::CommandLineError("");
                   }},
          }};
}

// Serves requests until a stop signal arrives on `signals`.
int Serve(EncoderSim& sim, const SimPty& pty, int signals) {
  using korvel::encoder::FrameDecoder;
  const unsigned baud = sim.options().baud;
  FrameDecoder decoder;
  auto first_byte = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {pty.master(), POLLIN, 0}};
    // The timeout of -1 blocks until a stop signal or request bytes arrive.
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("encoder-sim: poll");
      return 1;
    }
    // The signal is checked first, so a stop wins over pending request bytes and leads to exit
    // status 0.
    if (fds[0].revents != 0) return 0;
    uint8_t buffer[256];
    const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
    // The master is non-blocking, so EAGAIN only means the wake-up brought nothing to read.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      std::perror("encoder-sim: terminal");
      return 1;
    }
    // A decoder holding no bytes means these bytes start a new request, whose arrival time paces
    // its handover below.
    if (decoder.Empty()) first_byte = std::chrono::steady_clock::now();
    decoder.Feed(buffer, static_cast<size_t>(n));
    korvel::encoder::Frame request;
    // The loop drains every complete frame in what has been fed. Bad frames are journalled and
    // skipped without a reply.
    for (FrameDecoder::Result result;
         (result = decoder.Next(request)) != FrameDecoder::Result::kNeedMore;) {
      if (result == FrameDecoder::Result::kBadFrame) {
        sim.BadFrame();
        continue;
      }
      if (baud != 0) {
        // A real line hands the request over only after its last byte: 10 bits a byte,
        // timed to the microsecond as the reply's bytes are.
        const size_t bytes = korvel::encoder::kFrameOverhead + request.data.size();
        // For example, a frame of 8 bytes at 9600 baud is handed over 8 × 10'000'000 / 9600 = 8333
        // µs after its first byte.
        std::this_thread::sleep_until(first_byte +
                                      std::chrono::microseconds(bytes * 10'000'000 / baud));
      }
      // Stray bytes and the reply go out in one Send, so they are paced as one stream.
      std::vector<uint8_t> reply = sim.options().stray_bytes;
      const std::vector<uint8_t> frame = korvel::encoder::EncodeFrame(sim.Answer(request));
      reply.insert(reply.end(), frame.begin(), frame.end());
      pty.Send(reply, baud);
      // Reset after the reply, so a second frame already buffered is timed from the end of this
      // one.
      first_byte = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  Asked asked = Asked::kRun;
  try {
    // Any command-line fault prints the usage to stderr and exits with 2.
    korvel::ReadCommandLine(Syntax(options, asked), std::vector<std::string>(argv, argv + argc));
  } catch (const korvel::CommandLineError&) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (asked == Asked::kHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (asked == Asked::kVersion) {
    std::puts("encoder-sim " KORVEL_VERSION);
    return 0;
  }
  // The link and card have no defaults, so the simulator cannot run without both.
  if (options.link.empty() || options.card_file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  // The stop signals are blocked before the terminal and link exist, so they queue on the signalfd
  // instead of killing the process. Serve then returns normally and ~SimPty removes the link.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  const int signals = ::signalfd(-1, &stop, SFD_CLOEXEC);
  if (signals < 0) {
    std::perror("encoder-sim: signalfd");
    return 1;
  }
  try {
    EncoderSim sim(options);
    const SimPty pty(options.link);
    // The line comes only after SimPty has published the link, and it is flushed so a reader on a
    // pipe sees it at once.
    std::printf("ready %s\n", options.link.c_str());
    std::fflush(stdout);
    // The terminal and link are torn down when this block ends, after Serve returns.
    const int status = Serve(sim, pty, signals);
    ::close(signals);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "encoder-sim: %s\n", e.what());
    return 1;
  }
}
