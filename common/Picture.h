// A picture as data: shapes with their colours and coordinates, drawn in order. Each
// toolkit has a small painter that draws one at any pixel size (host/qt/QtPicturePainter.h,
// host/win32/Win32PicturePainter.h), so what a picture shows is written once. Plain
// constant data, no toolkit.
#pragma once

#include <span>
#include <string_view>

namespace korvel {

struct TColour {
  unsigned char r, g, b;
  unsigned char alpha = 255;  // 255: opaque
};

struct TPoint {
  double x, y;
};

// A colour of a gradient at `offset`, from 0 (its start) to 1 (its end).
struct TGradientStop {
  double offset;
  TColour colour;
};

enum class TFillKind {
  None,
  Solid,       // `stops[0]`
  Linear,      // from `start` to `end`
  Radial,      // from the centre `start` out to the radius `radius`
  Background,  // the picture's background: a hole
};

struct TFill {
  TFillKind kind = TFillKind::None;
  std::span<const TGradientStop> stops = {};
  TPoint start = {}, end = {};
  double radius = 0;
};

enum class TShapeKind {
  Rect,       // `box`
  RoundRect,  // `box` with corners of radius `corner`
  Ellipse,    // inside `box`
  Polygon,    // `points`, closed
  Line,       // `points`, open; outline only
  Arc,        // of the ellipse inside `box`, `from` degrees anticlockwise from three o'clock,
              // over `sweep` degrees; outline only, with round ends
  Text,       // `text` centred in `box`, in the colour `line`
};

struct TBox {
  double left, top, width, height;
};

struct TShape {
  TShapeKind kind;
  TFill fill = {};
  TColour line = {};
  double line_width = 0;  // 0: no outline
  TBox box = {};
  std::span<const TPoint> points = {};
  double corner = 0;
  double from = 0, sweep = 0;
  std::string_view text = {};
  std::string_view font = {};
  double font_pixels = 0;
  bool bold = false, italic = false;
};

// Shapes drawn in order, placed as a whole: a point (x, y) of the group lands at
// (dx, dy) + scale * (x, y) turned by `degrees` (clockwise on screen, as y points down).
// The shapes of consecutive merged groups are one outline around their union: every
// outline first, at twice its width, then every fill over it without one.
struct TShapeGroup {
  std::span<const TShape> shapes;
  double dx = 0, dy = 0, degrees = 0, scale = 1;
  bool merged = false;
};

struct TPicture {
  double width, height;  // the design space; a painter scales it to the pixels asked
  TFill background;      // TFillKind::None: transparent (or the dialog face where a
                         // toolkit's picture cannot be transparent)
  std::span<const TShapeGroup> groups;
};

}  // namespace korvel
