// The open ports of librfdll, by handle, and the one way libhotel1 reaches them.
// Handles count up from 1 and are never reused, so a handle kept after closecomm can
// never reach a port opened later. Calls are serialised by one lock.
#pragma once

#include <cstdint>
#include <vector>

#define KORVEL_ENCODER_EXPORT __attribute__((visibility("default")))

namespace korvel::encoder {

// Runs one request on the port `handle`: 0 with `reply` holding the reply data after the
// status, the encoder's status when it is not 0, or a kResult code (kResultNoEncoder for
// a handle that is not open).
KORVEL_ENCODER_EXPORT int32_t PortTransact(int32_t handle, uint8_t cmd,
                                           const std::vector<uint8_t>& data,
                                           std::vector<uint8_t>& reply) noexcept;

}  // namespace korvel::encoder
