// The pictures of the server's windows (host/Pictures.h) as Qt icons and pixmaps.
#pragma once

#include <QIcon>
#include <QPixmap>

// The action images, in the order of their indexes.
QIcon OptionImage();          // 0: a gear
QIcon ChangePasswordImage();  // 1: a key
QIcon AboutImage();           // 2: an information sign
QIcon ExitImage();            // 3: a door with an arrow leaving it

// The main window's icon: an RF key card.
QIcon WindowImage();

// A padlock, `size` pixels square; with_key adds a key leaning on it.
QPixmap PadlockPicture(int size, bool with_key);

// The about box's product picture, 132 x 238: a door lock and its key card.
QPixmap ProductPicture();
