#include "host/win32/Win32Pictures.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Pixels of this colour are the pictures' transparent background.
constexpr COLORREF kClear = RGB(255, 0, 255);
// The pictures are drawn in a 64 x 64 design space, scaled to their pixel size.
constexpr double kDesignSize = 64.0;
constexpr double kPi = 3.14159265358979323846;

using TDraw = void (*)(HDC);

// Fills with `fill` and outlines with `line` whatever `shape` draws into the device context.
template <class Shape>
void Paint(HDC dc, COLORREF fill, COLORREF line, int line_width, Shape shape) {
  HBRUSH brush = ::CreateSolidBrush(fill);
  HPEN pen = line_width > 0 ? ::CreatePen(PS_SOLID, line_width, line)
                            : static_cast<HPEN>(::GetStockObject(NULL_PEN));
  HGDIOBJ old_brush = ::SelectObject(dc, brush);
  HGDIOBJ old_pen = ::SelectObject(dc, pen);
  shape();
  ::SelectObject(dc, old_pen);
  ::SelectObject(dc, old_brush);
  if (line_width > 0) ::DeleteObject(pen);
  ::DeleteObject(brush);
}

void Polygon(HDC dc, std::initializer_list<POINT> points) {
  const std::vector<POINT> corners(points);
  ::Polygon(dc, corners.data(), static_cast<int>(corners.size()));
}

void DrawGear(HDC dc) {
  const COLORREF body = RGB(0x5f, 0x70, 0x86);
  const COLORREF line = RGB(0x2a, 0x36, 0x46);
  Paint(dc, body, line, 2, [&] {
    for (int i = 0; i < 8; ++i) {
      const double a = i * kPi / 4;
      const double c = std::cos(a), s = std::sin(a);
      auto at = [&](double x, double y) {
        return POINT{static_cast<LONG>(std::lround(32 + x * c - y * s)),
                     static_cast<LONG>(std::lround(32 + x * s + y * c))};
      };
      Polygon(dc, {at(-6, -30), at(6, -30), at(6, -16), at(-6, -16)});
    }
    ::Ellipse(dc, 11, 11, 53, 53);
  });
  Paint(dc, kClear, line, 2, [&] { ::Ellipse(dc, 23, 23, 41, 41); });
}

void DrawKey(HDC dc) {
  const COLORREF gold = RGB(0xe0, 0xae, 0x30);
  const COLORREF line = RGB(0x7a, 0x52, 0x08);
  Paint(dc, gold, line, 2, [&] {
    ::Rectangle(dc, 26, 28, 60, 37);
    ::Rectangle(dc, 48, 36, 54, 47);
    ::Rectangle(dc, 38, 36, 44, 44);
    ::Ellipse(dc, 3, 17, 33, 47);
  });
  Paint(dc, kClear, line, 2, [&] { ::Ellipse(dc, 9, 27, 19, 37); });
}

void DrawInfo(HDC dc) {
  Paint(dc, RGB(0x2f, 0x74, 0xd8), RGB(0x15, 0x3f, 0x86), 2, [&] { ::Ellipse(dc, 3, 3, 61, 61); });
  Paint(dc, RGB(255, 255, 255), 0, 0, [&] {
    ::Ellipse(dc, 27, 12, 38, 23);
    ::RoundRect(dc, 27, 27, 38, 53, 5, 5);
  });
}

void DrawExit(HDC dc) {
  Paint(dc, RGB(0xd8, 0xc8, 0xa8), RGB(0x5a, 0x3a, 0x1e), 2,
        [&] { ::Rectangle(dc, 6, 6, 40, 60); });
  Paint(dc, RGB(0xa0, 0x62, 0x2d), RGB(0x5a, 0x3a, 0x1e), 2, [&] {
    Polygon(dc, {{6, 6}, {28, 12}, {28, 63}, {6, 59}});
  });
  Paint(dc, RGB(0xf0, 0xd0, 0x60), 0, 0, [&] { ::Ellipse(dc, 20, 33, 26, 39); });
  Paint(dc, RGB(0x3c, 0xb0, 0x44), RGB(0x1d, 0x6b, 0x22), 2, [&] {
    Polygon(dc, {{32, 26}, {46, 26}, {46, 16}, {62, 32}, {46, 48}, {46, 38}, {32, 38}});
  });
}

void DrawCard(HDC dc) {
  Paint(dc, RGB(0x27, 0x6c, 0xbf), RGB(0x0e, 0x33, 0x6a), 2,
        [&] { ::RoundRect(dc, 3, 24, 61, 61, 10, 10); });
  Paint(dc, RGB(0xf2, 0xc9, 0x4c), RGB(0x9a, 0x74, 0x10), 1,
        [&] { ::RoundRect(dc, 11, 35, 25, 47, 3, 3); });
  Paint(dc, RGB(0xe8, 0xf0, 0xfa), 0, 0, [&] {
    ::Rectangle(dc, 32, 37, 54, 41);
    ::Rectangle(dc, 32, 45, 47, 49);
  });
  // The radio waves above the card.
  HPEN wave = ::CreatePen(PS_SOLID, 4, RGB(0xe0, 0x6a, 0x10));
  HGDIOBJ old_pen = ::SelectObject(dc, wave);
  for (int r : {9, 17}) ::Arc(dc, 32 - r, 24 - r, 32 + r, 24 + r, 32 + r, 24 - r, 32 - r, 24 - r);
  ::SelectObject(dc, old_pen);
  ::DeleteObject(wave);
}

// `draw` at `size` pixels square on the transparent background; the caller owns the
// bitmap. Null when GDI refuses it.
HBITMAP Render(int size, TDraw draw) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, size, size);
  ::ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (dc) ::DeleteDC(dc);
    if (bitmap) ::DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ previous = ::SelectObject(dc, bitmap);
  HBRUSH clear = ::CreateSolidBrush(kClear);
  const RECT all{0, 0, size, size};
  ::FillRect(dc, &all, clear);
  ::DeleteObject(clear);
  ::SetGraphicsMode(dc, GM_ADVANCED);
  const float scale = static_cast<float>(size / kDesignSize);
  const XFORM to_pixels{scale, 0, 0, scale, 0, 0};
  ::SetWorldTransform(dc, &to_pixels);
  draw(dc);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  return bitmap;
}

void AddPicture(HIMAGELIST list, int size, TDraw draw) {
  if (HBITMAP bitmap = Render(size, draw)) {
    ::ImageList_AddMasked(list, bitmap, kClear);
    ::DeleteObject(bitmap);
  }
}

}  // namespace

HIMAGELIST CreateActionImages() {
  HIMAGELIST list = ::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
  if (!list) return nullptr;
  for (TDraw draw : {DrawGear, DrawKey, DrawInfo, DrawExit}) AddPicture(list, 16, draw);
  return list;
}

HICON CreateWindowIcon(int size) {
  HIMAGELIST list = ::ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 1, 0);
  if (!list) return nullptr;
  AddPicture(list, size, DrawCard);
  HICON icon = ::ImageList_GetIcon(list, 0, ILD_NORMAL);
  ::ImageList_Destroy(list);
  return icon;
}
