// encoder-sim: a card encoder on a pseudo-terminal, for tests and demonstrations.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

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

bool ParseNumber(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

bool ParseArguments(int argc, char** argv, SimOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    long number = 0;
    if (name == "--link") {
      options.link = value;
    } else if (name == "--card") {
      options.card_file = value;
    } else if (name == "--journal") {
      options.journal_file = value;
    } else if (name == "--baud" && ParseNumber(value, 1, 4'000'000, number)) {
      options.baud = static_cast<unsigned>(number);
    } else if (name == "--rf-ms" && ParseNumber(value, 0, 60'000, number)) {
      options.rf_ms = static_cast<int>(number);
    } else if (name == "--read-error" && ParseNumber(value, 1, 255, number)) {
      options.read_error = static_cast<int>(number);
    } else if (name == "--stray-bytes") {
      if (*value == '\0' || !ParseHexBytes(value, options.stray_bytes)) return false;
    } else {
      return false;
    }
  }
  return !options.link.empty() && !options.card_file.empty();
}

// Serves requests until a stop signal arrives on `signals`.
int Serve(EncoderSim& sim, const SimPty& pty, int signals) {
  using korvel::encoder::FrameDecoder;
  const unsigned baud = sim.options().baud;
  FrameDecoder decoder;
  auto first_byte = std::chrono::steady_clock::now();
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {pty.master(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::perror("encoder-sim: poll");
      return 1;
    }
    if (fds[0].revents != 0) return 0;
    uint8_t buffer[256];
    const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      std::perror("encoder-sim: terminal");
      return 1;
    }
    if (decoder.Empty()) first_byte = std::chrono::steady_clock::now();
    decoder.Feed(buffer, static_cast<size_t>(n));
    korvel::encoder::Frame request;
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
        std::this_thread::sleep_until(first_byte +
                                      std::chrono::microseconds(bytes * 10'000'000 / baud));
      }
      std::vector<uint8_t> reply = sim.options().stray_bytes;
      const std::vector<uint8_t> frame = korvel::encoder::EncodeFrame(sim.Answer(request));
      reply.insert(reply.end(), frame.begin(), frame.end());
      pty.Send(reply, baud);
      first_byte = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts("encoder-sim " KORVEL_VERSION);
      return 0;
    }
  }
  if (!ParseArguments(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  const int signals = ::signalfd(-1, &stop, SFD_CLOEXEC);
  if (signals < 0) {
    std::perror("encoder-sim: signalfd");
    return 1;
  }
  try {
    EncoderSim sim(options);
    const SimPty pty(options.link);
    std::printf("ready %s\n", options.link.c_str());
    std::fflush(stdout);
    const int status = Serve(sim, pty, signals);
    ::close(signals);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "encoder-sim: %s\n", e.what());
    return 1;
  }
}
