// The open ports of librfdll, by handle, and the one way libhotel1 reaches them.
// Handles count up from 1 and are never reused, so a handle kept after closecomm can
// never reach a port opened later. Calls are serialised by one lock.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/EncoderProtocol.h"

// On Windows the .def files name what the DLLs export; elsewhere symbols are hidden
// unless marked.
#ifdef _WIN32
#define KORVEL_ENCODER_EXPORT
#else
#define KORVEL_ENCODER_EXPORT __attribute__((visibility("default")))
#endif

// Runs one request on the port `handle`: 0 with the reply data after the status copied
// to `reply` (at most `capacity` bytes; `reply_size` set to their count), the encoder's
// status when it is not 0, or a kResult code (kResultNoEncoder for a handle that is not
// open, kResultBadFrame for a reply longer than `capacity`). A C function, so that the
// two libraries share no C++ objects across the library boundary.
extern "C" KORVEL_ENCODER_EXPORT int32_t korvel_port_transact(int32_t handle, uint8_t cmd,
                                                              const uint8_t* data, uint32_t size,
                                                              uint8_t* reply, uint32_t capacity,
                                                              uint32_t* reply_size);

namespace korvel::encoder {

// korvel_port_transact with the data and reply as byte vectors.
inline int32_t PortTransact(int32_t handle, uint8_t cmd, const std::vector<uint8_t>& data,
                            std::vector<uint8_t>& reply) noexcept {
  uint8_t buffer[kMaxFrameData];
  uint32_t count = 0;
  const int32_t result = korvel_port_transact(
      handle, cmd, data.data(), static_cast<uint32_t>(data.size()), buffer, sizeof buffer, &count);
  if (result == 0) {
    try {
      reply.assign(buffer, buffer + count);
    } catch (...) {
      return kResultNoEncoder;
    }
  }
  return result;
}

}  // namespace korvel::encoder
