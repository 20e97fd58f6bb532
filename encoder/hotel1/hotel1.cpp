// libhotel1: wrkey_t5557 and rdkey_t5557, over the ports that librfdll opened.
#include <algorithm>

#include "encoder/EncoderLibrary.h"
#include "encoder/EncoderProtocol.h"
#include "encoder/rfdll/PortTable.h"

using namespace korvel::encoder;

// Sends the 24 bytes at `block` as a write request and answers the encoder's status or a kResult
// code; the reply data after the status is not looked at.
extern "C" KORVEL_ENCODER_EXPORT int KORVEL_ENCODER_CALL wrkey_t5557(int handle,
                                                                     unsigned char* block) {
  if (block == nullptr) return kResultBadSettings;
  try {
    std::vector<uint8_t> reply;
    return PortTransact(handle, kCmdWrite, std::vector<uint8_t>(block, block + kCardBlockBytes),
                        reply);
  } catch (...) {
    // Any exception, such as from copying the block into a vector, becomes kResultNoEncoder, so
    // none leaves the C function.
    return kResultNoEncoder;
  }
}

extern "C" KORVEL_ENCODER_EXPORT int KORVEL_ENCODER_CALL rdkey_t5557(int handle,
                                                                     unsigned char* block) {
  if (block == nullptr) return kResultBadSettings;
  try {
    std::vector<uint8_t> reply;
    const int32_t result = PortTransact(handle, kCmdRead, {}, reply);
    if (result != 0) return result;
    // A status-0 reply without exactly 24 data bytes counts as garbled, and `block` is left
    // untouched.
    if (reply.size() != kCardBlockBytes) return kResultBadFrame;
    std::copy(reply.begin(), reply.end(), block);
    return 0;
  } catch (...) {
    return kResultNoEncoder;
  }
}
