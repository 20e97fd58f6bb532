// The interface mode of the run: which requests the listener serves and which titles
// the windows show. Set once by start-up before the listener starts; read everywhere.
#pragma once

#include <cstdint>
#include <string>

// GCC 12's -Wshadow takes a scoped enumerator for a second declaration of the global
// `Doorlock`; the two never meet, since the enumerator is always written qualified.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class TInterfaceMode : int32_t { Doorlock = 1, Police = 2, Member = 3 };
#pragma GCC diagnostic pop

// The mode of the run; Doorlock until start-up sets it (common/ProgramWide.h).
extern TInterfaceMode InterfaceMode;

// The interface title of a mode: window caption, application title, about box.
std::string InterfaceTitle(TInterfaceMode mode);
// The line the main window shows when the mode's listener starts.
std::string ListenerStartLine(TInterfaceMode mode);
