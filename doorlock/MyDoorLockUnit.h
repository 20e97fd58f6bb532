// The RF key card driver: the one concrete door-lock device, driving an RF card encoder
// on a serial port through the encoder libraries (librfdll, libhotel1) and the key card
// block. It reads CommPort and HotelFlag from DoorLockOptions (which must be set) at each
// use; its state is the server's PortHandle, the line it holds open, and whether that line
// was lost or closed.
//
// The encoder comes back by itself: a WriteCard or ReadCard whose line hung up under it
// (the encoder unplugged and plugged back in) opens CommPort again and makes the call once
// more; once a call fails to reach it (the line hung up, no reply in time, a garbled
// reply) or an open failed, the next Beep, WriteCard or ReadCard closes the line it holds
// and opens CommPort again first. The line held may be
// one that PortHandle no longer names: an OpenPort while the port is open overwrites
// PortHandle with the failed second open (a port is open once at a time), and the line
// opened first stays open until the recovery closes it. Every failure to reach the
// encoder writes one log line naming the port and the cause; the encoder's own refusals
// (no card, a card that did not take the block) are not logged.
//
// ClosePort closes the port, the line held included, and nothing reopens it: until
// OpenPort, every operation goes to the closed handle and fails, unlogged.
//
// On 32-bit Windows the first call into each library writes the calling convention it
// follows to the daily log ("编码器库 rfdll.dll 调用约定: __cdecl"): a driver, while it
// lives, is the libraries' one convention observer (encoder/EncoderCalls.h).
//
// Callers reach it only through DoorlockGuard, which keeps operations from overlapping.
#pragma once

#include <cstdint>
#include <functional>

#include "doorlock/BaseDoorlockUnit.h"

class TMyDoorLock : public TBaseDoorlock {
 public:
  TMyDoorLock();
  ~TMyDoorLock() override;
  // Runs the settings dialog that the windowed program installed (SetSettingsDialog);
  // does nothing without one.
  void ShowSettings() override;
  // Opens CommPort at 9600,n,8,1 and beeps once. On failure raises a message box (shown
  // once the caller's DoorlockGuard is released) and writes "端口打开失败: " + CommPort to
  // the daily log, each followed by the port's device and why it did not open (the
  // system's reason, or the libraries' answer when the device itself opens), and answers
  // false.
  bool OpenPort() override;
  void Beep() override;
  // closecomm with PortHandle; true when the library answers more than 0.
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
  enum class LineState { kInUse, kLost, kClosed };

  // Opens the port again when the line was lost. False (and logged) when it stays shut.
  bool ReopenIfLost();
  // Passes `result` on; a failure of the libraries themselves (negative) is logged with
  // the operation's name and marks the line lost, unless the port was closed.
  int LogIfLineFailed(int result, const char* operation);
  // Runs `call`, an encoder library call on PortHandle, once the line is reached, and
  // passes its result on (kResultNoEncoder when the port stays shut). When the line hung
  // up under the call, the port is opened again and the call made once more; the log names the port
  // and both outcomes. Writing the same block twice is harmless.
  int RunOnLine(const std::function<int()>& call, const char* operation);
  // Closes the line held open, when there is one.
  void CloseHeldLine();

  LineState state_ = LineState::kInUse;
  int held_handle_ = 0;  // the line this driver opened and has not closed; 0: none
};

// The server's encoder port handle: -1 before the first open, then what the last open
// returned; closing keeps it.
extern int PortHandle;

// Installs the function that shows the settings dialog modally (the windowed program
// installs one at start-up; the device itself stays free of any window toolkit).
void SetSettingsDialog(std::function<void()> show);
