// The pictures of the server's Win32 windows, drawn with GDI so that no image files ship:
// the same subjects as the Qt edition's (a gear, a key, an information sign, a door with
// an arrow, and an RF key card for the window).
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
