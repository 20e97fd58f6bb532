/*
 * Describes the action icons, the window icon, the padlock pictures and the product picture as
 * constexpr shape tables. Each picture is a size, an optional fill and a list of shape groups. A
 * merged group is outlined as one piece, and groups that follow it draw holes over it. Small
 * constexpr helpers build the repeated fills, circle boxes, key parts and radio waves, so each
 * table reads as data. ActionPicture maps an action's image index to its icon; the other pictures
 * are exported directly.
 */
#include "host/Pictures.h"

namespace {

using korvel::TBox;
using korvel::TColour;
using korvel::TFill;
using korvel::TFillKind;
using korvel::TGradientStop;
using korvel::TPicture;
using korvel::TPoint;
using korvel::TShape;
using korvel::TShapeGroup;
using korvel::TShapeKind;
using enum korvel::TShapeKind;

// Side of the square every icon is drawn in. All icon coordinates below use this unit, so the
// centre is (32, 32).
constexpr double kIcon = 64;

constexpr TColour kWhite{255, 255, 255};

// A solid fill is a gradient with one stop. Taking a one-element array reference makes any other
// stop count a compile error.
constexpr TFill Solid(const TGradientStop (&stop)[1]) { return {TFillKind::Solid, stop}; }
constexpr TFill Linear(std::span<const TGradientStop> stops, TPoint start, TPoint end) {
  return {TFillKind::Linear, stops, start, end};
}

// Gives the bounding box of a circle: Around(32, 32, 20.8) is {11.2, 11.2, 41.6, 41.6}.
constexpr TBox Around(double x, double y, double r) { return {x - r, y - r, 2 * r, 2 * r}; }

// The gear: eight teeth (each 12 wide, 14 deep, turned by 45 degrees from the last) around a
// wheel, one outline around them, a hole in the middle.
constexpr TGradientStop kGearStops[] = {{0, {0x8a, 0x9b, 0xb0}}, {1, {0x3c, 0x4d, 0x63}}};
// The gradient runs diagonally across the whole icon, from the first stop at the top left to the
// second at the bottom right.
constexpr TFill kGearFill = Linear(kGearStops, {0, 0}, {64, 64});
constexpr TColour kGearLine{0x2a, 0x36, 0x46};
// Each tooth lists its four corners. The third tooth is the first turned 90 degrees about the
// centre, spanning x 48 to 62 and y 26 to 38. The diagonal teeth are turned 45 degrees and
// rounded, so the corner (26, 2) becomes about (49, 6.5).
constexpr TPoint kTeeth[][4] = {
    {{26, 2}, {38, 2}, {38, 16}, {26, 16}},   {{49, 6.5}, {57.5, 15}, {47.6, 24.9}, {39.1, 16.4}},
    {{62, 26}, {62, 38}, {48, 38}, {48, 26}}, {{57.5, 49}, {49, 57.5}, {39.1, 47.6}, {47.6, 39.1}},
    {{38, 62}, {26, 62}, {26, 48}, {38, 48}}, {{15, 57.5}, {6.5, 49}, {16.4, 39.1}, {24.9, 47.6}},
    {{2, 38}, {2, 26}, {16, 26}, {16, 38}},   {{6.5, 15}, {15, 6.5}, {24.9, 16.4}, {16.4, 24.9}},
};
// Every gear part shares one fill, outline and line width, so the merged body draws as a single
// piece.
constexpr TShape GearPart(TShapeKind kind, TBox box, std::span<const TPoint> points = {}) {
  return {.kind = kind,
          .fill = kGearFill,
          .line = kGearLine,
          .line_width = 2.4,
          .box = box,
          .points = points};
}
// The wheel's top edge is at 32 - 20.8 = 11.2, above the inner end of the top tooth at y 16, so
// the teeth overlap the wheel and no gap shows between them.
constexpr TShape kGearBody[] = {
    GearPart(Polygon, {}, kTeeth[0]),        GearPart(Polygon, {}, kTeeth[1]),
    GearPart(Polygon, {}, kTeeth[2]),        GearPart(Polygon, {}, kTeeth[3]),
    GearPart(Polygon, {}, kTeeth[4]),        GearPart(Polygon, {}, kTeeth[5]),
    GearPart(Polygon, {}, kTeeth[6]),        GearPart(Polygon, {}, kTeeth[7]),
    GearPart(Ellipse, Around(32, 32, 20.8)),
};
// The hole has radius 8.8 inside the wheel's 20.8, leaving a ring 12 wide. It sits in its own
// group after the merged body and uses the Background fill kind.
constexpr TShape kGearHole[] = {{.kind = Ellipse,
                                 .fill = {TFillKind::Background},
                                 .line = kGearLine,
                                 .line_width = 2.4,
                                 .box = Around(32, 32, 8.8)}};
constexpr TShapeGroup kGear[] = {{.shapes = kGearBody, .merged = true}, {.shapes = kGearHole}};
// The third field is left empty for every icon; only kProductPicture fills it, with its sky
// gradient.
constexpr TPicture kGearPicture{kIcon, kIcon, {}, kGear};

// A key lying to the right of its bow, shaded from the top down, one outline around it and
// a hole in its bow: gold for the password change, silver leaning on the padlock.
struct TKeyColours {
  TGradientStop stops[2];
  TColour line;
};
constexpr TKeyColours kGoldKey{{{0, {0xf7, 0xd3, 0x5c}}, {1, {0xc4, 0x8a, 0x12}}},
                               {0x7a, 0x56, 0x0b}};
constexpr TKeyColours kSilverKey{{{0, {0xd8, 0xdc, 0xe2}}, {1, {0x7a, 0x84, 0x92}}},
                                 {0x4c, 0x52, 0x5b}};

// Every key part shares one gradient from y 16 to 48, just beyond the bow's 18 to 46. The shading
// therefore spans the key's height whichever part is filled.
constexpr TShape KeyPart(const TKeyColours& colours, TShapeKind kind, TBox box) {
  return {.kind = kind,
          .fill = Linear(colours.stops, {0, 16}, {0, 48}),
          .line = colours.line,
          .line_width = 2.4,
          .box = box};
}

// The hole is centred at x 14.4, left of the bow's centre at 18. Its radius of 4.8 keeps it well
// inside the bow's 14.
constexpr TShape KeyHole(const TKeyColours& colours) {
  return {.kind = Ellipse,
          .fill = {TFillKind::Background},
          .line = colours.line,
          .line_width = 2.4,
          .box = Around(14.4, 32, 4.8)};
}

// The parts are the bow, a shaft from x 28 to 60 at y 28 to 36, and two bits hanging from the
// shaft's lower edge at y 36. The longer bit (10.4) is nearer the tip.
constexpr TShape kGoldKeyBody[] = {
    KeyPart(kGoldKey, Ellipse, Around(18, 32, 14)), KeyPart(kGoldKey, Rect, {28, 28, 32, 8}),
    KeyPart(kGoldKey, Rect, {48, 36, 6.4, 10.4}), KeyPart(kGoldKey, Rect, {38.4, 36, 6.4, 7.2})};
constexpr TShape kGoldKeyHole[] = {KeyHole(kGoldKey)};
constexpr TShapeGroup kGoldKeyGroups[] = {{.shapes = kGoldKeyBody, .merged = true},
                                          {.shapes = kGoldKeyHole}};
constexpr TPicture kGoldKeyPicture{kIcon, kIcon, {}, kGoldKeyGroups};

// The information sign: a blue disc lit from the top left, a white "i".
constexpr TGradientStop kInfoStops[] = {{0, {0x7d, 0xb4, 0xf5}}, {1, {0x1f, 0x5b, 0xbf}}};
constexpr TGradientStop kWhiteStop[] = {{0, kWhite}};
constexpr TShape kInfo[] = {
    {.kind = Ellipse,
     .fill = {TFillKind::Radial, kInfoStops, {24, 20}, {}, 40},
     .line = {0x15, 0x3f, 0x86},
     .line_width = 2.8,
     .box = Around(32, 32, 28.8)},
    {.kind = Ellipse, .fill = Solid(kWhiteStop), .box = Around(32, 18.4, 5.2)},
    {.kind = RoundRect, .fill = Solid(kWhiteStop), .box = {27.2, 27.2, 9.6, 24.8}, .corner = 2.4},
};
constexpr TShapeGroup kInfoGroups[] = {{kInfo}};
constexpr TPicture kInfoPicture{kIcon, kIcon, {}, kInfoGroups};

// The exit: a door frame, the door swung open with its knob, a green arrow leaving.
constexpr TColour kWood{0x5a, 0x3a, 0x1e};
constexpr TGradientStop kFrameStop[] = {{0, {0xd8, 0xc8, 0xa8}}};
constexpr TGradientStop kDoorStop[] = {{0, {0xa0, 0x62, 0x2d}}};
constexpr TGradientStop kKnobStop[] = {{0, {0xf0, 0xd0, 0x60}}};
constexpr TGradientStop kArrowStop[] = {{0, {0x3c, 0xb0, 0x44}}};
// The open door runs from the frame's left edge at x 6 to x 28. Its right edge sits 6 lower than
// its left at both ends (12 and 64 against 6 and 58), so the door looks swung open past the
// frame's bottom at 58.
constexpr TPoint kDoor[] = {{6, 6}, {28, 12}, {28, 64}, {6, 58}};
// The arrow has a shaft 12 high from x 32 to 46 (y 26 to 38) and a head from y 16 to 48 with its
// point at (62, 32).
constexpr TPoint kArrow[] = {{32, 26}, {46, 26}, {46, 16}, {62, 32}, {46, 48}, {46, 38}, {32, 38}};
constexpr TShape kExit[] = {
    {.kind = Rect,
     .fill = Solid(kFrameStop),
     .line = kWood,
     .line_width = 2.8,
     .box = {6, 6, 32, 52}},
    {.kind = Polygon, .fill = Solid(kDoorStop), .line = kWood, .line_width = 2.8, .points = kDoor},
    {.kind = Ellipse,
     .fill = Solid(kKnobStop),
     .line = kWood,
     .line_width = 2.8,
     .box = Around(22.4, 36, 2.8)},
    {.kind = Polygon,
     .fill = Solid(kArrowStop),
     .line = {0x1d, 0x6b, 0x22},
     .line_width = 2.8,
     .points = kArrow},
};
constexpr TShapeGroup kExitGroups[] = {{kExit}};
constexpr TPicture kExitPicture{kIcon, kIcon, {}, kExitGroups};

// Radio waves: arcs over the top quarter of circles around one centre.
constexpr TShape Wave(TPoint centre, double radius, TColour colour, double width) {
  return {.kind = Arc,
          .line = colour,
          .line_width = width,
          .box = Around(centre.x, centre.y, radius),
          .from = 45,
          .sweep = 90};
}

// The RF key card of the window icon.
constexpr TGradientStop kCardStops[] = {{0, {0x3f, 0x8f, 0xe0}}, {1, {0x14, 0x4a, 0x96}}};
constexpr TGradientStop kChipStop[] = {{0, {0xf2, 0xc9, 0x4c}}};
constexpr TGradientStop kStripeStop[] = {{0, {255, 255, 255, 200}}};
constexpr TColour kCardWaves{0xe0, 0x6a, 0x10};
// Both waves are centred at (32, 26), just below the card's top edge at y 24. The outer one, with
// radius 17.2, rises to y 8.8, well above the card.
constexpr TShape kCard[] = {
    {.kind = RoundRect,
     .fill = Linear(kCardStops, {0, 16}, {64, 56}),
     .line = {0x0e, 0x33, 0x6a},
     .line_width = 2.4,
     .box = {4, 24, 56, 36},
     .corner = 6},
    {.kind = RoundRect, .fill = Solid(kChipStop), .box = {11.2, 35.2, 13.6, 11.2}, .corner = 2},
    {.kind = Rect, .fill = Solid(kStripeStop), .box = {32, 36.8, 20.8, 3.6}},
    {.kind = Rect, .fill = Solid(kStripeStop), .box = {32, 44.8, 14.4, 3.6}},
    Wave({32, 26}, 8.8, kCardWaves, 4),
    Wave({32, 26}, 17.2, kCardWaves, 4),
};
constexpr TShapeGroup kCardGroups[] = {{kCard}};

// The padlock: a steel shackle over a brass body with its keyhole.
constexpr TColour kSteel{0x7a, 0x80, 0x88};
// The legs run from y 24.4, the middle of the arc's box (6.4 + 36 / 2), where a half arc from 0
// sweeping 180 has its ends. Their x values are the box's edges, 16.8 and 16.8 + 30.4 = 47.2. They
// end at y 30, inside the body, whose top is at 28.
constexpr TPoint kShackleLeft[] = {{16.8, 24.4}, {16.8, 30}};
constexpr TPoint kShackleRight[] = {{47.2, 24.4}, {47.2, 30}};
// These are the same two stops as the gold key's gradient.
constexpr TGradientStop kBrassStops[] = {{0, {0xf7, 0xd3, 0x5c}}, {1, {0xc4, 0x8a, 0x12}}};
constexpr TGradientStop kKeyholeStop[] = {{0, {0x4a, 0x31, 0x05}}};
constexpr TShape kPadlock[] = {
    {.kind = Arc,
     .line = kSteel,
     .line_width = 7.2,
     .box = {16.8, 6.4, 30.4, 36},
     .from = 0,
     .sweep = 180},
    {.kind = Line, .line = kSteel, .line_width = 7.2, .points = kShackleLeft},
    {.kind = Line, .line = kSteel, .line_width = 7.2, .points = kShackleRight},
    {.kind = RoundRect,
     .fill = Linear(kBrassStops, {0, 28}, {0, 60}),
     .line = {0x8a, 0x5c, 0x08},
     .line_width = 2.4,
     .box = {8.8, 28, 46.4, 32},
     .corner = 5.6},
    {.kind = Ellipse, .fill = Solid(kKeyholeStop), .box = Around(32, 40.8, 4.8)},
    {.kind = Rect, .fill = Solid(kKeyholeStop), .box = {29.8, 42, 4.4, 10.4}},
};
constexpr TShapeGroup kPadlockGroups[] = {{kPadlock}};

// The same four parts as kGoldKeyBody, in the silver colours.
constexpr TShape kSilverKeyBody[] = {KeyPart(kSilverKey, Ellipse, Around(18, 32, 14)),
                                     KeyPart(kSilverKey, Rect, {28, 28, 32, 8}),
                                     KeyPart(kSilverKey, Rect, {48, 36, 6.4, 10.4}),
                                     KeyPart(kSilverKey, Rect, {38.4, 36, 6.4, 7.2})};
constexpr TShape kSilverKeyHole[] = {KeyHole(kSilverKey)};
// The body and hole groups take the same four numbers, so the hole stays over the bow; only the
// body group is merged.
constexpr TShapeGroup kPadlockWithKeyGroups[] = {
    {kPadlock, -6, -4, 0, 0.85},
    {kSilverKeyBody, 21, 36, -35, 0.55, true},
    {kSilverKeyHole, 21, 36, -35, 0.55},
};

// The product picture, in pixels.
constexpr TGradientStop kSkyStops[] = {{0, {0x0d, 0x2b, 0x52}}, {1, {0x1b, 0x6f, 0x8c}}};
// Three stops put the light band in the middle. The gradient runs from x 30 to 70, against the
// plate's x 34 to 70.
constexpr TGradientStop kPlateStops[] = {
    {0, {0xb8, 0xc0, 0xc8}}, {0.5, {0xf4, 0xf6, 0xf8}}, {1, {0x8c, 0x96, 0xa2}}};
constexpr TGradientStop kLeverStops[] = {{0, {0xf6, 0xf8, 0xfa}}, {1, {0x80, 0x8a, 0x96}}};
constexpr TGradientStop kReaderStop[] = {{0, {0x1a, 0x22, 0x2c}}};
constexpr TGradientStop kLightStop[] = {{0, {0x3c, 0xe0, 0x6a}}};
constexpr TGradientStop kSlotStop[] = {{0, {0x33, 0x3d, 0x48}}};
constexpr TGradientStop kLockHoleStop[] = {{0, {0x26, 0x2e, 0x38}}};
constexpr TColour kMetalLine{0x4c, 0x56, 0x62};
// Shared by the handle bar and its round boss, so both shade together from y 110 to 128, around
// the bar's y 112 to 126.
constexpr TFill kLeverFill = Linear(kLeverStops, {0, 110}, {0, 128});
// The plate is 36 wide and 150 high. The handle bar runs from x 46 to 116, past the plate's right
// edge at 70, while its boss at (52, 119) stays on the plate.
constexpr TShape kLock[] = {
    {.kind = RoundRect,
     .fill = Linear(kPlateStops, {30, 0}, {70, 0}),
     .line = kMetalLine,
     .line_width = 1.2,
     .box = {34, 28, 36, 150},
     .corner = 14},
    {.kind = RoundRect,
     .fill = Solid(kReaderStop),
     .line = kMetalLine,
     .line_width = 1.2,
     .box = {41, 44, 22, 34},
     .corner = 4},
    {.kind = Ellipse, .fill = Solid(kLightStop), .box = Around(52, 52, 3)},
    {.kind = Rect, .fill = Solid(kSlotStop), .box = {45, 64, 14, 3}},
    {.kind = RoundRect,
     .fill = kLeverFill,
     .line = kMetalLine,
     .line_width = 1.2,
     .box = {46, 112, 70, 14},
     .corner = 7},
    {.kind = Ellipse,
     .fill = kLeverFill,
     .line = kMetalLine,
     .line_width = 1.2,
     .box = Around(52, 119, 10)},
    {.kind = RoundRect,
     .fill = Solid(kLockHoleStop),
     .line = kMetalLine,
     .line_width = 1.2,
     .box = {49, 148, 6, 14},
     .corner = 3},
};
constexpr TGradientStop kHeldCardStops[] = {{0, {0x4f, 0xa3, 0xf0}}, {1, {0x15, 0x4e, 0x9c}}};
// The card is drawn about the origin (x -16 to 16, y -24 to 24). Its gradient's ends at (-18, -26)
// and (18, 26) lie just outside its corners.
constexpr TShape kHeldCard[] = {
    {.kind = RoundRect,
     .fill = Linear(kHeldCardStops, {-18, -26}, {18, 26}),
     .line = {0xe8, 0xf2, 0xff},
     .line_width = 1.2,
     .box = {-16, -24, 32, 48},
     .corner = 4},
    {.kind = RoundRect, .fill = Solid(kChipStop), .box = {-10, -14, 10, 8}, .corner = 1.5},
};
constexpr TColour kProductWaves{0xff, 0xb0, 0x40};
// Three waves of radius 10, 17 and 24 share the centre (74, 50). Both text boxes span the
// picture's full width of 132, starting at y 186 and 214.
constexpr TShape kBrand[] = {
    Wave({74, 50}, 10, kProductWaves, 2),
    Wave({74, 50}, 17, kProductWaves, 2),
    Wave({74, 50}, 24, kProductWaves, 2),
    {.kind = Text,
     .line = {0xf4, 0xf8, 0xfc},
     .box = {0, 186, 132, 30},
     .text = "Vexa",
     .font = "DejaVu Sans",
     .font_pixels = 26,
     .bold = true,
     .italic = true},
    {.kind = Text,
     .line = {0xa8, 0xd4, 0xe8},
     .box = {0, 214, 132, 14},
     .text = "RF DOOR LOCK",
     .font = "DejaVu Sans",
     .font_pixels = 10},
};
constexpr TShapeGroup kProductGroups[] = {{kLock}, {kHeldCard, 86, 64, -18}, {kBrand}};

}  // namespace

// Cases 0 to 3 match the image_index values of the Option, ChangePassword, About and Exit actions
// in MainWindowLayout.cpp. Test's -1, or any other value, gives null, meaning no picture. The
// pointers returned are to namespace-scope constants and live for the whole run.
const korvel::TPicture* ActionPicture(int image_index) {
  switch (image_index) {
    case 0:
      return &kGearPicture;
    case 1:
      return &kGoldKeyPicture;
    case 2:
      return &kInfoPicture;
    case 3:
      return &kExitPicture;
  }
  return nullptr;
}

// The exported icons use the same 64 by 64 square; only the product picture has its own size and
// fill.
const korvel::TPicture kWindowPicture{kIcon, kIcon, {}, kCardGroups};
const korvel::TPicture kPadlockPicture{kIcon, kIcon, {}, kPadlockGroups};
const korvel::TPicture kPadlockWithKeyPicture{kIcon, kIcon, {}, kPadlockWithKeyGroups};
// The sky gradient runs from top to bottom over the picture's full height of 238.
const korvel::TPicture kProductPicture{132, 238, Linear(kSkyStops, {0, 0}, {0, 238}),
                                       kProductGroups};
