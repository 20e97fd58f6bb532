// A Win32 edit control that keeps to an edit mask (common/EditMask.h): it always shows the
// mask's separators with a character or the blank in every input position; a typed
// character lands only in an input position that takes it (others are refused), the caret
// passes over separators, and Backspace, Delete, Cut and Clear blank positions instead of
// shifting the text. Paste types the clipboard's characters one by one. Text set with
// WM_SETTEXT (SetWindowTextW) fills the input positions in order; the window's text is
// always what it shows, separators and blanks included.
#pragma once

#include <windows.h>

#include <string_view>

// Gives `edit`, a single-line EDIT control, the rules of `mask` for the rest of its life
// and shows its present text through the mask. Window thread only; the rules are freed
// with the window.
void AttachEditMask(HWND edit, std::string_view mask);
