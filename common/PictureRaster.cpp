#include "common/PictureRaster.h"

#include <algorithm>
#include <cmath>

namespace korvel {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Points on a whole ellipse, on each quarter circle of a rounded corner, and on the round
// join or end of an outline.
constexpr int kEllipseSteps = 64;
constexpr int kCornerSteps = 8;
constexpr int kJoinSteps = 16;
// Lines a pixel at which coverage is measured; across a line it is measured exactly.
constexpr int kLinesPerPixel = 4;

// Points on the ellipse around (cx, cy), from `from` degrees anticlockwise over `sweep`.
void AddArc(std::vector<TPoint>& points, double cx, double cy, double rx, double ry, double from,
            double sweep, int steps) {
  for (int i = 0; i <= steps; ++i) {
    const double a = (from + sweep * i / steps) * kPi / 180;
    points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
}

// The shape's outline as points in its group's space.
std::vector<TPoint> OutlinePoints(const TShape& shape) {
  const TBox& b = shape.box;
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

// The gradient's colour at `t`, from 0 at its first stop to 1 at its last.
TColour ColourAt(std::span<const TGradientStop> stops, double t) {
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

uint32_t Pack(TColour c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

// `over` laid on the packed pixel `under` with the opacity `share` (0 to 1).
uint32_t Mix(uint32_t under, TColour over, double share) {
  const auto mix = [share](uint32_t below, unsigned char above) {
    return static_cast<uint32_t>(std::lround(below + (above - double(below)) * share));
  };
  return mix(under >> 16 & 0xFF, over.r) << 16 | mix(under >> 8 & 0xFF, over.g) << 8 |
         mix(under & 0xFF, over.b);
}

double SignedArea(const std::vector<TPoint>& points) {
  double area = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const TPoint a = points[i], b = points[(i + 1) % points.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

struct TEdge {
  TPoint from, to;
};

// Where a group's points land in pixels.
class TPlace {
 public:
  TPlace(const TShapeGroup& group, double to_pixels_x, double to_pixels_y)
      : dx_(group.dx),
        dy_(group.dy),
        cos_(std::cos(group.degrees * kPi / 180)),
        sin_(std::sin(group.degrees * kPi / 180)),
        scale_(group.scale),
        sx_(to_pixels_x),
        sy_(to_pixels_y) {}

  TPoint At(TPoint p) const {
    return {(dx_ + scale_ * (p.x * cos_ - p.y * sin_)) * sx_,
            (dy_ + scale_ * (p.x * sin_ + p.y * cos_)) * sy_};
  }
  double Length(double design) const { return design * scale_ * sx_; }

 private:
  double dx_, dy_, cos_, sin_, scale_, sx_, sy_;
};

// Adds `points` as one closed contour, anticlockwise whichever way it was given, so that
// the overlapping pieces of one outline add up under the non-zero rule and never cancel.
void AddContour(std::vector<TEdge>& edges, std::vector<TPoint> points) {
  if (points.size() < 3) return;
  if (SignedArea(points) < 0) std::reverse(points.begin(), points.end());
  for (size_t i = 0; i < points.size(); ++i)
    edges.push_back({points[i], points[(i + 1) % points.size()]});
}

void AddDisc(std::vector<TEdge>& edges, TPoint centre, double radius) {
  std::vector<TPoint> points;
  AddArc(points, centre.x, centre.y, radius, radius, 0, 360, kJoinSteps);
  points.pop_back();  // the first point again
  AddContour(edges, std::move(points));
}

// The outline of the line through `points` (in pixels), `width` wide, as contours: a bar
// along each piece, a disc at each join, and the ends round or square.
std::vector<TEdge> OutlineEdges(std::vector<TPoint> points, bool closed, double width, bool round) {
  std::vector<TEdge> edges;
  if (points.empty()) return edges;
  if (closed) points.push_back(points.front());
  const double half = width / 2;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    TPoint a = points[i], b = points[i + 1];
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (length < 1e-9) continue;
    const double ux = dx / length, uy = dy / length;
    if (!closed && !round) {  // a square end reaches half the width past the point
      if (i == 0) a = {a.x - ux * half, a.y - uy * half};
      if (i + 2 == points.size()) b = {b.x + ux * half, b.y + uy * half};
    }
    const double nx = -uy * half, ny = ux * half;
    AddContour(
        edges,
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const bool end = !closed && (i == 0 || i + 1 == points.size());
    if (!end || round) AddDisc(edges, points[i], half);
  }
  return edges;
}

// The pixels being drawn and how much of each the picture covers.
class TRaster {
 public:
  TRaster(std::span<uint32_t> pixels, int width, int height, TColour background)
      : pixels_(pixels),
        width_(width),
        height_(height),
        background_(background),
        cover_(static_cast<size_t>(width) * height),
        coverage_(cover_.size()) {
    std::fill(pixels_.begin(), pixels_.end(), Pack(background));
  }

  void Draw(const TPicture& picture, const TWriteText& write);
  std::vector<uint8_t> TakeCover() { return std::move(cover_); }

 private:
  void DrawShape(const TShape& shape, const TPlace& place, const TWriteText& write);
  void FillShape(const TShape& shape, const TPlace& place);
  void StrokeShape(const TShape& shape, const TPlace& place, double widen);
  // The share of each pixel inside `edges` by the non-zero rule, into coverage_.
  void Rasterise(const std::vector<TEdge>& edges);
  // Lays `fill`, or `colour` where `fill` is null, over the share of each pixel covered.
  void Paint(const TFill* fill, TColour colour, const TPlace& place);

  std::span<uint32_t> pixels_;
  const int width_, height_;
  const TColour background_;
  std::vector<uint8_t> cover_;
  std::vector<float> coverage_;  // of the shape being drawn, 0 to 1
};

void TRaster::Draw(const TPicture& picture, const TWriteText& write) {
  const double sx = width_ / picture.width, sy = height_ / picture.height;
  const TPlace whole(TShapeGroup{}, sx, sy);
  if (picture.background.kind != TFillKind::None) {
    const TShape area{.kind = TShapeKind::Rect,
                      .fill = picture.background,
                      .box = {0, 0, picture.width, picture.height}};
    FillShape(area, whole);
  }
  const std::span<const TShapeGroup> groups = picture.groups;
  for (size_t first = 0; first < groups.size();) {
    size_t end = first + 1;
    while (groups[first].merged && end < groups.size() && groups[end].merged) ++end;
    if (!groups[first].merged) {
      const TPlace place(groups[first], sx, sy);
      for (const TShape& shape : groups[first].shapes) DrawShape(shape, place, write);
    } else {
      // One outline around the union: the outlines at twice their width, the fills over them.
      for (size_t i = first; i < end; ++i) {
        const TPlace place(groups[i], sx, sy);
        for (const TShape& shape : groups[i].shapes) StrokeShape(shape, place, 2);
      }
      for (size_t i = first; i < end; ++i) {
        const TPlace place(groups[i], sx, sy);
        for (const TShape& shape : groups[i].shapes) FillShape(shape, place);
      }
    }
    first = end;
  }
}

void TRaster::DrawShape(const TShape& shape, const TPlace& place, const TWriteText& write) {
  if (shape.kind == TShapeKind::Text) {
    const TPoint top_left = place.At({shape.box.left, shape.box.top});
    const TPoint bottom_right =
        place.At({shape.box.left + shape.box.width, shape.box.top + shape.box.height});
    write(shape, {top_left.x, top_left.y, bottom_right.x - top_left.x, bottom_right.y - top_left.y},
          place.Length(shape.font_pixels));
    return;
  }
  FillShape(shape, place);
  StrokeShape(shape, place, 1);
}

void TRaster::FillShape(const TShape& shape, const TPlace& place) {
  if (!IsClosed(shape.kind) || shape.fill.kind == TFillKind::None) return;
  std::vector<TPoint> points;
  for (TPoint point : OutlinePoints(shape)) points.push_back(place.At(point));
  std::vector<TEdge> edges;
  AddContour(edges, std::move(points));
  Rasterise(edges);
  Paint(&shape.fill, {}, place);
}

void TRaster::StrokeShape(const TShape& shape, const TPlace& place, double widen) {
  if (shape.line_width <= 0 || shape.kind == TShapeKind::Text) return;
  std::vector<TPoint> points;
  for (TPoint point : OutlinePoints(shape)) points.push_back(place.At(point));
  Rasterise(OutlineEdges(std::move(points), IsClosed(shape.kind),
                         place.Length(shape.line_width) * widen, shape.kind == TShapeKind::Arc));
  Paint(nullptr, shape.line, place);
}

void TRaster::Rasterise(const std::vector<TEdge>& edges) {
  std::fill(coverage_.begin(), coverage_.end(), 0.0f);
  struct TCrossing {
    double x;
    int winding;
  };
  std::vector<TCrossing> crossings;
  const double weight = 1.0 / kLinesPerPixel;
  for (int line = 0; line < height_ * kLinesPerPixel; ++line) {
    const double y = (line + 0.5) / kLinesPerPixel;
    crossings.clear();
    for (const TEdge& edge : edges) {
      const TPoint a = edge.from, b = edge.to;
      if ((a.y <= y) == (b.y <= y)) continue;  // misses this line, or lies along it
      crossings.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const TCrossing& l, const TCrossing& r) { return l.x < r.x; });
    float* row = &coverage_[static_cast<size_t>(line / kLinesPerPixel) * width_];
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].winding;
      if (winding == 0) continue;
      // Inside from one crossing to the next: each pixel gets the part of it the span covers.
      const double from = std::clamp(crossings[i].x, 0.0, double(width_));
      const double to = std::clamp(crossings[i + 1].x, 0.0, double(width_));
      for (int x = static_cast<int>(from); x < width_ && x < to; ++x)
        row[x] += static_cast<float>((std::min(to, x + 1.0) - std::max(from, double(x))) * weight);
    }
  }
}

void TRaster::Paint(const TFill* fill, TColour colour, const TPlace& place) {
  TPoint start{}, end{};
  double length2 = 1, radius = 1;
  if (fill) {
    start = place.At(fill->start);
    end = place.At(fill->end);
    length2 = std::max(
        (end.x - start.x) * (end.x - start.x) + (end.y - start.y) * (end.y - start.y), 1e-9);
    radius = std::max(place.Length(fill->radius), 1e-9);
  }
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const size_t at = static_cast<size_t>(y) * width_ + x;
      const double share = std::min(coverage_[at], 1.0f);
      if (share <= 0) continue;
      uint8_t& cover = cover_[at];
      if (fill && fill->kind == TFillKind::Background) {
        pixels_[at] = Mix(pixels_[at], background_, share);
        cover = static_cast<uint8_t>(std::lround(cover * (1 - share)));
        continue;
      }
      if (fill) {
        const double px = x + 0.5 - start.x, py = y + 0.5 - start.y;
        double t = 0;
        if (fill->kind == TFillKind::Linear)
          t = (px * (end.x - start.x) + py * (end.y - start.y)) / length2;
        if (fill->kind == TFillKind::Radial) t = std::sqrt(px * px + py * py) / radius;
        colour = ColourAt(fill->stops, std::clamp(t, 0.0, 1.0));
      }
      const double opacity = share * colour.alpha / 255;
      pixels_[at] = Mix(pixels_[at], colour, opacity);
      cover = static_cast<uint8_t>(std::lround(cover + (255 - cover) * opacity));
    }
  }
}

}  // namespace

std::vector<uint8_t> RasterPicture(const TPicture& picture, std::span<uint32_t> pixels, int width,
                                   int height, TColour background, const TWriteText& write) {
  TRaster raster(pixels, width, height, background);
  raster.Draw(picture, write);
  return raster.TakeCover();
}

}  // namespace korvel
