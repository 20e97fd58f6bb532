/*
 * Turns request bytes into UTF-8 text by reading each multibyte sequence into a code point and
 * writing that code point again through AppendUtf8.
 */
#include "host/RequestFraming.h"

namespace {

// Encodes a code point below 0x10000 in one to three bytes; for example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code >= 0xD800 && code <= 0xDFFF) {
    out += '?';
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string DecodeRequestText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The lead's low bits start the code, and each further byte adds six bits: for C3 A9, 0xC3 &
    // 0x1F is 3, and (3 << 6) | (0xA9 & 0x3F) gives 0xE9.
    const size_t length = (lead & 0x20) ? 3 : 2;
    if (i + length > bytes.size()) return "";
    unsigned code = (length == 3) ? (lead & 0x0F) : (lead & 0x1F);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return "";
      code = (code << 6) | (next & 0x3F);
    }
    AppendUtf8(out, code);
    i += length;
  }
  return out;
}
