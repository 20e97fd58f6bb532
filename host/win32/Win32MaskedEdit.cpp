/*
 * Gives an edit control a mask by replacing its window procedure with MaskedEditProc, and keeps
 * the TEditMask and the previous procedure in a heap TMaskedEdit that the window's GWLP_USERDATA
 * points to. Typing, Backspace, Delete, Cut, Clear and Paste are worked out by the mask from the
 * current text and selection. Show then writes the result through the previous procedure, so the
 * WM_SETTEXT branch does not mask it a second time. WM_NCDESTROY puts the old procedure back and
 * frees the record.
 */
#include "host/win32/Win32MaskedEdit.h"

#include <memory>
#include <string>

#include "common/EditMask.h"

namespace {

// WindowText, Show and the WM_SETTEXT branch copy between wstring and u16string one element at a
// time, which keeps every UTF-16 unit only because both types have the same width.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "a Windows wide character is one UTF-16 unit");

// One per masked window, owned through GWLP_USERDATA from AttachEditMask until WM_NCDESTROY.
struct TMaskedEdit {
  TEditMask mask;
  WNDPROC original;
};

// AttachEditMask stores the pointer before it swaps in MaskedEditProc, so every message that
// procedure handles finds a live record.
TMaskedEdit& MaskOf(HWND edit) {
  return *reinterpret_cast<TMaskedEdit*>(::GetWindowLongPtrW(edit, GWLP_USERDATA));
}

std::u16string WindowText(HWND edit) {
  // The buffer is one longer than the length to hold the terminating zero GetWindowTextW writes;
  // the resize then keeps only the count it reports as copied.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return std::u16string(text.begin(), text.end());
}

struct TSelection {
  size_t from, to;
};

TSelection SelectionOf(HWND edit) {
  // EM_GETSEL gives the selection's start and end in UTF-16 units; with nothing selected both are
  // the caret.
  DWORD from = 0, to = 0;
  ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  return {from, to};
}

// Shows the edited text, bypassing the mask's own WM_SETTEXT, and puts the caret.
void Show(HWND edit, const TEditMask::TEdited& edited) {
  const std::wstring text(edited.shown.begin(), edited.shown.end());
  ::CallWindowProcW(MaskOf(edit).original, edit, WM_SETTEXT, 0,
                    reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageW(edit, EM_SETSEL, edited.caret, edited.caret);
}

void Type(HWND edit, char16_t c) {
  const TSelection selection = SelectionOf(edit);
  // A refused character gives no result, and the text and caret stay as they were.
  if (const auto edited = MaskOf(edit).mask.Type(WindowText(edit), selection.from, selection.to, c))
    Show(edit, *edited);
}

void Erase(HWND edit, bool backward) {
  const TSelection selection = SelectionOf(edit);
  Show(edit, MaskOf(edit).mask.Erase(WindowText(edit), selection.from, selection.to, backward));
}

std::u16string ClipboardText(HWND edit) {
  std::u16string text;
  if (!::OpenClipboard(edit)) return text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
      for (const wchar_t* c = chars; *c; ++c) text += static_cast<char16_t>(*c);
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  return text;
}

// Pasted characters are typed in turn from the selection on; the ones refused are skipped.
void Paste(HWND edit) {
  const TSelection selection = SelectionOf(edit);
  // The caret starts at the selection's start, so the first pasted character replaces the whole
  // selection.
  TEditMask::TEdited edited{WindowText(edit), selection.from};
  size_t to = selection.to;
  for (char16_t c : ClipboardText(edit)) {
    if (auto typed = MaskOf(edit).mask.Type(edited.shown, edited.caret, to, c)) edited = *typed;
    // After each character the range shrinks to the caret, so with a selection of 2..5 and "ab"
    // pasted, 'a' is typed over 2..5 and 'b' only at the new caret; a refused character leaves
    // both where they were.
    to = edited.caret;
  }
  Show(edit, edited);
}

LRESULT CALLBACK MaskedEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
  TMaskedEdit& masked = MaskOf(edit);
  switch (message) {
    case WM_CHAR: {
      const auto c = static_cast<char16_t>(wparam);
      if (c == u'\b') {
        Erase(edit, true);
        return 0;
      }
      if (c == u'\x7f') return 0;  // Ctrl+Backspace would remove a word, separators too
      if (c < u' ') break;         // Ctrl+C, Ctrl+V, Ctrl+X: the edit sends the messages below
      Type(edit, c);
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam != VK_DELETE) break;
      // A negative GetKeyState value means Shift is held, and Shift+Delete then acts as Cut.
      if (::GetKeyState(VK_SHIFT) < 0)
        ::SendMessageW(edit, WM_CUT, 0, 0);
      else
        Erase(edit, false);
      return 0;
    case WM_CUT:
      ::SendMessageW(edit, WM_COPY, 0, 0);
      Erase(edit, false);
      return 0;
    case WM_CLEAR:
      Erase(edit, false);
      return 0;
    case WM_PASTE:
      Paste(edit);
      return 0;
    case WM_SETTEXT: {
      // A null text is masked as an empty one.
      const auto* text = reinterpret_cast<const wchar_t*>(lparam);
      const std::u16string shown =
          masked.mask.Shown(text ? std::u16string(text, text + wcslen(text)) : std::u16string());
      const std::wstring wide(shown.begin(), shown.end());
      return ::CallWindowProcW(masked.original, edit, message, wparam,
                               reinterpret_cast<LPARAM>(wide.c_str()));
    }
    case WM_NCDESTROY: {
      // The old procedure and a null user pointer are restored before the message is forwarded, so
      // nothing later reaches MaskedEditProc. The record is freed only when `owned` goes out of
      // scope, after the forward has used `original`.
      const std::unique_ptr<TMaskedEdit> owned(&masked);
      ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(owned->original));
      ::SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
      return ::CallWindowProcW(owned->original, edit, message, wparam, lparam);
    }
    default:
      break;
  }
  return ::CallWindowProcW(masked.original, edit, message, wparam, lparam);
}

}  // namespace

void AttachEditMask(HWND edit, std::string_view mask) {
  // `original` stays null until the swap, which returns the procedure the edit had before.
  auto masked = std::make_unique<TMaskedEdit>(TMaskedEdit{TEditMask(mask), nullptr});
  ::SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(masked.get()));
  masked->original = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MaskedEditProc)));
  // From here WM_NCDESTROY owns and frees the record.
  masked.release();
  // Setting the present text again sends it through the WM_SETTEXT branch, so the control shows it
  // masked at once.
  const std::u16string present = WindowText(edit);
  ::SetWindowTextW(edit, std::wstring(present.begin(), present.end()).c_str());
}
