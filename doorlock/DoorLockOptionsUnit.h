// The door-lock options: the encoder's serial port, the hotel code written onto every
// key card and the lock type, kept in the [DoorLockOptions] section of Option.ini under
// the keys "CommPort", "HotelFlag" and "FDoorLockType".
//
// The driver reads the fields under the device guard (DoorlockGuard); the settings
// dialog changes them under the same guard.
#pragma once

#include <string>

#include "common/OptionTable.h"

class TDoorLockOptions {
 public:
  // Keeps the path and sets every field to its default; reads nothing.
  explicit TDoorLockOptions(std::string file_name);

  // The three keys with their fields and defaults, in the order Save writes them; the
  // constructor, Load and Save all follow it.
  static korvel::OptionTable<TDoorLockOptions> Entries();

  // Reads the three keys; a missing file, section or key gives its default.
  void Load();
  // Writes the three keys, values as they stand, creating file and section when absent.
  // Throws std::runtime_error naming the file when it cannot be written.
  void Save() const;

  std::string CommPort;
  std::string HotelFlag;
  std::string DoorLockType;
  const std::string FileName;
};

// The options of the run; not owned; null until start-up sets them (common/ProgramWide.h).
extern TDoorLockOptions* DoorLockOptions;
