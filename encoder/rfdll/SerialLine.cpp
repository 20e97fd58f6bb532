#include "encoder/rfdll/SerialLine.h"

#include <algorithm>

#include "encoder/EncoderProtocol.h"

namespace korvel::encoder {
namespace {

// Reply bytes a command can bring: the status, and for a read the block.
size_t LongestReply(uint8_t cmd) {
  return kFrameOverhead + 1 + (cmd == kCmdRead ? kCardBlockBytes : 0);
}

}  // namespace

std::unique_ptr<SerialLine> SerialLine::Open(const PortSettings& settings, int32_t& result) {
  std::unique_ptr<SerialPort> port = SerialPort::Open(settings);
  if (!port) {
    result = kResultNoEncoder;
    return nullptr;
  }
  result = 0;
  return std::unique_ptr<SerialLine>(new SerialLine(std::move(port), settings.baud));
}

int32_t SerialLine::Transact(uint8_t cmd, const std::vector<uint8_t>& data,
                             std::vector<uint8_t>& reply) {
  const Frame request{++seq_, cmd, data};
  const std::vector<uint8_t> bytes = EncodeFrame(request);
  const int margin_ms = cmd == kCmdWrite ? kWriteReplyMarginMs : kReplyMarginMs;
  const auto deadline =
      SerialPort::Clock::now() +
      std::chrono::milliseconds(LineTimeMs(bytes.size() + LongestReply(cmd), baud_) + margin_ms);
  // Whatever is waiting belongs to no request of ours (a reply that came too late).
  port_->DiscardInput();

  switch (port_->Write(bytes.data(), bytes.size(), deadline)) {
    case SerialPort::Io::kDone:
      break;
    case SerialPort::Io::kTimeout:
      return kResultTimeout;
    case SerialPort::Io::kHungUp:
      return kResultNoEncoder;
  }

  // The reply is the first intact frame with the request's SEQ and CMD. Bytes before it
  // are skipped: noise, the tail of a reply that came too late, or a late reply whole.
  FrameDecoder decoder;
  bool skipped_garbage = false;
  for (;;) {
    Frame frame;
    switch (decoder.Next(frame)) {
      case FrameDecoder::Result::kBadFrame:
        skipped_garbage = true;
        continue;
      case FrameDecoder::Result::kFrame:
        if (frame.seq != request.seq) continue;  // a late reply to an earlier request
        if (frame.cmd != cmd || frame.data.empty()) {
          skipped_garbage = true;
          continue;
        }
        if (frame.data[0] != kStatusOk) return frame.data[0];
        reply.assign(frame.data.begin() + 1, frame.data.end());
        return 0;
      case FrameDecoder::Result::kNeedMore:
        break;
    }
    // Just the bytes the frame still needs: a read for more would wait out the time-out on
    // a driver that fills the whole buffer before it returns.
    uint8_t buffer[kFrameOverhead + kMaxFrameData];
    size_t count = 0;
    const SerialPort::Io io =
        port_->Read(buffer, std::min(decoder.BytesWanted(), sizeof buffer), count, deadline);
    decoder.Feed(buffer, count);
    if (io == SerialPort::Io::kHungUp) return kResultNoEncoder;  // the other end hung up
    if (io == SerialPort::Io::kTimeout) {
      // Nothing more comes: a stray STX may have taken the reply's bytes for a frame of
      // its own that never completes; look for the reply after it.
      if (decoder.DropPartialFrame()) {
        skipped_garbage = true;
        continue;
      }
      return skipped_garbage ? kResultBadFrame : kResultTimeout;
    }
  }
}

}  // namespace korvel::encoder
