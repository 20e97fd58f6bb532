// The door-lock options: the encoder's serial port, the hotel code written onto every
// key card and the lock type, kept in the [DoorLockOptions] section of Option.ini under
// the keys "CommPort", "HotelFlag" and "FDoorLockType".
//
// The driver reads the fields under the device guard (DoorlockGuard); the settings
// dialog changes them under the same guard.
#pragma once

#include <string>

class TDoorLockOptions {
 public:
  // Keeps the path; reads nothing.
  explicit TDoorLockOptions(std::string file_name) : FileName(std::move(file_name)) {}

  // Reads the three keys; a missing file, section or key gives its default.
  void Load();
  // Writes the three keys, values as they stand, creating file and section when absent.
  // Throws std::runtime_error naming the file when it cannot be written.
  void Save() const;

  std::string CommPort = "COM1";
  std::string HotelFlag;
  std::string DoorLockType = "RF";
  const std::string FileName;
};

// The options of the run; null until start-up makes them.
extern TDoorLockOptions* DoorLockOptions;
