// Draws a picture as data (common/Picture.h) with GDI, without antialiasing. Every shape
// becomes a polygon in pixels first, so a turned shape is drawn turned (GDI under Wine
// draws its own rectangles and ellipses upright whatever the world transform); gradients
// and translucent colours are mixed pixel by pixel. Window thread only.
#pragma once

#include <windows.h>

#include "common/Picture.h"

// `picture` scaled to a bitmap of `width` x `height` pixels. `background` shows where the
// picture has no background of its own, and through its holes. The caller owns the bitmap
// (DeleteObject). Null when GDI refuses it.
HBITMAP PaintWin32Picture(const korvel::TPicture& picture, int width, int height,
                          COLORREF background);
