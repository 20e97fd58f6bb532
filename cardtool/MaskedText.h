// What an operator typed into an edit with a mask: the characters of the input positions
// alone, without the mask's separators and without the blanks of positions left empty.
// Masks are written as the window's layout gives them: "characters;keep literals;blank",
// where L l A a C c 0 9 # are input positions, "!", ">" and "<" take no position, "\"
// makes the next character a separator, and the blank is "_" unless the mask names one.
#pragma once

#include <string>
#include <string_view>

// For "!AA AA AA;0;_" showing "12 34 5_", "12345". `shown` holds one character per
// position (UTF-8); without a mask, `shown` as it is.
std::string TypedCharacters(std::string_view mask, std::string_view shown);
