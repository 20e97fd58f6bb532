/*
 * Paints a TPicture into a top-down 32-bit DIB section selected into a memory DC.
 * korvel::RasterPicture writes the shapes straight into the section's pixels through a span, and
 * for each text it calls back to WriteText, which draws with GDI into the same bitmap. The raster
 * returns a coverage value read at each pixel index. When `uncovered` is given, every pixel of
 * zero coverage is overwritten with that colour. The DC is deleted before returning, and the
 * bitmap passes to the caller.
 */
#include "host/win32/Win32PicturePainter.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "common/PictureRaster.h"
#include "host/win32/Win32Text.h"

namespace {

// A DIB pixel, 0x00RRGGBB, as a COLORREF (0x00BBGGRR) would be.
uint32_t DibPixel(COLORREF colour) {
  // For example, RGB(255, 128, 0) is the COLORREF 0x000080FF and becomes the pixel 0x00FF8000.
  return uint32_t{GetRValue(colour)} << 16 | uint32_t{GetGValue(colour)} << 8 | GetBValue(colour);
}

korvel::TColour Colour(COLORREF colour) {
  return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// The text in its box with GDI's own antialiased font over what the raster drew.
void WriteText(HDC dc, const korvel::TShape& shape, korvel::TBox box, double font_pixels) {
  // The box's fractional edges are rounded to the nearest pixel, so a left edge of 2.5 becomes 3.
  RECT rect{std::lround(box.left), std::lround(box.top), std::lround(box.left + box.width),
            std::lround(box.top + box.height)};
  // A negative height asks GDI for a character height of `font_pixels`, not a cell height.
  HFONT font = ::CreateFontW(
      -static_cast<int>(std::lround(font_pixels)), 0, 0, 0, shape.bold ? FW_BOLD : FW_NORMAL,
      shape.italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
      ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, WideText(shape.font).c_str());
  HGDIOBJ old_font = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(shape.line.r, shape.line.g, shape.line.b));
  const std::wstring text = WideText(shape.text);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old_font);
  ::DeleteObject(font);
  // The raster goes on writing the pixels directly: GDI must be done with them.
  ::GdiFlush();
}

}  // namespace

HBITMAP PaintWin32Picture(const korvel::TPicture& picture, int width, int height,
                          COLORREF background, std::optional<COLORREF> uncovered) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, as the raster writes them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = ::CreateCompatibleDC(nullptr);
  // If either call failed, whichever one succeeded is freed and no bitmap is returned.
  if (!dc || !bitmap) {
    if (dc) ::DeleteDC(dc);
    if (bitmap) ::DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ previous = ::SelectObject(dc, bitmap);
  // 32-bit rows need no padding, so the pixels are exactly width times height words, row after
  // row.
  const std::span<uint32_t> pixels(static_cast<uint32_t*>(bits),
                                   static_cast<size_t>(width) * height);
  const std::vector<uint8_t> cover =
      korvel::RasterPicture(picture, pixels, width, height, Colour(background),
                            [dc](const korvel::TShape& shape, korvel::TBox box,
                                 double font_pixels) { WriteText(dc, shape, box, font_pixels); });
  if (uncovered) {
    // Zero coverage means the picture put nothing on that pixel, so the pixel takes the key
    // colour.
    for (size_t i = 0; i < pixels.size(); ++i)
      if (cover[i] == 0) pixels[i] = DibPixel(*uncovered);
  }
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  return bitmap;
}
