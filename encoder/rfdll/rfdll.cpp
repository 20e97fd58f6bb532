// librfdll: opencomm, closecomm and dv_beep, and the table of open ports.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "encoder/EncoderLibrary.h"
#include "encoder/EncoderProtocol.h"
#include "encoder/rfdll/PortSettings.h"
#include "encoder/rfdll/PortTable.h"
#include "encoder/rfdll/SerialLine.h"

namespace korvel::encoder {
namespace {

// Every open line by handle, behind one mutex; next_handle only counts up from 1, so a closed
// handle is never handed out again in this process.
struct PortTable {
  std::mutex mutex;
  std::map<int32_t, std::unique_ptr<SerialLine>> lines;
  int32_t next_handle = 1;
};

// Built on first use; a function-local static is initialized once even when the first calls race.
PortTable& Ports() {
  static PortTable table;
  return table;
}

int32_t Open(const char* text) {
  if (text == nullptr) return kResultBadSettings;
  PortSettings settings;
  if (const int32_t result = ParsePortSettings(text, settings); result != 0) return result;
  int32_t result = 0;
  std::unique_ptr<SerialLine> line = SerialLine::Open(settings, result);
  if (!line) return result;
  // An open port with nobody answering on it is no encoder.
  std::vector<uint8_t> reply;
  // The open command is the handshake. A garbled answer passes on as kResultBadFrame, while a
  // time-out, a hang-up or any encoder status counts as no encoder, and `line` then closes as it
  // goes out of scope. The table lock is not held yet, so a slow handshake does not stall calls on
  // other ports.
  result = line->Transact(kCmdOpen, {}, reply);
  if (result == kResultBadFrame) return result;
  if (result != 0) return kResultNoEncoder;
  PortTable& ports = Ports();
  std::lock_guard<std::mutex> lock(ports.mutex);
  const int32_t handle = ports.next_handle++;
  ports.lines.emplace(handle, std::move(line));
  return handle;
}

}  // namespace

}  // namespace korvel::encoder

using namespace korvel::encoder;

extern "C" KORVEL_ENCODER_EXPORT int32_t korvel_port_transact(int32_t handle, uint8_t cmd,
                                                              const uint8_t* data, uint32_t size,
                                                              uint8_t* reply, uint32_t capacity,
                                                              uint32_t* reply_size) {
  try {
    PortTable& ports = Ports();
    // The lock stays held through the whole Transact, so only one call at a time reaches any line,
    // and closecomm cannot free a line while it is in use.
    std::lock_guard<std::mutex> lock(ports.mutex);
    const auto found = ports.lines.find(handle);
    if (found == ports.lines.end()) return kResultNoEncoder;
    std::vector<uint8_t> answer;
    const int32_t result =
        found->second->Transact(cmd, std::vector<uint8_t>(data, data + size), answer);
    if (result != 0) return result;
    // A reply longer than the caller's buffer is reported as a bad frame, and nothing is copied.
    if (answer.size() > capacity) return kResultBadFrame;
    std::copy(answer.begin(), answer.end(), reply);
    *reply_size = static_cast<uint32_t>(answer.size());
    return 0;
  } catch (...) {
    return kResultNoEncoder;
  }
}

extern "C" KORVEL_ENCODER_EXPORT int KORVEL_ENCODER_CALL opencomm(const char* settings) {
  try {
    return Open(settings);
  } catch (...) {
    return kResultNoEncoder;
  }
}

extern "C" KORVEL_ENCODER_EXPORT int KORVEL_ENCODER_CALL closecomm(int handle) {
  try {
    PortTable& ports = Ports();
    std::lock_guard<std::mutex> lock(ports.mutex);
    // Returns 1, not 0, when the handle was open; an unknown or already closed handle gives
    // kResultNoEncoder.
    return ports.lines.erase(handle) == 1 ? 1 : kResultNoEncoder;
  } catch (...) {
    return kResultNoEncoder;
  }
}

extern "C" KORVEL_ENCODER_EXPORT int KORVEL_ENCODER_CALL dv_beep(int handle, int duration) {
  // Clamps to one byte: -5 sends 0 and 300 sends 255.
  const uint8_t clamped = static_cast<uint8_t>(duration < 0 ? 0 : duration > 255 ? 255 : duration);
  std::vector<uint8_t> reply;
  return PortTransact(handle, kCmdBeep, {clamped}, reply);
}
