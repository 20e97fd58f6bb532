// The framing of the PMS channel: a request is UTF-8 bytes followed by one NUL, at
// most 16384 bytes before it; a reply is UTF-8 bytes followed by one NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kMaxRequestBytes = 16384;

// Decodes request bytes. A byte below 0x80 is one character; any other byte starts a
// sequence of three bytes when its bit 0x20 is set and of two otherwise, and each
// further byte must be 10xxxxxx. A broken or cut sequence makes the whole text empty.
// The result is UTF-8; a lone surrogate that the rule lets through becomes "?".
std::string DecodeRequestText(std::string_view bytes);
