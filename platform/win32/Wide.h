// UTF-8 paths and texts to the UTF-16 the wide Win32 calls take, and the system's message
// for an error code. Internal to the Win32 side of the platform layer.
#pragma once

#include <windows.h>

#include <string>

namespace korvel::platform::win32 {

// `utf8` as UTF-16; invalid bytes become U+FFFD.
inline std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// `wide` as UTF-8, or in another code page (CP_ACP: the ANSI one).
inline std::string Narrow(const std::wstring& wide, UINT code_page = CP_UTF8) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), n,
                        nullptr, nullptr);
  return narrow;
}

// The system's text for `error` (a GetLastError or WSAGetLastError code), without the
// line break Windows ends it with.
inline std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text, n);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' '))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : Narrow(message);
}

}  // namespace korvel::platform::win32
