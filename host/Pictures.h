// The pictures of the server's windows as data (common/Picture.h), so that no image files
// ship and each toolkit's painter draws the same shapes. Icons are drawn in a 64 x 64
// design space, the product picture in its 132 x 238 pixels.
#pragma once

#include "common/Picture.h"

// The action images of kMainWindowLayout, by their image index (0 to 3): the options (a
// gear), the password change (a gold key), the about box (an information sign), exit (a
// door with an arrow leaving it). Null for any other index.
const korvel::TPicture* ActionPicture(int image_index);

// The main window's icon: an RF key card.
extern const korvel::TPicture kWindowPicture;

// The password prompt's padlock.
extern const korvel::TPicture kPadlockPicture;
// The change-password dialog's picture: a smaller padlock with a silver key leaning on it.
extern const korvel::TPicture kPadlockWithKeyPicture;

// The about box's product picture: a door lock with its card reader and lever handle, a
// key card held to the reader with its radio waves, "Vexa" and "RF DOOR LOCK" beneath.
extern const korvel::TPicture kProductPicture;
