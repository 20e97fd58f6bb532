#include "doorlock/DoorLockOptionsUnit.h"

#include "common/IniFile.h"

TDoorLockOptions* DoorLockOptions = nullptr;

namespace {
const char kSection[] = "DoorLockOptions";
}

void TDoorLockOptions::Load() {
  const korvel::IniFile ini(FileName);
  CommPort = ini.ReadString(kSection, "CommPort", "COM1");
  HotelFlag = ini.ReadString(kSection, "HotelFlag", "");
  DoorLockType = ini.ReadString(kSection, "FDoorLockType", "RF");
}

void TDoorLockOptions::Save() const {
  korvel::IniFile ini(FileName);
  ini.WriteString(kSection, "CommPort", CommPort);
  ini.WriteString(kSection, "HotelFlag", HotelFlag);
  ini.WriteString(kSection, "FDoorLockType", DoorLockType);
  ini.Save();
}
