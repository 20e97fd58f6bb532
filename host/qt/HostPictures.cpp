/*
 * Paints the program's TPicture drawings into Qt icons and pixmaps through PaintPicture; the
 * action icons come from ActionPicture by index.
 */
#include "host/qt/HostPictures.h"

#include "host/Pictures.h"
#include "host/qt/QtPicturePainter.h"

namespace {

QIcon MakeIcon(const korvel::TPicture& picture) {
  QIcon icon;
  // With four painted sizes Qt picks the closest one, such as 16 for the tool bar's 16x16 icons,
  // instead of scaling a single image.
  for (int size : {16, 24, 32, 48}) icon.addPixmap(PaintPicture(picture, size, size));
  return icon;
}

}  // namespace

QIcon OptionImage() { return MakeIcon(*ActionPicture(0)); }

QIcon ChangePasswordImage() { return MakeIcon(*ActionPicture(1)); }

QIcon AboutImage() { return MakeIcon(*ActionPicture(2)); }

QIcon ExitImage() { return MakeIcon(*ActionPicture(3)); }

QIcon WindowImage() { return MakeIcon(kWindowPicture); }

QPixmap PadlockPicture(int size, bool with_key) {
  return PaintPicture(with_key ? kPadlockWithKeyPicture : kPadlockPicture, size, size);
}

QPixmap ProductPicture() {
  return PaintPicture(kProductPicture, static_cast<int>(kProductPicture.width),
                      static_cast<int>(kProductPicture.height));
}
