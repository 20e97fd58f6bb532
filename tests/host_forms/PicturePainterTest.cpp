// The Qt painter of pictures as data: what each part of the format means on the pixels.
#include <gtest/gtest.h>

#include <QImage>

#include "host/Pictures.h"
#include "host/qt/QtPicturePainter.h"

// Failure messages show a colour as #aarrggbb.
void PrintTo(const QColor& colour, std::ostream* out) {
  *out << colour.name(QColor::HexArgb).toStdString();
}

namespace {

using namespace korvel;

constexpr TColour kRed{200, 0, 0};
constexpr TColour kBlack{0, 0, 0};
constexpr TGradientStop kRedStop[] = {{0, kRed}};
constexpr TGradientStop kShade[] = {{0, {0, 0, 0}}, {1, {255, 255, 255}}};
constexpr TFill kRedFill{TFillKind::Solid, kRedStop};

// Two overlapping bars merged into one outline, a hole in the left one, a bar turned by 90
// degrees at the top right, and a bar shaded from black to white along the bottom; a
// 20 x 20 design drawn at 40 x 40 pixels.
constexpr TShape kBars[] = {
    {.kind = TShapeKind::Rect,
     .fill = kRedFill,
     .line = kBlack,
     .line_width = 1,
     .box = {1, 5, 11, 10}},
    {.kind = TShapeKind::Rect,
     .fill = kRedFill,
     .line = kBlack,
     .line_width = 1,
     .box = {8, 5, 11, 10}},
};
constexpr TShape kHole[] = {
    {.kind = TShapeKind::Ellipse, .fill = {TFillKind::Background}, .box = {3, 8, 4, 4}}};
constexpr TShape kTurned[] = {{.kind = TShapeKind::Rect, .fill = kRedFill, .box = {0, 0, 3, 1}}};
constexpr TShape kShaded[] = {{.kind = TShapeKind::Rect,
                               .fill = {TFillKind::Linear, kShade, {0, 0}, {20, 0}},
                               .box = {0, 17, 20, 3}}};
constexpr TShapeGroup kGroups[] = {
    {.shapes = kBars, .merged = true},
    {.shapes = kHole},
    {.shapes = kTurned, .dx = 18, .dy = 0, .degrees = 90},
    {.shapes = kShaded},
};
constexpr TPicture kPicture{20, 20, {}, kGroups};

TEST(PicturePainterTest, ShapesLandWhereTheDataPutsThem) {
  const QImage image = PaintPicture(kPicture, 40, 40).toImage();
  ASSERT_EQ(image.size(), QSize(40, 40));
  const auto at = [&image](double x, double y) { return image.pixelColor(int(x * 2), int(y * 2)); };
  EXPECT_EQ(at(0.5, 0.5).alpha(), 0) << "no background: transparent";
  // Each bar's edge inside the other: merged, no outline inside the union.
  EXPECT_EQ(at(8, 10), QColor(200, 0, 0));
  EXPECT_EQ(at(12, 10), QColor(200, 0, 0));
  EXPECT_EQ(at(10, 4.6), QColor(0, 0, 0)) << "merged: the outline around the union";
  EXPECT_EQ(at(5, 10).alpha(), 0) << "a hole shows what lies beneath";
  EXPECT_EQ(at(17.5, 2.5), QColor(200, 0, 0)) << "turned: from x 17 to 18, y 0 to 3";
  EXPECT_EQ(at(15.5, 0.5).alpha(), 0) << "turned: not where it lay unturned";
  EXPECT_LT(at(2, 18.5).lightness(), 40);
  EXPECT_GT(at(18, 18.5).lightness(), 215);
}

// The change-password picture: the key leaning on the padlock ends inside the picture,
// its tip not cut off at the right edge.
TEST(PicturePainterTest, KeyLeaningOnThePadlockEndsInsideThePicture) {
  const QImage image = PaintPicture(kPadlockWithKeyPicture, 48, 48).toImage();
  for (int y = 0; y < 48; ++y) EXPECT_EQ(image.pixelColor(47, y).alpha(), 0) << "row " << y;
}

}  // namespace
