// Draws a picture as data (common/Picture.h) with smooth edges: the shapes through our own
// antialiased raster (common/PictureRaster.h), as GDI has none, into a 32-bit DIB section,
// and each text with GDI in its turn. Window thread only.
#pragma once

#include <windows.h>

#include <optional>

#include "common/Picture.h"

// `picture` scaled to a bitmap of `width` x `height` pixels laid on `background`, which
// shows where the picture has no background of its own, through its holes and, mixed in,
// along its edges. With `uncovered`, the pixels the picture covers nothing of take that
// colour instead (the key of a masked image list). The caller owns the bitmap
// (DeleteObject). Null when GDI refuses it.
HBITMAP PaintWin32Picture(const korvel::TPicture& picture, int width, int height,
                          COLORREF background, std::optional<COLORREF> uncovered = std::nullopt);
