#include "host/qt/HostPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace {

using TDraw = std::function<void(QPainter&)>;

// Draws in a 16 x 16 design space at the given pixel size.
QPixmap Render(int size, const TDraw& draw) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 16.0, size / 16.0);
  draw(painter);
  return pixmap;
}

QIcon MakeIcon(const TDraw& draw) {
  QIcon icon;
  for (int size : {16, 24, 32, 48}) icon.addPixmap(Render(size, draw));
  return icon;
}

void DrawGear(QPainter& p) {
  QPainterPath gear;
  gear.setFillRule(Qt::WindingFill);
  gear.addEllipse(QPointF(8, 8), 5.2, 5.2);
  for (int i = 0; i < 8; ++i) {
    QTransform turn;
    turn.translate(8, 8).rotate(i * 45.0);
    QPainterPath tooth;
    tooth.addRect(-1.5, -7.5, 3, 3.5);
    gear.addPath(turn.map(tooth));
  }
  QPainterPath hole;
  hole.addEllipse(QPointF(8, 8), 2.2, 2.2);
  gear = gear.simplified().subtracted(hole);
  QLinearGradient fill(0, 0, 16, 16);
  fill.setColorAt(0, QColor(0x8a, 0x9b, 0xb0));
  fill.setColorAt(1, QColor(0x3c, 0x4d, 0x63));
  p.setPen(QPen(QColor(0x2a, 0x36, 0x46), 0.6));
  p.setBrush(fill);
  p.drawPath(gear);
}

void DrawKey(QPainter& p, QColor light, QColor dark) {
  QPainterPath key;
  key.setFillRule(Qt::WindingFill);
  key.addEllipse(QPointF(4.5, 8), 3.5, 3.5);
  key.addRect(7, 7, 8, 2);
  key.addRect(12, 9, 1.6, 2.6);
  key.addRect(9.6, 9, 1.6, 1.8);
  QPainterPath hole;
  hole.addEllipse(QPointF(3.6, 8), 1.2, 1.2);
  key = key.simplified().subtracted(hole);
  QLinearGradient fill(0, 4, 0, 12);
  fill.setColorAt(0, light);
  fill.setColorAt(1, dark);
  p.setPen(QPen(dark.darker(160), 0.6));
  p.setBrush(fill);
  p.drawPath(key);
}

void DrawInfo(QPainter& p) {
  QRadialGradient fill(QPointF(6, 5), 10);
  fill.setColorAt(0, QColor(0x7d, 0xb4, 0xf5));
  fill.setColorAt(1, QColor(0x1f, 0x5b, 0xbf));
  p.setPen(QPen(QColor(0x15, 0x3f, 0x86), 0.7));
  p.setBrush(fill);
  p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 4.6), 1.3, 1.3);
  p.drawRoundedRect(QRectF(6.8, 6.8, 2.4, 6.2), 0.6, 0.6);
}

void DrawExit(QPainter& p) {
  p.setPen(QPen(QColor(0x5a, 0x3a, 0x1e), 0.7));
  p.setBrush(QColor(0xd8, 0xc8, 0xa8));
  p.drawRect(QRectF(1.5, 1.5, 8, 13));
  QPolygonF door{{1.5, 1.5}, {7, 3}, {7, 16}, {1.5, 14.5}};
  p.setBrush(QColor(0xa0, 0x62, 0x2d));
  p.drawPolygon(door);
  p.setBrush(QColor(0xf0, 0xd0, 0x60));
  p.drawEllipse(QPointF(5.6, 9), 0.7, 0.7);
  QPolygonF arrow{{8, 6.5}, {11.5, 6.5}, {11.5, 4}, {15.5, 8}, {11.5, 12}, {11.5, 9.5}, {8, 9.5}};
  p.setPen(QPen(QColor(0x1d, 0x6b, 0x22), 0.7));
  p.setBrush(QColor(0x3c, 0xb0, 0x44));
  p.drawPolygon(arrow);
}

void DrawRfWaves(QPainter& p, QPointF centre, double first, double step, int count, QColor colour,
                 double width) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < count; ++i) {
    const double r = first + i * step;
    p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
  }
}

void DrawCard(QPainter& p) {
  QLinearGradient fill(0, 4, 16, 14);
  fill.setColorAt(0, QColor(0x3f, 0x8f, 0xe0));
  fill.setColorAt(1, QColor(0x14, 0x4a, 0x96));
  p.setPen(QPen(QColor(0x0e, 0x33, 0x6a), 0.6));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(1, 6, 14, 9), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf2, 0xc9, 0x4c));
  p.drawRoundedRect(QRectF(2.8, 8.8, 3.4, 2.8), 0.5, 0.5);
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawRect(QRectF(8, 9.2, 5.2, 0.9));
  p.drawRect(QRectF(8, 11.2, 3.6, 0.9));
  DrawRfWaves(p, QPointF(8, 6.5), 2.2, 2.1, 2, QColor(0xe0, 0x6a, 0x10), 1.0);
}

void DrawPadlock(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x7a, 0x80, 0x88), 1.8));
  p.drawArc(QRectF(4.2, 1.6, 7.6, 9), 0, 180 * 16);
  p.drawLine(QPointF(4.2, 6.1), QPointF(4.2, 7.5));
  p.drawLine(QPointF(11.8, 6.1), QPointF(11.8, 7.5));
  QLinearGradient fill(0, 7, 0, 15);
  fill.setColorAt(0, QColor(0xf7, 0xd3, 0x5c));
  fill.setColorAt(1, QColor(0xc4, 0x8a, 0x12));
  p.setPen(QPen(QColor(0x8a, 0x5c, 0x08), 0.6));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(2.2, 7, 11.6, 8), 1.4, 1.4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4a, 0x31, 0x05));
  p.drawEllipse(QPointF(8, 10.2), 1.2, 1.2);
  p.drawRect(QRectF(7.45, 10.5, 1.1, 2.6));
}

}  // namespace

QIcon OptionImage() { return MakeIcon(DrawGear); }

QIcon ChangePasswordImage() {
  return MakeIcon(
      [](QPainter& p) { DrawKey(p, QColor(0xf7, 0xd3, 0x5c), QColor(0xc4, 0x8a, 0x12)); });
}

QIcon AboutImage() { return MakeIcon(DrawInfo); }

QIcon ExitImage() { return MakeIcon(DrawExit); }

QIcon WindowImage() { return MakeIcon(DrawCard); }

QPixmap PadlockPicture(int size, bool with_key) {
  return Render(size, [with_key](QPainter& p) {
    if (!with_key) {
      DrawPadlock(p);
      return;
    }
    p.save();
    p.translate(-1.5, -1);
    p.scale(0.85, 0.85);
    DrawPadlock(p);
    p.restore();
    p.translate(7, 9);
    p.rotate(-35);
    p.scale(0.55, 0.55);
    DrawKey(p, QColor(0xd8, 0xdc, 0xe2), QColor(0x7a, 0x84, 0x92));
  });
}

QPixmap ProductPicture() {
  const int width = 132;
  const int height = 238;
  QPixmap pixmap(width, height);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x0d, 0x2b, 0x52));
  sky.setColorAt(1, QColor(0x1b, 0x6f, 0x8c));
  p.fillRect(pixmap.rect(), sky);

  // The lock's escutcheon plate with its card reader and lever handle.
  QLinearGradient metal(30, 0, 70, 0);
  metal.setColorAt(0, QColor(0xb8, 0xc0, 0xc8));
  metal.setColorAt(0.5, QColor(0xf4, 0xf6, 0xf8));
  metal.setColorAt(1, QColor(0x8c, 0x96, 0xa2));
  p.setPen(QPen(QColor(0x4c, 0x56, 0x62), 1.2));
  p.setBrush(metal);
  p.drawRoundedRect(QRectF(34, 28, 36, 150), 14, 14);
  p.setBrush(QColor(0x1a, 0x22, 0x2c));
  p.drawRoundedRect(QRectF(41, 44, 22, 34), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3c, 0xe0, 0x6a));
  p.drawEllipse(QPointF(52, 52), 3, 3);
  p.setBrush(QColor(0x33, 0x3d, 0x48));
  p.drawRect(QRectF(45, 64, 14, 3));

  QPainterPath lever;
  lever.moveTo(46, 112);
  lever.lineTo(108, 112);
  lever.quadTo(116, 112, 116, 120);
  lever.lineTo(116, 121);
  lever.quadTo(116, 126, 110, 126);
  lever.lineTo(46, 126);
  lever.closeSubpath();
  QLinearGradient lever_fill(0, 110, 0, 128);
  lever_fill.setColorAt(0, QColor(0xf6, 0xf8, 0xfa));
  lever_fill.setColorAt(1, QColor(0x80, 0x8a, 0x96));
  p.setPen(QPen(QColor(0x4c, 0x56, 0x62), 1.2));
  p.setBrush(lever_fill);
  p.drawPath(lever);
  p.drawEllipse(QPointF(52, 119), 10, 10);
  p.setBrush(QColor(0x26, 0x2e, 0x38));
  p.drawRoundedRect(QRectF(49, 148, 6, 14), 3, 3);

  // The key card, tilted towards the reader, with its radio waves.
  p.save();
  p.translate(86, 64);
  p.rotate(-18);
  QLinearGradient card(-18, -26, 18, 26);
  card.setColorAt(0, QColor(0x4f, 0xa3, 0xf0));
  card.setColorAt(1, QColor(0x15, 0x4e, 0x9c));
  p.setPen(QPen(QColor(0xe8, 0xf2, 0xff), 1.2));
  p.setBrush(card);
  p.drawRoundedRect(QRectF(-16, -24, 32, 48), 4, 4);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xf2, 0xc9, 0x4c));
  p.drawRoundedRect(QRectF(-10, -14, 10, 8), 1.5, 1.5);
  p.restore();
  DrawRfWaves(p, QPointF(74, 50), 10, 7, 3, QColor(0xff, 0xb0, 0x40), 2.0);

  QFont font("DejaVu Sans");
  font.setPixelSize(26);
  font.setBold(true);
  font.setItalic(true);
  p.setFont(font);
  p.setPen(QColor(0xf4, 0xf8, 0xfc));
  p.drawText(QRectF(0, 186, width, 30), Qt::AlignCenter, "Vexa");
  font.setPixelSize(10);
  font.setBold(false);
  font.setItalic(false);
  p.setFont(font);
  p.setPen(QColor(0xa8, 0xd4, 0xe8));
  p.drawText(QRectF(0, 214, width, 14), Qt::AlignCenter, "RF DOOR LOCK");
  return pixmap;
}
