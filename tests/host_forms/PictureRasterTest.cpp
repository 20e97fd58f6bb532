// The smooth raster that the Win32 painter draws pictures with (common/PictureRaster.h),
// held against the Qt painter's rendering of the same data: the server's icons at the
// sizes the windows show them, both laid on a dialog face.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/PictureRaster.h"
#include "host/Pictures.h"
#include "host/qt/QtPicturePainter.h"

namespace {

using korvel::TPicture;

constexpr korvel::TColour kFace{0xf0, 0xf0, 0xf0};

struct TRastered {
  QImage image;
  std::vector<uint8_t> cover;
};

TRastered Raster(const TPicture& picture, int size) {
  std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
  std::vector<uint8_t> cover = korvel::RasterPicture(
      picture, pixels, size, size, kFace,
      [](const korvel::TShape&, korvel::TBox, double) { FAIL() << "no icon has text"; });
  QImage image(size, size, QImage::Format_RGB32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.setPixel(x, y, 0xFF000000u | pixels[y * size + x]);
  return {image, cover};
}

QImage QtOnFace(const TPicture& picture, int size) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(QColor(kFace.r, kFace.g, kFace.b));
  QPainter painter(&image);
  painter.drawPixmap(0, 0, PaintPicture(picture, size, size));
  return image;
}

int Difference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

struct TCase {
  const char* name;
  const TPicture* picture;
  int size;
};

// A painter that mixes nothing at the edges differs from Qt's by a third of the colour
// range along every edge, 15 to 24 on average at 16 pixels: these bounds leave room only
// for the two painters' own small differences (Qt draws lines of a pixel or less with a
// stroker of its own, and bevels the joins).
TEST(PictureRasterTest, IconsMatchTheQtRenderingOfTheSameData) {
  const TCase cases[] = {
      {"gear", ActionPicture(0), 16},        {"gold key", ActionPicture(1), 16},
      {"information", ActionPicture(2), 16}, {"exit", ActionPicture(3), 16},
      {"key card", &kWindowPicture, 16},     {"key card", &kWindowPicture, 32},
      {"padlock", &kPadlockPicture, 48},     {"padlock with key", &kPadlockWithKeyPicture, 48},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " at " << c.size << " px");
    const QImage raster = Raster(*c.picture, c.size).image;
    const QImage qt = QtOnFace(*c.picture, c.size);
    const int pixels = c.size * c.size;
    long total = 0;
    int far_off = 0;  // pixels off by more than a quarter of the range
    for (int y = 0; y < c.size; ++y) {
      for (int x = 0; x < c.size; ++x) {
        const int difference = Difference(raster.pixel(x, y), qt.pixel(x, y));
        total += difference;
        far_off += difference > 64;
      }
    }
    EXPECT_LE(double(total) / pixels, 8.0) << "mean difference";
    EXPECT_LE(far_off, pixels / 100) << "pixels far off";
  }
}

// What the image lists' masks are made of: the gear's hole and the ground around the
// picture are uncovered, so the tool bar shows through them; the wheel is covered.
TEST(PictureRasterTest, GearAt16PixelsKeepsItsRoundHoleOpen) {
  const std::vector<uint8_t> cover = Raster(*ActionPicture(0), 16).cover;
  const auto at = [&cover](int x, int y) { return int(cover[y * 16 + x]); };
  EXPECT_EQ(at(0, 0), 0) << "outside the gear";
  EXPECT_EQ(at(7, 7), 0) << "the hole";
  EXPECT_EQ(at(8, 8), 0) << "the hole";
  EXPECT_EQ(at(4, 8), 255) << "the wheel";
  EXPECT_EQ(at(11, 8), 255) << "the wheel";
}

}  // namespace
