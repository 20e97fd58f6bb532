// The RF key card driver: the one concrete door-lock device, driving an RF card encoder
// on a serial port through the encoder libraries (librfdll, libhotel1) and the key card
// block. It reads CommPort and HotelFlag from DoorLockOptions at each use.
//
// Callers reach it only through DoorlockGuard, which keeps operations from overlapping.
#pragma once

#include "doorlock/BaseDoorlockUnit.h"

class TMyDoorLock : public TBaseDoorlock {
 public:
  void ShowSettings() override;
  bool OpenPort() override;
  void Beep() override;
  bool ClosePort() override;
  // Throws std::invalid_argument when a building, floor or room code is not a decimal
  // number from 0 to 255; nothing is written then and CardNo is unchanged.
  bool WriteCard(const std::string& RegisterId, const std::string& BuildingCode,
                 const std::string& FloorCode, const std::string& RoomCode,
                 const std::string& GuestName, TDateTime StartDate, TDateTime StartTime,
                 TDateTime EndDate, TDateTime EndTime, bool IsCopy, int64_t& CardNo) override;
  bool ReadCard(int64_t& CardNo) override;
  bool EraseCard() override;
};
