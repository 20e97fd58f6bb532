// The font of a Win32 form: the face a layout table names, at its pixel height, or a clean
// fallback when that face is not installed: first a face that holds Chinese (so the
// system's captions never show as boxes), then the system's message font.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// A font for `face` (UTF-8; empty: the message font where it is a Chinese one, else as
// for a face that is not installed) whose characters are `pixel_height` pixels high (0:
// the message font's height). The caller owns the font (DeleteObject).
// Never fails: the last fallback is the stock GUI font's face.
HFONT CreateFormFont(std::string_view face, int pixel_height);

// The face name GDI actually uses for `font`, as UTF-8.
std::string FontFaceName(HFONT font);
