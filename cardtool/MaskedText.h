// What an operator typed into an edit with a mask: the characters of the input positions
// alone, without the mask's separators and without the blanks of positions left empty.
// Masks are written as the window's layout gives them (common/EditMask.h).
#pragma once

#include <string>
#include <string_view>

// For "!AA AA AA;0;_" showing "12 34 5_", "12345". `shown` holds one character per
// position (UTF-8); without a mask, `shown` as it is.
std::string TypedCharacters(std::string_view mask, std::string_view shown);
