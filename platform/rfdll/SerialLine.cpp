#include "platform/rfdll/SerialLine.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/EncoderProtocol.h"

namespace korvel::encoder {
namespace {

using Clock = std::chrono::steady_clock;

speed_t Speed(unsigned baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

bool Configure(int fd, const PortSettings& settings) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= kSizes[settings.data_bits - 5];
  if (settings.parity != 'n') tio.c_cflag |= PARENB;
  if (settings.parity == 'o') tio.c_cflag |= PARODD;
  if (settings.stop_bits == 2) tio.c_cflag |= CSTOPB;
  // With the descriptor non-blocking, a read then gives EAGAIN for "nothing yet" and 0
  // or EIO only when the other end hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, Speed(settings.baud));
  ::cfsetospeed(&tio, Speed(settings.baud));
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reply bytes a command can bring: the status, and for a read the block.
size_t LongestReply(uint8_t cmd) {
  return kFrameOverhead + 1 + (cmd == kCmdRead ? kCardBlockBytes : 0);
}

}  // namespace

std::unique_ptr<SerialLine> SerialLine::Open(const PortSettings& settings, int32_t& result) {
  // Non-blocking, so neither a missing carrier at open nor a stuck line can hang a call.
  const int fd = ::open(settings.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result = kResultNoEncoder;
    return nullptr;
  }
  std::unique_ptr<SerialLine> line(new SerialLine(fd, settings.baud));
  if (!Configure(fd, settings)) {
    result = kResultNoEncoder;
    return nullptr;
  }
  result = 0;
  return line;
}

SerialLine::~SerialLine() { ::close(fd_); }

int32_t SerialLine::Transact(uint8_t cmd, const std::vector<uint8_t>& data,
                             std::vector<uint8_t>& reply) {
  const Frame request{++seq_, cmd, data};
  const std::vector<uint8_t> bytes = EncodeFrame(request);
  const int margin_ms = cmd == kCmdWrite ? kWriteReplyMarginMs : kReplyMarginMs;
  const auto deadline =
      Clock::now() +
      std::chrono::milliseconds(LineTimeMs(bytes.size() + LongestReply(cmd), baud_) + margin_ms);
  // Whatever is waiting belongs to no request of ours (a reply that came too late).
  ::tcflush(fd_, TCIFLUSH);

  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return kResultNoEncoder;
    pollfd out{fd_, POLLOUT, 0};
    const int ready = ::poll(&out, 1, RemainingMs(deadline));
    if (ready == 0) return kResultTimeout;
    if (ready < 0 && errno != EINTR) return kResultNoEncoder;
  }

  FrameDecoder decoder;
  for (;;) {
    Frame frame;
    switch (decoder.Next(frame)) {
      case FrameDecoder::Result::kBadFrame:
        return kResultBadFrame;
      case FrameDecoder::Result::kFrame:
        if (frame.seq != request.seq) continue;  // a late reply to an earlier request
        if (frame.cmd != cmd || frame.data.empty()) return kResultBadFrame;
        if (frame.data[0] != kStatusOk) return frame.data[0];
        reply.assign(frame.data.begin() + 1, frame.data.end());
        return 0;
      case FrameDecoder::Result::kNeedMore:
        break;
    }
    pollfd in{fd_, POLLIN, 0};
    const int ready = ::poll(&in, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return kResultNoEncoder;
    if (ready == 0) return kResultTimeout;
    uint8_t buffer[64];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder.Feed(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      return kResultNoEncoder;  // the other end hung up
    }
  }
}

}  // namespace korvel::encoder
