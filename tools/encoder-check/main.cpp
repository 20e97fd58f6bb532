// encoder-check: opens an encoder port through rfdll and hotel1 as the programs bind
// them, sounds the buzzer, writes a known key card block, reads it back and closes the
// port. Prints each step and, on 32-bit Windows, the calling convention each library
// follows; exit status 0 when every call succeeded and the block read back equals the
// one written, 1 otherwise, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/CommandLineReader.h"
#include "encoder/EncoderCalls.h"
#include "platform/Process.h"

namespace {

constexpr char kUsage[] =
    "usage: encoder-check [PORT-SETTINGS]\n"
    "Writes and reads back a key card through rfdll and hotel1; PORT-SETTINGS is the text\n"
    "given to opencomm (default \"COM1:9600,n,8,1\").\n";

// Card type 1, hotel 123456, area 2, floor 3, room 44, serial 1, valid from
// 2008-12-31 23:59 to 2009-01-01 12:00, daily 00:00 to 23:59.
constexpr unsigned char kBlock[24] = {0x01, 0x12, 0x34, 0x56, 0x02, 0x03, 0x2C, 0x01,
                                      0x00, 0x08, 0x12, 0x31, 0x23, 0x59, 0x09, 0x01,
                                      0x01, 0x12, 0x00, 0x00, 0x00, 0x23, 0x59, 0x00};

void PrintBlock(const char* label, const unsigned char* block) {
  std::printf("%s ", label);
  for (size_t i = 0; i < sizeof kBlock; ++i) std::printf("%02X", block[i]);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string settings = "COM1:9600,n,8,1";
  bool given = false;
  try {
    korvel::ReadCommandLine({.operand =
                                 [&](const std::string& word) {
                                   if (given || word.starts_with('-'))
                                     throw korvel::CommandLineError("");
                                   settings = word;
                                   given = true;
                                 }},
                            korvel::platform::ProgramArguments(argc, argv));
  } catch (const korvel::CommandLineError&) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  korvel::encoder::SetConventionObserver([](const char* library, korvel::encoder::Convention c) {
    std::printf("%s follows %s\n", library, korvel::encoder::ConventionName(c));
  });

  const int handle = korvel::encoder::opencomm(settings.c_str());
  std::printf("opencomm %s: %d\n", settings.c_str(), handle);
  if (handle <= 0) return 1;

  const int beep = korvel::encoder::dv_beep(handle, 10);
  std::printf("dv_beep: %d\n", beep);

  unsigned char written[sizeof kBlock];
  std::memcpy(written, kBlock, sizeof kBlock);
  const int write = korvel::encoder::wrkey_t5557(handle, written);
  std::printf("wrkey_t5557: %d\n", write);
  PrintBlock("written", written);

  unsigned char read[sizeof kBlock];
  std::memset(read, 0xEE, sizeof read);
  const int result = korvel::encoder::rdkey_t5557(handle, read);
  std::printf("rdkey_t5557: %d\n", result);
  PrintBlock("read", read);

  const int closed = korvel::encoder::closecomm(handle);
  std::printf("closecomm: %d\n", closed);

  const bool same = std::memcmp(read, kBlock, sizeof kBlock) == 0;
  std::printf("%s\n", same ? "block read back equals block written" : "block differs");
  return beep == 0 && write == 0 && result == 0 && closed > 0 && same ? 0 : 1;
}
