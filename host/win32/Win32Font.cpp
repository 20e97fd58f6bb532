/*
 * Builds the HFONT of a Win32 form, starting from the system's message font. The height is
 * replaced when one is given. The face comes from the layout when that face is installed, else
 * from the first face enumerated for the GB2312 character set. Whether a face is installed is
 * found by enumerating fonts on the screen's device context.
 */
#include "host/win32/Win32Font.h"

#include <cwchar>

#include "host/win32/Win32Text.h"

namespace {

int CALLBACK KeepFirstFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM found_face) {
  // Returning 0 stops the enumeration at the first face that is not a vertical variant.
  if (font->lfFaceName[0] == L'@') return 1;  // vertical variants are for vertical text
  *reinterpret_cast<std::wstring*>(found_face) = font->lfFaceName;
  return 0;
}

// The first face enumerated for `request`, or an empty text when none matches.
std::wstring FirstFace(LOGFONTW request) {
  std::wstring found;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &request, KeepFirstFace, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

LOGFONTW MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    return metrics.lfMessageFont;
  LOGFONTW font{};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  return font;
}

bool SetFace(LOGFONTW& font, const std::wstring& face) {
  // A face must leave room for the terminating null in lfFaceName, so it can have at most
  // LF_FACESIZE - 1 characters; an empty name is refused.
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  std::wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE);
  return true;
}

}  // namespace

HFONT CreateFormFont(std::string_view face, int pixel_height) {
  LOGFONTW font = MessageFont();
  if (pixel_height > 0) {
    // A negative lfHeight asks for a character height rather than a cell height; a zero width lets
    // GDI keep the face's proportions.
    font.lfHeight = -pixel_height;
    font.lfWidth = 0;
  }
  bool chosen = false;
  if (!face.empty()) {
    LOGFONTW request{};
    request.lfCharSet = DEFAULT_CHARSET;
    chosen = SetFace(request, WideText(face)) && !FirstFace(request).empty() &&
             SetFace(font, WideText(face));
  }
  // A Chinese Windows gives a Chinese message font; any other may draw the captions as boxes.
  const bool chinese_message_font = face.empty() && font.lfCharSet == GB2312_CHARSET;
  if (!chosen && !chinese_message_font) {
    LOGFONTW chinese{};
    chinese.lfCharSet = GB2312_CHARSET;
    chosen = SetFace(font, FirstFace(chinese));
  }
  // With DEFAULT_CHARSET the chosen face name decides GDI's match.
  if (chosen) font.lfCharSet = DEFAULT_CHARSET;
  return ::CreateFontIndirectW(&font);
}

std::string FontFaceName(HFONT font) {
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(screen, font);
  wchar_t face[LF_FACESIZE] = {};
  ::GetTextFaceW(screen, LF_FACESIZE, face);
  ::SelectObject(screen, previous);
  ::ReleaseDC(nullptr, screen);
  return Utf8Text(face);
}
