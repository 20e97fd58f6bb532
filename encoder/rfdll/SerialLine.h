// One open serial line to a card encoder, speaking the encoder protocol over the
// system's serial port, which it owns. Not thread-safe: the port table lets one call at a
// time reach a line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "encoder/rfdll/PortSettings.h"
#include "platform/SerialPort.h"

namespace korvel::encoder {

using platform::SerialPort;

class SerialLine {
 public:
  // Opens and configures the line (raw, the given speed and framing, no flow control).
  // Null with `result` set to kResultNoEncoder when the device cannot be opened or is
  // not a serial line.
  static std::unique_ptr<SerialLine> Open(const PortSettings& settings, int32_t& result);

  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Sends one request and waits for its reply, skipping bytes that are not it. Returns 0
  // with `reply` holding the reply data after the status byte, the encoder's status when
  // it is not 0, or a kResult code: kResultTimeout when no reply came in time,
  // kResultBadFrame when only bytes that were no reply came, kResultNoEncoder when the
  // line hung up.
  int32_t Transact(uint8_t cmd, const std::vector<uint8_t>& data, std::vector<uint8_t>& reply);

 private:
  SerialLine(std::unique_ptr<SerialPort> port, unsigned baud)
      : port_(std::move(port)), baud_(baud) {}

  std::unique_ptr<SerialPort> port_;
  unsigned baud_;
  uint8_t seq_ = 0;
};

}  // namespace korvel::encoder
