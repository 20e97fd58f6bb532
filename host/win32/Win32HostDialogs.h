// The Win32 views of the host's dialogs: the administrator password prompt, the
// change-password dialog and the about box, built from their layout tables; what their
// buttons do is the behaviour classes' (host/PasswordPrompt.h, PasswordChange.h,
// AboutBox.h), wired to them once for every toolkit. Window thread only; the password
// dialogs need SysOption.
#pragma once

#include <windows.h>

#include <string>

// The password prompt, modal over `owner`: true exactly when it closed after a correct
// entry; Cancel, Esc and the close box give false. A wrong entry is refused with a message
// box and the prompt stays open, the entry kept and the focus back in it.
bool Win32CheckAdminPassword(HWND owner);

// The change-password dialog, modal over `owner`, until the new password is stored or the
// operator cancels. An error while saving is shown and the dialog stays open.
void Win32ChangeAdminPassword(HWND owner);

// The about box of the interface called `title`, without an owner, until it is closed.
void Win32ShowAboutBox(const std::string& title);
