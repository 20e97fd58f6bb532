// The RF key card driver: the one concrete door-lock device, driving an RF card encoder
// on a serial port through the encoder libraries (librfdll, libhotel1) and the key card
// block. It reads CommPort and HotelFlag from DoorLockOptions (which must be set) at each
// use; its only state is the server's PortHandle.
//
// Callers reach it only through DoorlockGuard, which keeps operations from overlapping.
#pragma once

#include <cstdint>
#include <functional>

#include "doorlock/BaseDoorlockUnit.h"

class TMyDoorLock : public TBaseDoorlock {
 public:
  // Runs the settings dialog that the windowed program installed (SetSettingsDialog);
  // does nothing without one.
  void ShowSettings() override;
  // Opens CommPort at 9600,n,8,1 and beeps once. On failure shows a message box, writes
  // "端口打开失败: " + CommPort to the daily log and answers false.
  bool OpenPort() override;
  void Beep() override;
  bool ClosePort() override;
  // Throws std::invalid_argument when a building, floor or room code is not a decimal
  // number from 0 to 255; nothing is written then and CardNo is unchanged.
  bool WriteCard(const std::string& RegisterId, const std::string& BuildingCode,
                 const std::string& FloorCode, const std::string& RoomCode,
                 const std::string& GuestName, TDateTime StartDate, TDateTime StartTime,
                 TDateTime EndDate, TDateTime EndTime, bool IsCopy, int64_t& CardNo) override;
  // A card whose start of validity holds digits above 9 still reads (true) but has no
  // card number: CardNo is then -1.
  bool ReadCard(int64_t& CardNo) override;
  // Touches nothing and answers true.
  bool EraseCard() override;
};

// The server's encoder port handle: -1 before the first open, then what the last open
// returned; closing keeps it.
extern int PortHandle;

// Installs the function that shows the settings dialog modally (the windowed program
// installs one at start-up; the device itself stays free of any window toolkit).
void SetSettingsDialog(std::function<void()> show);
