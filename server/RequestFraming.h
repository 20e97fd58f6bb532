// The framing of the PMS channel: a request is UTF-8 bytes followed by one NUL, at
// most 16384 bytes before it; a reply is UTF-8 bytes followed by one NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxRequestBytes = 16384;

// Decodes request bytes. A byte below 0x80 is one character; any other byte starts a
// sequence of three bytes when its bit 0x20 is set and of two otherwise, and each
// further byte must be 10xxxxxx. A broken or cut sequence makes the whole text empty,
// and so does one that is not well-formed UTF-8: a byte that cannot lead (10xxxxxx,
// C0, C1, F0 and above), a character in more bytes than it needs, or an encoded
// surrogate. The result is the bytes themselves, or nothing.
std::string DecodeRequestText(std::string_view bytes);
