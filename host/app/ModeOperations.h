// What the interface modes do differently once the host runs: which handler serves a
// request, and what the main window's Test command shows. Each mode's handler and test
// dialog joins the host here and nowhere else.
#pragma once

#include <memory>

#include "host/InterfaceMode.h"
#include "host/MessageHandler.h"
#include "host/forms/MainFormUnit.h"

// The handler of the run's InterfaceMode for one connection.
std::unique_ptr<TMessageHandler> MakeModeHandler(TInfoMemo* info_memo);

// The Test command of `mode`; empty while the mode has none.
TMainForm::TTestAction TestActionFor(TInterfaceMode mode);

// The police Test command: the guest text of the police back end's current guest in a
// plain message box; an information box when there is no current guest. Throws
// std::invalid_argument when the guest text cannot be built. PoliceBackEnd must be set.
void ShowCurrentGuest();
