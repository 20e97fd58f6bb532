// The RF key card driver: the one concrete door-lock device, driving an RF card encoder
// on a serial port through the encoder libraries (librfdll, libhotel1) and the key card
// block. It reads CommPort and HotelFlag from DoorLockOptions (which must be set) at each
// use; its state is the server's PortHandle and whether the line was lost.
//
// The encoder comes back by itself: once a call fails to reach it (the line hung up, no
// reply in time, a garbled reply) or an open failed, the next Beep, WriteCard or
// ReadCard closes the old handle and opens CommPort again first. Every failure to reach
// the encoder writes one log line naming the port and the cause; the encoder's own
// refusals (no card, a card that did not take the block) are not logged. ClosePort ends
// this until OpenPort is called again.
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
  // Opens CommPort at 9600,n,8,1 and beeps once. On failure raises a message box (shown
  // once the caller's DoorlockGuard is released), writes "端口打开失败: " + CommPort to
  // the daily log and answers false.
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

 private:
  // Opens the port again when the line was lost. False (and logged) when it stays shut.
  bool Reach();
  // Passes `result` on; a failure of the libraries themselves (negative) is logged with
  // the operation's name and marks the line lost.
  int Checked(int result, const char* operation);

  bool line_lost_ = false;
};

// The server's encoder port handle: -1 before the first open, then what the last open
// returned; closing keeps it.
extern int PortHandle;

// Installs the function that shows the settings dialog modally (the windowed program
// installs one at start-up; the device itself stays free of any window toolkit).
void SetSettingsDialog(std::function<void()> show);
