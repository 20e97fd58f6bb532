// What each interface mode brings to the host: its request handler, its Test and Options
// commands, its title and start line. Each mode's handler and back end joins the host
// here and nowhere else; the test dialogs come from the windowed view.
#pragma once

#include <functional>

#include "host/InterfaceMode.h"
#include "host/ModeOperations.h"

// The operations of `mode`. Test and Options act on the device or back end attached at
// the moment of the command (Doorlock, PoliceBackEnd, MemberBackEnd) and do nothing
// while none is. `test_dialog` is the view's test dialog of the mode (door lock, member
// card); the police Test command is ShowCurrentGuest.
TModeOperations ModeOperationsFor(TInterfaceMode mode, std::function<void()> test_dialog);

// The police Test command: the guest text of the police back end's current guest in a
// plain message box; an information box when there is no current guest. The box comes
// after the back end has returned, so no lock of the back end is held while it is on
// screen. Throws std::invalid_argument when the guest text cannot be built.
// PoliceBackEnd must be set.
void ShowCurrentGuest();
