#include "server/RequestFraming.h"

namespace {

bool Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed sequence at `at`, or 0. Characters of four bytes are
// not taken: their lead byte would start a three-byte sequence, which cannot be well-formed.
size_t SequenceAt(std::string_view bytes, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return 1;
  if (lead < 0xC2 || lead > 0xEF) return 0;  // a continuation byte, an overlong or 4-byte lead
  const size_t length = (lead & 0x20) ? 3 : 2;
  if (at + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if (!Continuation(static_cast<unsigned char>(bytes[at + k]))) return 0;
  const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
  if (lead == 0xE0 && second < 0xA0) return 0;  // below U+0800: overlong
  if (lead == 0xED && second > 0x9F) return 0;  // U+D800 to U+DFFF: a surrogate
  return length;
}

}  // namespace

std::string DecodeRequestText(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceAt(bytes, i);
    if (length == 0) return "";
    i += length;
  }
  return std::string(bytes);
}
