/*
 * Encodes frames for the line and cuts them back out of received bytes. EncodeFrame lays out STX,
 * SEQ, CMD, LEN, the data and an XOR checksum. FrameDecoder keeps every fed byte in one buffer,
 * and Next checks the header, length and checksum before handing a frame out, resynchronising on
 * the next STX when a check fails. BytesWanted and DropPartialFrame read that same buffer, so they
 * describe only what Feed and Next have left in it.
 */
#include "encoder/EncoderProtocol.h"

#include <algorithm>

namespace korvel::encoder {
namespace {

constexpr size_t kHeaderBytes = 4;  // STX SEQ CMD LEN

// XOR over [from, to), 0 for an empty range; callers pass SEQ up to, but not including, CHK.
uint8_t Checksum(const uint8_t* from, const uint8_t* to) {
  uint8_t sum = 0;
  for (const uint8_t* p = from; p != to; ++p) sum ^= *p;
  return sum;
}

}  // namespace

std::vector<uint8_t> EncodeFrame(const Frame& frame) {
  // Example: seq 5, kCmdOpen, no data gives 02 05 01 00 04, the last byte being 05 ^ 01 ^ 00.
  std::vector<uint8_t> bytes(kFrameOverhead + frame.data.size());
  bytes[0] = kStx;
  bytes[1] = frame.seq;
  bytes[2] = frame.cmd;
  bytes[3] = static_cast<uint8_t>(frame.data.size());
  std::copy(frame.data.begin(), frame.data.end(), bytes.begin() + 4);
  bytes.back() = Checksum(bytes.data() + 1, bytes.data() + bytes.size() - 1);
  return bytes;
}

int LineTimeMs(size_t bytes, unsigned baud) {
  // Adding baud - 1 before dividing rounds up: 29 bytes at 9600 baud is 299599 / 9600, giving 31
  // ms.
  return static_cast<int>((bytes * 10 * 1000 + baud - 1) / baud);
}

void FrameDecoder::Feed(const uint8_t* bytes, size_t count) {
  buffer_.insert(buffer_.end(), bytes, bytes + count);
}

FrameDecoder::Result FrameDecoder::Next(Frame& frame) {
  if (buffer_.empty()) return Result::kNeedMore;
  if (buffer_[0] != kStx) {
    // Everything before the first STX goes in one step; with no STX at all the buffer empties.
    buffer_.erase(buffer_.begin(), std::find(buffer_.begin(), buffer_.end(), kStx));
    return Result::kBadFrame;
  }
  if (buffer_.size() < kHeaderBytes) return Result::kNeedMore;
  const size_t length = buffer_[3];
  if (length > kMaxFrameData) {
    DropToNextStx();
    return Result::kBadFrame;
  }
  const size_t total = kFrameOverhead + length;
  if (buffer_.size() < total) return Result::kNeedMore;
  if (Checksum(buffer_.data() + 1, buffer_.data() + total - 1) != buffer_[total - 1]) {
    // The frame may have begun later: a stray STX before it takes its bytes for its own.
    DropToNextStx();
    return Result::kBadFrame;
  }
  frame.seq = buffer_[1];
  frame.cmd = buffer_[2];
  frame.data.assign(buffer_.begin() + 4, buffer_.begin() + 4 + length);
  buffer_.erase(buffer_.begin(), buffer_.begin() + total);
  return Result::kFrame;
}

size_t FrameDecoder::BytesWanted() const {
  if (buffer_.size() < kHeaderBytes) return kHeaderBytes - buffer_.size();
  // With a header in, the whole frame's size less what is buffered: LEN 24 with 10 bytes buffered
  // wants 29 - 10 = 19.
  return kFrameOverhead + buffer_[3] - buffer_.size();
}

bool FrameDecoder::DropPartialFrame() {
  if (buffer_.empty()) return false;
  DropToNextStx();
  return true;
}

void FrameDecoder::DropToNextStx() {
  // The search starts at the second byte so that the STX at the front goes too; with no later STX
  // the buffer empties.
  buffer_.erase(buffer_.begin(), std::find(buffer_.begin() + 1, buffer_.end(), kStx));
}

}  // namespace korvel::encoder
