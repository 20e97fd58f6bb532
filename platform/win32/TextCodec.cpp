#include "platform/TextCodec.h"

#include <windows.h>

#include <cstdint>

namespace korvel::platform {
namespace {

constexpr UINT kGbkCodePage = 936;

// Length of the UTF-8 character at the front of `s`, at least 1; a sequence cut short
// ends before the first byte that cannot continue it, so that byte is converted next.
size_t Utf8CharLength(std::string_view s) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (n > s.size()) n = s.size();
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
  return n;
}

// The code point of the well-formed UTF-8 character at the front of `s` and its length;
// false for an overlong form, a surrogate, a value past U+10FFFF or a broken sequence.
bool DecodeUtf8(std::string_view s, char32_t& code, size_t& length) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  if (b < 0x80) {
    code = b;
    length = 1;
    return true;
  }
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2, code = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3, code = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4, code = b & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (s.size() < length) return false;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return false;
    code = (code << 6) | (c & 0x3F);
  }
  return code >= min && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

void AppendUtf16Le(std::string& out, char16_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

// Calls `each(code)` for every character of `utf8`, and `bad()` once for every character
// that is not well-formed, skipping it as iconv does.
template <class Each, class Bad>
void ForEachCodePoint(std::string_view utf8, Each each, Bad bad) {
  while (!utf8.empty()) {
    char32_t code = 0;
    size_t length = 0;
    if (DecodeUtf8(utf8, code, length)) {
      each(code);
    } else {
      bad();
      length = Utf8CharLength(utf8);
    }
    utf8.remove_prefix(length);
  }
}

// Length of the GBK character at the front of `s`: a lead byte takes its second byte
// along only when that byte can be a trail byte, so a stray lead never swallows the line
// break or ASCII character after it.
size_t GbkCharLength(std::string_view s) {
  const unsigned char b = static_cast<unsigned char>(s[0]);
  if (b < 0x81 || b > 0xFE || s.size() < 2) return 1;
  const unsigned char t = static_cast<unsigned char>(s[1]);
  return (t >= 0x40 && t <= 0xFE && t != 0x7F) ? 2 : 1;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachCodePoint(
      utf8,
      [&out](char32_t code) {
        if (code < 0x80) {
          out.push_back(static_cast<char>(code));
          return;
        }
        // Code page 936 holds no character beyond the Basic Multilingual Plane.
        if (code > 0xFFFF) {
          out.push_back('?');
          return;
        }
        const wchar_t unit = static_cast<wchar_t>(code);
        char bytes[4];
        BOOL used_default = FALSE;
        const int n = ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes,
                                            sizeof bytes, nullptr, &used_default);
        if (n <= 0 || used_default) {
          out.push_back('?');
        } else {
          out.append(bytes, static_cast<size_t>(n));
        }
      },
      [&out] { out.push_back('?'); });
  return out;
}

std::string GbkToUtf8(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() * 3 / 2 + 4);
  while (!gbk.empty()) {
    const unsigned char b = static_cast<unsigned char>(gbk[0]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      gbk.remove_prefix(1);
      continue;
    }
    const size_t length = GbkCharLength(gbk);
    wchar_t unit = 0;
    // Only a lead byte with its trail byte is a GBK character; 0x80 and 0xFF alone are not.
    const int n = length == 2 ? ::MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS,
                                                      gbk.data(), 2, &unit, 1)
                              : 0;
    if (n == 1) {
      AppendUtf8(out, unit);
    } else {
      out.push_back('?');
    }
    gbk.remove_prefix(length);
  }
  return out;
}

std::string Utf16LeToUtf8(std::string_view utf16le) {
  std::string out;
  out.reserve(utf16le.size() + 4);
  auto unit_at = [&utf16le](size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(utf16le[i]) |
                                 (static_cast<unsigned char>(utf16le[i + 1]) << 8));
  };
  size_t i = 0;
  while (i < utf16le.size()) {
    // An odd last byte is one unit that does not convert.
    if (utf16le.size() - i < 2) {
      out.push_back('?');
      break;
    }
    const char16_t unit = unit_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && utf16le.size() - i >= 4) {
      const char16_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
        continue;
      }
    }
    // A lone surrogate is one unit that does not convert.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back('?');
    } else {
      AppendUtf8(out, unit);
    }
    i += 2;
  }
  return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  ForEachCodePoint(
      utf8,
      [&out](char32_t code) {
        if (code < 0x10000) {
          AppendUtf16Le(out, static_cast<char16_t>(code));
        } else {
          code -= 0x10000;
          AppendUtf16Le(out, static_cast<char16_t>(0xD800 + (code >> 10)));
          AppendUtf16Le(out, static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
      },
      [&out] { AppendUtf16Le(out, u'?'); });
  return out;
}

}  // namespace korvel::platform
