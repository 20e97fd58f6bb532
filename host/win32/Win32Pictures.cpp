#include "host/win32/Win32Pictures.h"

#include "host/Pictures.h"
#include "host/win32/Win32PicturePainter.h"

namespace {

// Pixels of this colour are the icons' transparent background.
constexpr COLORREF kClear = RGB(255, 0, 255);

// The picture's edges are mixed with the face of the tool bar and buttons the images lie
// on; where it covers nothing the image list shows what lies beneath.
void AddPicture(HIMAGELIST list, int size, const korvel::TPicture& picture) {
  if (HBITMAP bitmap =
          PaintWin32Picture(picture, size, size, ::GetSysColor(COLOR_BTNFACE), kClear)) {
    ::ImageList_AddMasked(list, bitmap, kClear);
    ::DeleteObject(bitmap);
  }
}

}  // namespace

HIMAGELIST CreateActionImages() {
  HIMAGELIST list = ::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
  if (!list) return nullptr;
  for (int index = 0; const korvel::TPicture* picture = ActionPicture(index); ++index)
    AddPicture(list, 16, *picture);
  return list;
}

HICON CreateWindowIcon(int size) {
  HIMAGELIST list = ::ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 1, 0);
  if (!list) return nullptr;
  AddPicture(list, size, kWindowPicture);
  HICON icon = ::ImageList_GetIcon(list, 0, ILD_NORMAL);
  ::ImageList_Destroy(list);
  return icon;
}

HBITMAP CreatePadlockPicture(int size, bool with_key) {
  return PaintWin32Picture(with_key ? kPadlockWithKeyPicture : kPadlockPicture, size, size,
                           ::GetSysColor(COLOR_BTNFACE));
}

HBITMAP CreateProductPicture() {
  return PaintWin32Picture(kProductPicture, static_cast<int>(kProductPicture.width),
                           static_cast<int>(kProductPicture.height), RGB(0, 0, 0));
}
