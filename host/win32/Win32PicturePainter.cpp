#include "host/win32/Win32PicturePainter.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "host/win32/Win32Text.h"

using korvel::TColour;
using korvel::TFill;
using korvel::TFillKind;
using korvel::TPoint;
using korvel::TShape;
using korvel::TShapeGroup;
using korvel::TShapeKind;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Points on a whole ellipse, and on each quarter circle of a rounded corner.
constexpr int kEllipseSteps = 64;
constexpr int kCornerSteps = 8;

// Where a group's points land in pixels.
struct TPlace {
  double dx, dy, cos, sin, scale, sx, sy;

  TPlace(const TShapeGroup& group, double to_pixels_x, double to_pixels_y)
      : dx(group.dx),
        dy(group.dy),
        cos(std::cos(group.degrees * kPi / 180)),
        sin(std::sin(group.degrees * kPi / 180)),
        scale(group.scale),
        sx(to_pixels_x),
        sy(to_pixels_y) {}

  TPoint At(TPoint p) const {
    return {(dx + scale * (p.x * cos - p.y * sin)) * sx,
            (dy + scale * (p.x * sin + p.y * cos)) * sy};
  }
  POINT Pixel(TPoint p) const {
    const TPoint at = At(p);
    return {static_cast<LONG>(std::lround(at.x)), static_cast<LONG>(std::lround(at.y))};
  }
  double Length(double design) const { return design * scale * sx; }
};

// Points on the ellipse inside the box, from `from` degrees anticlockwise over `sweep`.
void AddArc(std::vector<TPoint>& points, double cx, double cy, double rx, double ry, double from,
            double sweep, int steps) {
  for (int i = 0; i <= steps; ++i) {
    const double a = (from + sweep * i / steps) * kPi / 180;
    points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
}

// The shape's outline as points in its group's space.
std::vector<TPoint> Outline(const TShape& shape) {
  const korvel::TBox& b = shape.box;
  const double right = b.left + b.width, bottom = b.top + b.height;
  std::vector<TPoint> points;
  switch (shape.kind) {
    case TShapeKind::Rect:
      return {{b.left, b.top}, {right, b.top}, {right, bottom}, {b.left, bottom}};
    case TShapeKind::RoundRect: {
      const double r = std::min({shape.corner, b.width / 2, b.height / 2});
      AddArc(points, right - r, b.top + r, r, r, 0, 90, kCornerSteps);
      AddArc(points, b.left + r, b.top + r, r, r, 90, 90, kCornerSteps);
      AddArc(points, b.left + r, bottom - r, r, r, 180, 90, kCornerSteps);
      AddArc(points, right - r, bottom - r, r, r, 270, 90, kCornerSteps);
      return points;
    }
    case TShapeKind::Ellipse:
      AddArc(points, b.left + b.width / 2, b.top + b.height / 2, b.width / 2, b.height / 2, 0, 360,
             kEllipseSteps);
      return points;
    case TShapeKind::Arc:
      AddArc(points, b.left + b.width / 2, b.top + b.height / 2, b.width / 2, b.height / 2,
             shape.from, shape.sweep, kEllipseSteps / 4);
      return points;
    case TShapeKind::Polygon:
    case TShapeKind::Line:
      return {shape.points.begin(), shape.points.end()};
    case TShapeKind::Text:
      break;
  }
  return points;
}

bool IsClosed(TShapeKind kind) { return kind != TShapeKind::Line && kind != TShapeKind::Arc; }

COLORREF Rgb(TColour c) { return RGB(c.r, c.g, c.b); }

// The colour `over` laid on `under` with its opacity.
COLORREF Mix(COLORREF under, TColour over) {
  const auto mix = [&](int below, int above) {
    return (below * (255 - over.alpha) + above * over.alpha) / 255;
  };
  return RGB(mix(GetRValue(under), over.r), mix(GetGValue(under), over.g),
             mix(GetBValue(under), over.b));
}

// The gradient's colour at `t`, from 0 at its first stop to 1 at its last.
TColour At(std::span<const korvel::TGradientStop> stops, double t) {
  if (t <= stops.front().offset) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (t > stops[i].offset) continue;
    const double f =
        (t - stops[i - 1].offset) / std::max(stops[i].offset - stops[i - 1].offset, 1e-9);
    const TColour a = stops[i - 1].colour, b = stops[i].colour;
    const auto mix = [f](int x, int y) {
      return static_cast<unsigned char>(std::lround(x + (y - x) * f));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.alpha, b.alpha)};
  }
  return stops.back().colour;
}

class TPainter {
 public:
  TPainter(HDC dc, COLORREF background) : dc_(dc), background_(background) {}

  void Fill(const std::vector<POINT>& corners, const TFill& fill, const TPlace& place) const {
    const bool opaque_solid = fill.kind == TFillKind::Solid && fill.stops[0].colour.alpha == 255;
    if (fill.kind == TFillKind::None || corners.size() < 3) return;
    if (opaque_solid || fill.kind == TFillKind::Background) {
      HBRUSH brush = ::CreateSolidBrush(opaque_solid ? Rgb(fill.stops[0].colour) : background_);
      HGDIOBJ old_brush = ::SelectObject(dc_, brush);
      HGDIOBJ old_pen = ::SelectObject(dc_, ::GetStockObject(NULL_PEN));
      ::Polygon(dc_, corners.data(), static_cast<int>(corners.size()));
      ::SelectObject(dc_, old_pen);
      ::SelectObject(dc_, old_brush);
      ::DeleteObject(brush);
      return;
    }
    FillPixels(corners, fill, place);
  }

  void Stroke(std::vector<POINT> corners, bool closed, TColour colour, int width,
              bool round) const {
    if (corners.empty()) return;
    if (closed) corners.push_back(corners.front());
    const LOGBRUSH brush{BS_SOLID, Rgb(colour), 0};
    HPEN pen = ::ExtCreatePen(
        PS_GEOMETRIC | PS_SOLID | PS_JOIN_ROUND | (round ? PS_ENDCAP_ROUND : PS_ENDCAP_SQUARE),
        static_cast<DWORD>(width), &brush, 0, nullptr);
    HGDIOBJ old_pen = ::SelectObject(dc_, pen);
    ::Polyline(dc_, corners.data(), static_cast<int>(corners.size()));
    ::SelectObject(dc_, old_pen);
    ::DeleteObject(pen);
  }

  void Write(const TShape& shape, const TPlace& place) const {
    const POINT top_left = place.Pixel({shape.box.left, shape.box.top});
    const POINT bottom_right =
        place.Pixel({shape.box.left + shape.box.width, shape.box.top + shape.box.height});
    RECT box{top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    HFONT font =
        ::CreateFontW(-static_cast<int>(std::lround(place.Length(shape.font_pixels))), 0, 0, 0,
                      shape.bold ? FW_BOLD : FW_NORMAL, shape.italic, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                      VARIABLE_PITCH | FF_SWISS, WideText(shape.font).c_str());
    HGDIOBJ old_font = ::SelectObject(dc_, font);
    ::SetBkMode(dc_, TRANSPARENT);
    ::SetTextColor(dc_, Rgb(shape.line));
    const std::wstring text = WideText(shape.text);
    ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &box,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SelectObject(dc_, old_font);
    ::DeleteObject(font);
  }

 private:
  // A gradient or a translucent colour, pixel by pixel inside the polygon.
  void FillPixels(const std::vector<POINT>& corners, const TFill& fill, const TPlace& place) const {
    HRGN region = ::CreatePolygonRgn(corners.data(), static_cast<int>(corners.size()), WINDING);
    if (!region) return;
    RECT bounds;
    ::GetRgnBox(region, &bounds);
    const TPoint start = place.At(fill.start), end = place.At(fill.end);
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length2 = std::max(dx * dx + dy * dy, 1e-9);
    const double radius = std::max(place.Length(fill.radius), 1e-9);
    for (int y = bounds.top; y < bounds.bottom; ++y) {
      for (int x = bounds.left; x < bounds.right; ++x) {
        if (!::PtInRegion(region, x, y)) continue;
        const double px = x + 0.5 - start.x, py = y + 0.5 - start.y;
        double t = 0;
        if (fill.kind == TFillKind::Linear) t = (px * dx + py * dy) / length2;
        if (fill.kind == TFillKind::Radial) t = std::sqrt(px * px + py * py) / radius;
        const TColour colour = At(fill.stops, std::clamp(t, 0.0, 1.0));
        ::SetPixelV(dc_, x, y,
                    colour.alpha == 255 ? Rgb(colour) : Mix(::GetPixel(dc_, x, y), colour));
      }
    }
    ::DeleteObject(region);
  }

  HDC dc_;
  COLORREF background_;
};

std::vector<POINT> Pixels(const std::vector<TPoint>& points, const TPlace& place) {
  std::vector<POINT> pixels;
  for (TPoint point : points) pixels.push_back(place.Pixel(point));
  return pixels;
}

// The shape's outline, `widen` times its width; none where it has none.
void StrokeShape(const TPainter& painter, const TShape& shape, const TPlace& place, double widen) {
  if (shape.line_width <= 0 || shape.kind == TShapeKind::Text) return;
  painter.Stroke(Pixels(Outline(shape), place), IsClosed(shape.kind), shape.line,
                 std::max(1, static_cast<int>(std::lround(place.Length(shape.line_width) * widen))),
                 shape.kind == TShapeKind::Arc);
}

void FillShape(const TPainter& painter, const TShape& shape, const TPlace& place) {
  if (IsClosed(shape.kind)) painter.Fill(Pixels(Outline(shape), place), shape.fill, place);
}

void DrawShape(const TPainter& painter, const TShape& shape, const TPlace& place) {
  if (shape.kind == TShapeKind::Text) return painter.Write(shape, place);
  FillShape(painter, shape, place);
  StrokeShape(painter, shape, place, 1);
}

}  // namespace

HBITMAP PaintWin32Picture(const korvel::TPicture& picture, int width, int height,
                          COLORREF background) {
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
  ::SetPolyFillMode(dc, WINDING);

  const double sx = width / picture.width, sy = height / picture.height;
  const TPainter painter(dc, background);
  const TPlace whole(TShapeGroup{}, sx, sy);
  painter.Fill({{0, 0}, {width, 0}, {width, height}, {0, height}}, picture.background, whole);

  const std::span<const TShapeGroup> groups = picture.groups;
  for (size_t first = 0; first < groups.size();) {
    size_t end = first + 1;
    while (groups[first].merged && end < groups.size() && groups[end].merged) ++end;
    if (!groups[first].merged) {
      const TPlace place(groups[first], sx, sy);
      for (const TShape& shape : groups[first].shapes) DrawShape(painter, shape, place);
    } else {
      // One outline around the union: the outlines at twice their width, the fills over them.
      for (size_t i = first; i < end; ++i) {
        const TPlace place(groups[i], sx, sy);
        for (const TShape& shape : groups[i].shapes) StrokeShape(painter, shape, place, 2);
      }
      for (size_t i = first; i < end; ++i) {
        const TPlace place(groups[i], sx, sy);
        for (const TShape& shape : groups[i].shapes) FillShape(painter, shape, place);
      }
    }
    first = end;
  }
  ::SelectObject(dc, previous);
  ::DeleteDC(dc);
  return bitmap;
}
