// The serial protocol between the encoder libraries (librfdll, libhotel1) and a card
// encoder; encoder-sim speaks the encoder's side. The line runs 9600 baud 8N1.
//
// Every message, both ways, is one frame:
//   STX(0x02) SEQ CMD LEN DATA[LEN] CHK
// SEQ is a new value for each request and is echoed in its reply, so a late reply to an
// earlier request is never taken for the current one. CMD is the request's command,
// echoed in the reply. LEN is at most kMaxFrameData. CHK is the XOR of SEQ, CMD, LEN and
// DATA. An encoder drops a frame with a wrong checksum or length without replying; the
// libraries skip such bytes (noise, the tail of a late reply) until the reply comes.
//
// Requests and the DATA of their replies (a reply's DATA always starts with a status:
// 0 done, else one of the kStatus codes):
//   kCmdOpen   no data                  -> status           (is an encoder there?)
//   kCmdBeep   duration (1 byte)        -> status
//   kCmdWrite  key card block (24)      -> status           (card written)
//   kCmdRead   no data                  -> status, block (24 bytes, only on status 0)
// A write is 29 bytes out and 6 back; a read 5 out and 30 back.
//
// Time-out: the libraries wait for a whole reply for the line time of the request and
// the longest reply plus a margin: kWriteReplyMarginMs (5 s) for a write, whose reply
// comes only once the card has taken the block over RF (more than a second for a card
// held at the edge of the field), and kReplyMarginMs (1 s) for open, beep and read, so a
// missing encoder is found quickly. At 9600 baud the line time adds 37 ms to either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel::encoder {

inline constexpr uint8_t kStx = 0x02;
inline constexpr size_t kMaxFrameData = 32;
inline constexpr size_t kFrameOverhead = 5;  // STX SEQ CMD LEN ... CHK
inline constexpr size_t kCardBlockBytes = 24;
inline constexpr int kReplyMarginMs = 1000;
inline constexpr int kWriteReplyMarginMs = 5000;

inline constexpr uint8_t kCmdOpen = 0x01;
inline constexpr uint8_t kCmdBeep = 0x02;
inline constexpr uint8_t kCmdWrite = 0x03;
inline constexpr uint8_t kCmdRead = 0x04;

// Statuses an encoder answers with; the libraries return them unchanged.
inline constexpr uint8_t kStatusOk = 0x00;
inline constexpr uint8_t kStatusNoCard = 0x01;      // no card lies on the encoder
inline constexpr uint8_t kStatusCardFault = 0x02;   // the card did not take or give the block
inline constexpr uint8_t kStatusBadRequest = 0x03;  // unknown command or wrong data length

// Failures found by the libraries themselves: negative, so they never meet a status.
inline constexpr int32_t kResultNoEncoder = -1;    // no such port, not open, or nobody answers
inline constexpr int32_t kResultTimeout = -2;      // the reply did not come in time
inline constexpr int32_t kResultBadFrame = -3;     // only garbled bytes came, no reply
inline constexpr int32_t kResultBadSettings = -4;  // settings text or argument not usable

struct Frame {
  uint8_t seq = 0;
  uint8_t cmd = 0;
  std::vector<uint8_t> data;  // at most kMaxFrameData bytes
};

// The bytes of `frame` on the line.
std::vector<uint8_t> EncodeFrame(const Frame& frame);

// The line time of `bytes` bytes at `baud` with 10 bits a byte, rounded up.
int LineTimeMs(size_t bytes, unsigned baud);

// Cuts frames out of the bytes received, in order, and finds the next frame after bytes
// that are none: stray bytes, or a STX whose length or checksum is wrong (a frame that
// begins inside such bytes is still found).
class FrameDecoder {
 public:
  enum class Result { kNeedMore, kFrame, kBadFrame };

  void Feed(const uint8_t* bytes, size_t count);
  bool Empty() const { return buffer_.empty(); }

  // kFrame: `frame` is the next frame and has left the buffer. kBadFrame: bytes that are
  // not a frame were dropped, up to the next STX; call again for what follows.
  // kNeedMore: no whole frame yet.
  Result Next(Frame& frame);

  // After kNeedMore: how many more bytes the frame begun in the buffer needs (as its
  // length byte says once it has come), or a header's worth when the buffer is empty.
  size_t BytesWanted() const;

  // For a line that fell silent: drops the frame begun at the front, which will never be
  // whole (a stray STX that took a frame's bytes for its own), so that Next looks for a
  // frame in the bytes after it. False when nothing was buffered.
  bool DropPartialFrame();

 private:
  // Drops the first byte and everything up to the next STX.
  void DropToNextStx();

  std::vector<uint8_t> buffer_;
};

}  // namespace korvel::encoder
