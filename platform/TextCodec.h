// The system's code page conversions: GBK (code page 936) and UTF-16LE to and from UTF-8.
// iconv on POSIX (posix/TextCodec.cpp), MultiByteToWideChar/WideCharToMultiByte on Windows
// (win32/TextCodec.cpp). Both sides replace what does not convert in the same way, one "?"
// per character. Thread-safe; never throws for bad input.
#pragma once

#include <string>
#include <string_view>

namespace korvel::platform {

// UTF-8 to GBK bytes. A character GBK cannot hold, or a byte that is not valid UTF-8,
// becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// GBK bytes to UTF-8. A byte sequence that is not GBK becomes "?".
std::string GbkToUtf8(std::string_view gbk);

// UTF-16LE bytes (no byte-order mark) to UTF-8, and back. A unit that is not UTF-16, or a
// byte that is not valid UTF-8, becomes "?" (as the UTF-16 unit "?\0" going to UTF-16LE).
std::string Utf16LeToUtf8(std::string_view utf16le);
std::string Utf8ToUtf16Le(std::string_view utf8);

}  // namespace korvel::platform
