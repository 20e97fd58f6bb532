#include "doorlock/MyDoorLockUnit.h"

#include <charconv>
#include <functional>
#include <utility>

#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/EncoderHealth.h"
#include "encoder/EncoderCalls.h"
#include "encoder/EncoderProtocol.h"
#include "encoder/KeyCardBlock.h"
#include "host/LogFileUnit.h"
#include "host/MessageBox.h"
#include "platform/SerialPort.h"

int PortHandle = -1;

namespace {

constexpr int kBeepDuration = 10;

std::function<void()>& SettingsDialog() {
  static std::function<void()> show;
  return show;
}

// Area, floor and room as decimal numbers followed by the ten digits of the start of
// validity; -1 when those are not all decimal (a card whose dates are not packed decimal).
// A card written from a date-time always has decimal digits there, the ones it was
// written from.
int64_t CardNumber(const korvel::KeyCardBlock& block) {
  using namespace korvel;
  const std::string text =
      DecimalByteText(block, card::kArea) + DecimalByteText(block, card::kFloor) +
      DecimalByteText(block, card::kRoom) + HexBytesText(block, card::kValidFrom);
  int64_t number = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() ? number : -1;
}

std::string Settings(const std::string& port) { return port + ":9600,n,8,1"; }

// Why the libraries could not reach the encoder, for the log.
std::string Cause(int result) {
  using namespace korvel::encoder;
  std::string cause;
  switch (result) {
    case kResultNoEncoder:
      cause = "线路断开或无发卡器应答";
      break;
    case kResultTimeout:
      cause = "发卡器应答超时";
      break;
    case kResultBadFrame:
      cause = "发卡器应答损坏";
      break;
    case kResultBadSettings:
      cause = "端口设置无效";
      break;
    default:
      cause = "错误";
  }
  return cause + " (" + std::to_string(result) + ")";
}

// The system's device of a port name as librfdll reads it: "COMn" in any letter case, or
// a device path as it stands.
std::string DeviceOf(const std::string& port) {
  if (port.find('/') != std::string::npos) return port;
  if (port.size() <= 3) return std::string();
  for (size_t i = 0; i < 3; ++i)
    if ((port[i] & ~0x20) != "COM"[i]) return std::string();
  long number = 0;
  const char* end = port.data() + port.size();
  const auto parsed = std::from_chars(port.data() + 3, end, number);
  const bool com = parsed.ec == std::errc() && parsed.ptr == end && number > 0;
  return com ? korvel::platform::SerialPort::DevicePath(number) : std::string();
}

// Which device the port is and why it did not open: the system's reason when the device
// itself cannot be opened, else what the libraries answered (no encoder on the line).
std::string OpenFailure(const std::string& port, int result) {
  const std::string device = DeviceOf(port);
  if (device.empty()) return port + ": 端口名称无效";
  const std::string named = device == port ? port : port + ": " + device;
  const std::string system = korvel::platform::SerialPort::OpenFailure(device);
  return named + ": " + (system.empty() ? Cause(result) : system);
}

}  // namespace

void SetSettingsDialog(std::function<void()> show) { SettingsDialog() = std::move(show); }

TMyDoorLock::TMyDoorLock() {
  korvel::encoder::SetConventionObserver(
      [](const char* library, korvel::encoder::Convention convention) {
        WriteLog(std::string("编码器库 ") + library +
                 " 调用约定: " + korvel::encoder::ConventionName(convention));
      });
}

TMyDoorLock::~TMyDoorLock() { korvel::encoder::SetConventionObserver(nullptr); }

void TMyDoorLock::ShowSettings() {
  if (SettingsDialog()) SettingsDialog()();
}

bool TMyDoorLock::OpenPort() {
  const std::string port = DoorLockOptions->CommPort;
  PortHandle = korvel::encoder::opencomm(Settings(port).c_str());
  if (PortHandle <= 0) {
    state_ = LineState::kLost;
    const std::string failure = OpenFailure(port, PortHandle);
    ShowMessageBox({"端口打开失败，请选择其它端口！\n" + failure, "提示", TMessageIcon::Error});
    WriteLog("端口打开失败: " + failure);
    NoteEncoderFailed(port, "端口打开失败: " + failure);
    return false;
  }
  // A line opened before (on another port) is out of reach now that PortHandle names
  // this one. A vendor's library may give the same handle again.
  if (held_handle_ != PortHandle) CloseHeldLine();
  held_handle_ = PortHandle;
  state_ = LineState::kInUse;
  LogIfLineFailed(korvel::encoder::dv_beep(PortHandle, kBeepDuration), "蜂鸣");
  return true;
}

bool TMyDoorLock::ReopenIfLost() {
  if (state_ != LineState::kLost) return true;
  // The line still held would keep the port from opening again.
  CloseHeldLine();
  const std::string port = DoorLockOptions->CommPort;
  PortHandle = korvel::encoder::opencomm(Settings(port).c_str());
  if (PortHandle <= 0) {
    const std::string failure = OpenFailure(port, PortHandle);
    WriteLog("端口打开失败: " + failure);
    NoteEncoderFailed(port, "端口打开失败: " + failure);
    return false;
  }
  held_handle_ = PortHandle;
  state_ = LineState::kInUse;
  WriteLog("端口已重新打开: " + port);
  return true;
}

int TMyDoorLock::LogIfLineFailed(int result, const char* operation) {
  if (state_ == LineState::kClosed) return result;
  if (result < 0) {
    state_ = LineState::kLost;
    WriteLog("发卡器通讯失败: " + DoorLockOptions->CommPort + ", " + operation + ": " +
             Cause(result));
    NoteEncoderFailed(DoorLockOptions->CommPort,
                      "发卡器通讯失败: " + std::string(operation) + ": " + Cause(result));
  } else {
    NoteEncoderAnswered(DoorLockOptions->CommPort);
  }
  return result;
}

int TMyDoorLock::RunOnLine(const std::function<int()>& call, const char* operation) {
  if (!ReopenIfLost()) return korvel::encoder::kResultNoEncoder;
  const int first = LogIfLineFailed(call(), operation);
  // A line that hung up under the call (the encoder unplugged and plugged back in) is
  // opened again at once and the call made once more: the request that met the fault need
  // not fail. An encoder that is there but silent is not asked twice.
  if (first != korvel::encoder::kResultNoEncoder || state_ != LineState::kLost || !ReopenIfLost())
    return first;
  const int second = LogIfLineFailed(call(), operation);
  WriteLog(std::string("重试") + operation + ": " + DoorLockOptions->CommPort + ", " +
           (second == 0  ? std::string("成功")
            : second < 0 ? Cause(second)
                         : "失败"));
  return second;
}

void TMyDoorLock::CloseHeldLine() {
  if (held_handle_ > 0) korvel::encoder::closecomm(held_handle_);
  held_handle_ = 0;
}

void TMyDoorLock::Beep() {
  if (ReopenIfLost()) LogIfLineFailed(korvel::encoder::dv_beep(PortHandle, kBeepDuration), "蜂鸣");
}

bool TMyDoorLock::ClosePort() {
  state_ = LineState::kClosed;
  NoteEncoderClosed(DoorLockOptions->CommPort);
  const bool closed = korvel::encoder::closecomm(PortHandle) > 0;
  // A line that a failed second open left out of PortHandle's reach is closed as well.
  if (held_handle_ != PortHandle) CloseHeldLine();
  held_handle_ = 0;
  return closed;
}

bool TMyDoorLock::WriteCard(const std::string& RegisterId, const std::string& BuildingCode,
                            const std::string& FloorCode, const std::string& RoomCode,
                            const std::string& GuestName, TDateTime StartDate, TDateTime StartTime,
                            TDateTime EndDate, TDateTime EndTime, bool IsCopy, int64_t& CardNo) {
  (void)RegisterId, (void)GuestName, (void)IsCopy;  // they do not reach the card
  korvel::KeyCardBlock block =
      korvel::GuestKeyCardBlock(DoorLockOptions->HotelFlag, {.BuildingCode = BuildingCode,
                                                             .FloorCode = FloorCode,
                                                             .RoomCode = RoomCode,
                                                             .StartDate = StartDate,
                                                             .StartTime = StartTime,
                                                             .EndDate = EndDate,
                                                             .EndTime = EndTime});
  if (RunOnLine([&] { return korvel::encoder::wrkey_t5557(PortHandle, block.data()); }, "写卡") !=
      0) {
    CardNo = -1;
    return false;
  }
  LogIfLineFailed(korvel::encoder::dv_beep(PortHandle, kBeepDuration), "蜂鸣");
  CardNo = CardNumber(block);
  return true;
}

bool TMyDoorLock::ReadCard(int64_t& CardNo) {
  korvel::KeyCardBlock block{};
  if (RunOnLine([&] { return korvel::encoder::rdkey_t5557(PortHandle, block.data()); }, "读卡") !=
      0) {
    CardNo = -1;
    return false;
  }
  LogIfLineFailed(korvel::encoder::dv_beep(PortHandle, kBeepDuration), "蜂鸣");
  CardNo = CardNumber(block);
  return true;
}

bool TMyDoorLock::EraseCard() { return true; }
