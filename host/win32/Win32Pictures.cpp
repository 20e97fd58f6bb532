#include "host/win32/Win32Pictures.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Pixels of this colour are the pictures' transparent background.
constexpr COLORREF kClear = RGB(255, 0, 255);
// The pictures are drawn in a 64 x 64 design space, scaled to their pixel size.
constexpr double kDesignSize = 64.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int kProductWidth = 132;
constexpr int kProductHeight = 238;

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

// Moves and scales what is drawn next, inside the transforms made so far.
void Transform(HDC dc, float dx, float dy, float scale) {
  const XFORM step{scale, 0, 0, scale, dx, dy};
  ::ModifyWorldTransform(dc, &step, MWT_LEFTMULTIPLY);
}

// Shapes turned by `degrees` about the origin, then moved by (dx, dy). GDI under Wine draws
// its rectangles and ellipses upright whatever the world transform, so a turned box is a
// polygon and a turned circle is drawn at its turned centre.
struct TTurn {
  double degrees;
  double dx = 0;
  double dy = 0;

  POINT At(double x, double y) const {
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    return {static_cast<LONG>(std::lround(dx + x * c - y * s)),
            static_cast<LONG>(std::lround(dy + x * s + y * c))};
  }
  // The box with its corners cut `cut` deep.
  void Box(HDC dc, double left, double top, double right, double bottom, double cut = 0) const {
    Polygon(dc, {At(left + cut, top), At(right - cut, top), At(right, top + cut),
                 At(right, bottom - cut), At(right - cut, bottom), At(left + cut, bottom),
                 At(left, bottom - cut), At(left, top + cut)});
  }
  void Circle(HDC dc, double x, double y, int r) const {
    const POINT centre = At(x, y);
    ::Ellipse(dc, centre.x - r, centre.y - r, centre.x + r, centre.y + r);
  }
};

// An arc of the circle around (x, y) of radius r, from `from` to `to` degrees
// anticlockwise (0 to the right), in the selected pen.
void CircleArc(HDC dc, int x, int y, int r, double from, double to) {
  auto at = [&](double degrees, int axis) {
    const double a = degrees * kPi / 180;
    return static_cast<int>(std::lround(axis == 0 ? x + r * std::cos(a) : y - r * std::sin(a)));
  };
  ::Arc(dc, x - r, y - r, x + r, y + r, at(from, 0), at(from, 1), at(to, 0), at(to, 1));
}

void DrawWaves(HDC dc, int x, int y, std::initializer_list<int> radii, COLORREF colour, int width) {
  HPEN wave = ::CreatePen(PS_SOLID, width, colour);
  HGDIOBJ old_pen = ::SelectObject(dc, wave);
  for (int r : radii) CircleArc(dc, x, y, r, 45, 135);
  ::SelectObject(dc, old_pen);
  ::DeleteObject(wave);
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

// The key, turned by `turn`, with its bow's hole in `hole`.
void DrawKey(HDC dc, COLORREF fill, COLORREF line, COLORREF hole, TTurn turn) {
  Paint(dc, fill, line, 2, [&] {
    turn.Box(dc, 26, 28, 60, 37);
    turn.Box(dc, 48, 36, 54, 47);
    turn.Box(dc, 38, 36, 44, 44);
    turn.Circle(dc, 18, 32, 15);
  });
  Paint(dc, hole, line, 2, [&] { turn.Circle(dc, 14, 32, 5); });
}

void DrawGoldKey(HDC dc) {
  DrawKey(dc, RGB(0xe0, 0xae, 0x30), RGB(0x7a, 0x52, 0x08), kClear, TTurn{0});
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
  DrawWaves(dc, 32, 24, {9, 17}, RGB(0xe0, 0x6a, 0x10), 4);
}

void DrawPadlock(HDC dc) {
  // The steel shackle, then the brass body with its keyhole over the shackle's ends.
  HPEN steel = ::CreatePen(PS_SOLID, 7, RGB(0x7a, 0x80, 0x88));
  HGDIOBJ old_pen = ::SelectObject(dc, steel);
  CircleArc(dc, 32, 24, 15, 0, 180);
  for (int x : {17, 47}) {
    ::MoveToEx(dc, x, 24, nullptr);
    ::LineTo(dc, x, 30);
  }
  ::SelectObject(dc, old_pen);
  ::DeleteObject(steel);
  Paint(dc, RGB(0xe8, 0xb6, 0x3c), RGB(0x8a, 0x5c, 0x08), 2,
        [&] { ::RoundRect(dc, 9, 28, 55, 60, 11, 11); });
  Paint(dc, RGB(0xf7, 0xd3, 0x5c), 0, 0, [&] { ::RoundRect(dc, 12, 31, 52, 38, 6, 6); });
  Paint(dc, RGB(0x4a, 0x31, 0x05), 0, 0, [&] {
    ::Ellipse(dc, 27, 36, 38, 47);
    ::Rectangle(dc, 30, 42, 35, 53);
  });
}

void DrawPadlockWithKey(HDC dc) {
  const int saved = ::SaveDC(dc);
  Transform(dc, -6, -4, 0.85f);
  DrawPadlock(dc);
  ::RestoreDC(dc, saved);
  Transform(dc, 28, 36, 0.55f);
  DrawKey(dc, RGB(0xb4, 0xbb, 0xc4), RGB(0x4c, 0x52, 0x5b), ::GetSysColor(COLOR_BTNFACE),
          TTurn{-35});
}

// Fills `area` with bands shading from `top` to `bottom`.
void FillShaded(HDC dc, RECT area, COLORREF top, COLORREF bottom) {
  const int rows = area.bottom - area.top;
  for (int row = 0; row < rows; ++row) {
    auto mix = [&](int from, int to) { return from + (to - from) * row / std::max(rows - 1, 1); };
    HBRUSH band = ::CreateSolidBrush(RGB(mix(GetRValue(top), GetRValue(bottom)),
                                         mix(GetGValue(top), GetGValue(bottom)),
                                         mix(GetBValue(top), GetBValue(bottom))));
    const RECT line{area.left, area.top + row, area.right, area.top + row + 1};
    ::FillRect(dc, &line, band);
    ::DeleteObject(band);
  }
}

void WriteCentred(HDC dc, const wchar_t* text, RECT area, int pixels, bool bold, COLORREF colour) {
  HFONT font = ::CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, bold, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, L"Tahoma");
  HGDIOBJ old_font = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colour);
  ::DrawTextW(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old_font);
  ::DeleteObject(font);
}

// Drawn in pixels: a door lock's plate with its card reader and lever handle, a key card
// held to the reader with its radio waves, and the brand beneath.
void DrawProduct(HDC dc) {
  FillShaded(dc, {0, 0, kProductWidth, kProductHeight}, RGB(0x0d, 0x2b, 0x52),
             RGB(0x1b, 0x6f, 0x8c));
  const COLORREF outline = RGB(0x4c, 0x56, 0x62);
  Paint(dc, RGB(0xd8, 0xdd, 0xe3), outline, 1, [&] { ::RoundRect(dc, 34, 28, 70, 178, 28, 28); });
  Paint(dc, RGB(0xf4, 0xf6, 0xf8), 0, 0, [&] { ::Rectangle(dc, 48, 36, 56, 170); });
  Paint(dc, RGB(0x1a, 0x22, 0x2c), outline, 1, [&] { ::RoundRect(dc, 41, 44, 63, 78, 8, 8); });
  Paint(dc, RGB(0x3c, 0xe0, 0x6a), 0, 0, [&] { ::Ellipse(dc, 49, 49, 56, 56); });
  Paint(dc, RGB(0x33, 0x3d, 0x48), 0, 0, [&] { ::Rectangle(dc, 45, 64, 59, 67); });
  Paint(dc, RGB(0xc4, 0xca, 0xd2), outline, 1, [&] {
    ::RoundRect(dc, 44, 112, 117, 127, 14, 14);
    ::Ellipse(dc, 42, 109, 63, 130);
  });
  Paint(dc, RGB(0x26, 0x2e, 0x38), outline, 1, [&] { ::RoundRect(dc, 49, 148, 56, 163, 6, 6); });

  const TTurn card{-18, 86, 64};
  Paint(dc, RGB(0x2f, 0x78, 0xc6), RGB(0xe8, 0xf2, 0xff), 1,
        [&] { card.Box(dc, -16, -24, 16, 24, 3); });
  Paint(dc, RGB(0xf2, 0xc9, 0x4c), 0, 0, [&] { card.Box(dc, -10, -14, 0, -6, 1); });
  DrawWaves(dc, 74, 50, {10, 17, 24}, RGB(0xff, 0xb0, 0x40), 2);

  WriteCentred(dc, L"Vexa", {0, 186, kProductWidth, 216}, 26, true, RGB(0xf4, 0xf8, 0xfc));
  WriteCentred(dc, L"RF DOOR LOCK", {0, 214, kProductWidth, 228}, 10, false, RGB(0xa8, 0xd4, 0xe8));
}

// A bitmap of `width` x `height` pixels filled with `background`, on which `draw` paints
// in a design space `scale` times smaller than the pixels; the caller owns the bitmap.
// Null when GDI refuses it.
HBITMAP Render(int width, int height, float scale, COLORREF background, TDraw draw) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  ::ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (dc) ::DeleteDC(dc);
    if (bitmap) ::DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ previous = ::SelectObject(dc, bitmap);
  HBRUSH fill = ::CreateSolidBrush(background);
  const RECT all{0, 0, width, height};
  ::FillRect(dc, &all, fill);
  ::DeleteObject(fill);
  ::SetGraphicsMode(dc, GM_ADVANCED);
  const XFORM to_pixels{scale, 0, 0, scale, 0, 0};
  ::SetWorldTransform(dc, &to_pixels);
  draw(dc);
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  return bitmap;
}

// An icon-sized picture: `draw` at `size` pixels square on the transparent background.
HBITMAP Render(int size, TDraw draw) {
  return Render(size, size, static_cast<float>(size / kDesignSize), kClear, draw);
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
  for (TDraw draw : {DrawGear, DrawGoldKey, DrawInfo, DrawExit}) AddPicture(list, 16, draw);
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

HBITMAP CreatePadlockPicture(int size, bool with_key) {
  return Render(size, size, static_cast<float>(size / kDesignSize), ::GetSysColor(COLOR_BTNFACE),
                with_key ? DrawPadlockWithKey : DrawPadlock);
}

HBITMAP CreateProductPicture() {
  return Render(kProductWidth, kProductHeight, 1, RGB(0, 0, 0), DrawProduct);
}
