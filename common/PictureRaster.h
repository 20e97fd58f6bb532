// Draws a picture as data (common/Picture.h) into 32-bit pixels with smooth edges, for a
// toolkit whose own painter has none (GDI): each pixel takes a shape's colour in the share
// of it the shape covers, measured exactly along four lines a pixel, as Qt's antialiased
// painter mixes it. Outlines have round joins; arcs end round, lines square. Plain
// computation, no toolkit; thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/Picture.h"

namespace korvel {

// A text shape, the box it takes in pixels and its font size in pixels: the toolkit
// writes it into the pixels, which hold everything drawn before it.
using TWriteText = std::function<void(const TShape& text, TBox box, double font_pixels)>;

// Draws `picture` scaled to `pixels`, `width` x `height` row by row from the top, each
// 0x00RRGGBB (the layout of a 32-bit Windows DIB), shape by shape; texts go to `write` in
// their turn. Every pixel starts as `background`, which also shows through holes. Returns
// how much of each pixel the picture covers, in the same order: 0 (the background alone)
// to 255; a hole takes its share away again. `pixels` must hold width x height values.
std::vector<uint8_t> RasterPicture(const TPicture& picture, std::span<uint32_t> pixels, int width,
                                   int height, TColour background, const TWriteText& write);

}  // namespace korvel
