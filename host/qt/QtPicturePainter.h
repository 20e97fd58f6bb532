// Draws a picture as data (common/Picture.h) with QPainter, antialiased, gradients and
// translucent colours as the data gives them. Window thread only.
#pragma once

#include <QPixmap>

#include "common/Picture.h"

// `picture` scaled to `width` x `height` pixels; where it has no background the pixmap is
// transparent, and so are its holes.
QPixmap PaintPicture(const korvel::TPicture& picture, int width, int height);
