// The pictures of the server's Win32 windows (host/Pictures.h) as GDI bitmaps, icons and
// image lists.
#pragma once

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

// The action images at 16 x 16 pixels, in the order of their indexes: 0 the options (a
// gear), 1 the password change (a key), 2 the about box (an information sign), 3 exit (a
// door with an arrow leaving it). The caller owns the list (ImageList_Destroy). Null when
// Windows refuses the list.
HIMAGELIST CreateActionImages();

// The main window's icon, an RF key card, `size` pixels square. The caller owns the icon
// (DestroyIcon). Null when Windows refuses it.
HICON CreateWindowIcon(int size);

// The password dialogs' padlock, `size` pixels square on the dialog face colour; with
// `with_key`, a silver key leans on a smaller padlock. The caller owns the bitmap
// (DeleteObject). Null when GDI refuses it.
HBITMAP CreatePadlockPicture(int size, bool with_key);

// The about box's product picture, 132 x 238 pixels: a door lock with its card reader and
// lever handle, a key card held to the reader, "Vexa" and "RF DOOR LOCK" beneath. The
// caller owns the bitmap (DeleteObject). Null when GDI refuses it.
HBITMAP CreateProductPicture();
