#include "platform/TextCodec.h"

#include <errno.h>
#include <iconv.h>

#include <memory>
#include <stdexcept>

namespace korvel::platform {
namespace {

// One conversion descriptor per thread and direction: iconv_t is not thread-safe, and
// opening one per call would cost more than the conversion itself.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; at each byte the target cannot take, appends `mark` ("?" in the
  // target's encoding) and skips `skip(in)` bytes of input.
  template <class SkipFn>
  std::string Convert(std::string_view in, SkipFn skip, std::string_view mark = "?") {
    std::string out;
    out.reserve(in.size() * 2 + 4);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[512];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t rc = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, dst - buf);
      if (rc != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unmappable or malformed character.
      out.append(mark);
      size_t n = skip(std::string_view(src, left));
      src += n;
      left -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 character at the front of `s`, at least 1; a sequence cut short
// ends before the first byte that cannot continue it, so that byte is converted next.
size_t Utf8CharLength(std::string_view s) {
  unsigned char b = static_cast<unsigned char>(s[0]);
  size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n > s.size()) n = s.size();
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
  return n;
}

// Length of the GBK character at the front of `s` to skip when it does not convert: a
// lead byte takes its second byte along only when that byte can be a trail byte, so a
// stray lead never swallows the line break or ASCII character after it.
size_t GbkCharLength(std::string_view s) {
  unsigned char b = static_cast<unsigned char>(s[0]);
  if (b < 0x81 || b > 0xFE || s.size() < 2) return 1;
  unsigned char t = static_cast<unsigned char>(s[1]);
  return (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  thread_local Converter to_gbk("GBK", "UTF-8");
  return to_gbk.Convert(utf8, Utf8CharLength);
}

std::string GbkToUtf8(std::string_view gbk) {
  thread_local Converter from_gbk("UTF-8", "GBK");
  return from_gbk.Convert(gbk, GbkCharLength);
}

std::string Utf16LeToUtf8(std::string_view utf16le) {
  thread_local Converter from_utf16("UTF-8", "UTF-16LE");
  // A lone surrogate or an odd last byte is one unit that does not convert.
  return from_utf16.Convert(utf16le,
                            [](std::string_view s) { return s.size() < 2 ? s.size() : 2; });
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  thread_local Converter to_utf16("UTF-16LE", "UTF-8");
  return to_utf16.Convert(utf8, Utf8CharLength, std::string_view("?\0", 2));
}

}  // namespace korvel::platform
