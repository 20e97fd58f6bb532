// Text at the program's edges. Inside the programs every text is UTF-8; the log file,
// Option.ini and the member and police back-end contracts speak GBK (code page 936).
// All functions are thread-safe and never throw for bad input.
#pragma once

#include <string>
#include <string_view>

namespace korvel {

// UTF-8 to GBK bytes. A character GBK cannot hold, or a byte that is not valid UTF-8,
// becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// GBK bytes to UTF-8. A byte sequence that is not GBK becomes "?".
std::string GbkToUtf8(std::string_view gbk);

// UTF-16LE bytes (no byte-order mark) to UTF-8, and back. A unit that is not UTF-16, or a
// byte that is not valid UTF-8, becomes "?".
std::string Utf16LeToUtf8(std::string_view utf16le);
std::string Utf8ToUtf16Le(std::string_view utf8);

// UTF-8 passed once through GBK and back: every character GBK cannot hold becomes "?".
// Applied once to every text value the program takes from a request.
std::string ThroughGbk(std::string_view utf8);

// Removes leading and trailing blanks and control characters (bytes up to 0x20);
// nothing inside the text is touched.
std::string Trim(std::string_view text);

// Whether the texts are equal when the ASCII letters are taken without their case; every
// other byte (GBK's included) must match as it is.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

}  // namespace korvel
