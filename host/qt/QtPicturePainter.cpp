/*
 * Renders a TPicture into a QPixmap. The pixmap starts transparent, one transform scales picture
 * units to pixels, and the background is filled. The shape groups are then drawn in table order,
 * each under its own placement combined with that scale. A fill of kind Background marks a hole,
 * drawn in Source composition so that it writes transparent pixels instead of blending. A run of
 * groups flagged merged is drawn in two passes so that their outlines meet as one.
 */
#include "host/qt/QtPicturePainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <span>

using korvel::TFill;
using korvel::TFillKind;
using korvel::TShape;
using korvel::TShapeGroup;
using korvel::TShapeKind;

namespace {

QColor Colour(korvel::TColour colour) { return QColor(colour.r, colour.g, colour.b, colour.alpha); }

QPointF Point(korvel::TPoint point) { return {point.x, point.y}; }

// Both gradients are built first so that gradient can point at either one; the brush that is
// returned copies the gradient before both go out of scope.
QBrush Brush(const TFill& fill) {
  QGradient* gradient = nullptr;
  QLinearGradient linear(Point(fill.start), Point(fill.end));
  QRadialGradient radial(Point(fill.start), fill.radius);
  switch (fill.kind) {
    case TFillKind::None:
      return Qt::NoBrush;
    case TFillKind::Solid:
      return Colour(fill.stops[0].colour);
    case TFillKind::Background:
      // A transparent brush clears pixels only under Source composition. Under the default mode it
      // leaves them unchanged, so a picture background of this kind keeps the pixmap transparent.
      return Qt::transparent;
    case TFillKind::Linear:
      gradient = &linear;
      break;
    case TFillKind::Radial:
      gradient = &radial;
      break;
  }
  for (const korvel::TGradientStop& stop : fill.stops)
    gradient->setColorAt(stop.offset, Colour(stop.colour));
  return *gradient;
}

QPolygonF Points(std::span<const korvel::TPoint> points) {
  QPolygonF polygon;
  for (korvel::TPoint point : points) polygon << Point(point);
  return polygon;
}

// `shape` with `pen` and `brush`; texts take the pen's colour.
void Draw(QPainter& painter, const TShape& shape, const QPen& pen, const QBrush& brush) {
  painter.setPen(pen);
  painter.setBrush(brush);
  const QRectF box(shape.box.left, shape.box.top, shape.box.width, shape.box.height);
  switch (shape.kind) {
    case TShapeKind::Rect:
      return painter.drawRect(box);
    case TShapeKind::RoundRect:
      return painter.drawRoundedRect(box, shape.corner, shape.corner);
    case TShapeKind::Ellipse:
      return painter.drawEllipse(box);
    case TShapeKind::Polygon:
      return painter.drawPolygon(Points(shape.points));
    case TShapeKind::Line:
      return painter.drawPolyline(Points(shape.points));
    case TShapeKind::Arc:
      // QPainter takes arc angles in sixteenths of a degree, so a from of 45 gives 720.
      return painter.drawArc(box, qRound(shape.from * 16), qRound(shape.sweep * 16));
    case TShapeKind::Text: {
      QFont font(QString::fromUtf8(shape.font.data(), static_cast<qsizetype>(shape.font.size())));
      font.setPixelSize(qRound(shape.font_pixels));
      font.setBold(shape.bold);
      font.setItalic(shape.italic);
      painter.setFont(font);
      painter.setPen(Colour(shape.line));
      return painter.drawText(
          box, Qt::AlignCenter,
          QString::fromUtf8(shape.text.data(), static_cast<qsizetype>(shape.text.size())));
    }
  }
}

QPen Outline(const TShape& shape, double widen) {
  // A zero or negative line width draws no outline, and texts never get one.
  if (shape.line_width <= 0 || shape.kind == TShapeKind::Text) return Qt::NoPen;
  return QPen(Colour(shape.line), shape.line_width * widen, Qt::SolidLine,
              shape.kind == TShapeKind::Arc ? Qt::RoundCap : Qt::SquareCap);
}

// A hole shows what lies beneath the picture: its fill replaces the pixels, then its
// outline is drawn over them.
void DrawShape(QPainter& painter, const TShape& shape) {
  if (shape.fill.kind != TFillKind::Background) {
    Draw(painter, shape, Outline(shape, 1), Brush(shape.fill));
    return;
  }
  // Source composition writes the brush's pixels, alpha included, in place of what is there, so
  // the transparent brush punches the hole. The default mode is restored before the outline is
  // drawn, so the outline blends over the hole.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  Draw(painter, shape, Qt::NoPen, Brush(shape.fill));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  Draw(painter, shape, Outline(shape, 1), Qt::NoBrush);
}

void Place(QPainter& painter, const QTransform& picture, const TShapeGroup& group) {
  QTransform place;
  // Points are scaled first, then rotated, then moved. With dx 10, no rotation and scale 2, the
  // group's point (1, 0) lands on (12, 0) in picture units before the pixel scale applies.
  place.translate(group.dx, group.dy).rotate(group.degrees).scale(group.scale, group.scale);
  painter.setTransform(place * picture);
}

}  // namespace

QPixmap PaintPicture(const korvel::TPicture& picture, int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QTransform to_pixels;
  to_pixels.scale(width / picture.width, height / picture.height);
  painter.setTransform(to_pixels);
  painter.fillRect(QRectF(0, 0, picture.width, picture.height), Brush(picture.background));

  const std::span<const TShapeGroup> groups = picture.groups;
  for (size_t first = 0; first < groups.size();) {
    size_t end = first + 1;
    while (groups[first].merged && end < groups.size() && groups[end].merged) ++end;
    if (!groups[first].merged) {
      Place(painter, to_pixels, groups[first]);
      for (const TShape& shape : groups[first].shapes) DrawShape(painter, shape);
    } else {
      // One outline around the union: the outlines at twice their width, the fills over them.
      for (size_t i = first; i < end; ++i) {
        Place(painter, to_pixels, groups[i]);
        for (const TShape& shape : groups[i].shapes)
          Draw(painter, shape, Outline(shape, 2), Qt::NoBrush);
      }
      // The fills cover the inner half of each doubled outline, so only the outer half stays
      // visible around the union. A line width of 2 gives a pen of 4, of which 2 shows outside the
      // shape.
      for (size_t i = first; i < end; ++i) {
        Place(painter, to_pixels, groups[i]);
        for (const TShape& shape : groups[i].shapes)
          Draw(painter, shape, Qt::NoPen, Brush(shape.fill));
      }
    }
    first = end;
  }
  return pixmap;
}
