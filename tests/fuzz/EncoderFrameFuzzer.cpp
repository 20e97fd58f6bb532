// The encoder's reply frames as the libraries cut them from the line: a reply after stray
// bytes of any kind, arriving in pieces of any size. The first bytes make the reply (SEQ,
// CMD, LEN and its data) and pick the sizes of the pieces; the rest are the stray bytes
// that come before it. Read as SerialLine reads, a piece at a time and at most what the
// frame begun still needs, dropping a frame begun that never completes once the line falls
// silent: every frame found is one that was on the line; the pieces change nothing; and the
// reply is found unless a frame found before it took some of its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/EncoderProtocol.h"
#include "fuzz/FuzzCheck.h"

namespace {

using korvel::encoder::Frame;
using korvel::encoder::FrameDecoder;
using korvel_fuzz::Require;
namespace encoder = korvel::encoder;

bool SameFrame(const Frame& a, const Frame& b) {
  return a.seq == b.seq && a.cmd == b.cmd && a.data == b.data;
}

// Takes every frame out of `decoder`; with `silent`, the line has nothing more to give, and
// a frame begun that cannot complete is dropped so the bytes after it are looked at.
void TakeFrames(FrameDecoder& decoder, bool silent, std::vector<Frame>& frames) {
  for (;;) {
    Frame frame;
    switch (decoder.Next(frame)) {
      case FrameDecoder::Result::kFrame:
        Require(frame.data.size() <= encoder::kMaxFrameData, "a frame holds at most 32 bytes");
        frames.push_back(frame);
        continue;
      case FrameDecoder::Result::kBadFrame:
        continue;
      case FrameDecoder::Result::kNeedMore: {
        const size_t wanted = decoder.BytesWanted();
        Require(wanted >= 1 && wanted <= encoder::kFrameOverhead + encoder::kMaxFrameData,
                "a frame begun wants at least a byte and at most a whole frame");
        if (silent && decoder.DropPartialFrame()) continue;
        return;
      }
    }
  }
}

// The frames on `line` fed in pieces whose sizes cycle through `pieces` (empty: at once).
std::vector<Frame> Read(const std::vector<uint8_t>& line, const std::vector<uint8_t>& pieces) {
  FrameDecoder decoder;
  std::vector<Frame> frames;
  for (size_t at = 0, piece = 0; at < line.size(); ++piece) {
    size_t count = line.size() - at;
    // SerialLine asks for no more than the frame begun still needs.
    if (!pieces.empty())
      count = std::min({count, size_t{1} + pieces[piece % pieces.size()] % 40,
                        decoder.BytesWanted()});
    decoder.Feed(line.data() + at, count);
    at += count;
    TakeFrames(decoder, false, frames);
  }
  TakeFrames(decoder, true, frames);
  Require(decoder.Empty(), "a silent line leaves nothing behind");
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Frame reply{data[0], data[1], {}};
  const size_t length = data[2] % (encoder::kMaxFrameData + 1), piece_count = data[3] % 8;
  if (size < 4 + length + piece_count) return 0;
  reply.data.assign(data + 4, data + 4 + length);
  const std::vector<uint8_t> pieces(data + 4 + length, data + 4 + length + piece_count);
  std::vector<uint8_t> line(data + 4 + length + piece_count, data + size);
  const size_t reply_at = line.size();
  const std::vector<uint8_t> reply_bytes = encoder::EncodeFrame(reply);
  line.insert(line.end(), reply_bytes.begin(), reply_bytes.end());

  const std::vector<Frame> frames = Read(line, {});
  const std::vector<Frame> in_pieces = Read(line, pieces);
  Require(frames.size() == in_pieces.size() &&
              std::equal(frames.begin(), frames.end(), in_pieces.begin(), SameFrame),
          "the pieces the bytes come in change no frame");

  // Each frame stands on the line after the one before it; where it stands, a frame
  // decoder looking from there finds it first.
  size_t after = 0;
  bool reply_found = false, reply_cut = false;
  for (const Frame& frame : frames) {
    const std::vector<uint8_t> bytes = encoder::EncodeFrame(frame);
    const auto at = std::search(line.begin() + after, line.end(), bytes.begin(), bytes.end());
    Require(at != line.end(), "every frame found was on the line");
    const size_t begin = at - line.begin(), end = begin + bytes.size();
    if (begin == reply_at && SameFrame(frame, reply)) reply_found = true;
    if (begin < reply_at && end > reply_at) reply_cut = true;
    after = end;
  }
  Require(reply_found || reply_cut, "the reply after stray bytes is found");
  return 0;
}
