// The encoder libraries over a real pseudo-terminal, against encoder-sim (and, for a
// garbled reply, against a terminal the test answers itself).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <future>

#include "EncoderSimProcess.h"
#include "PmsLoopback.h"
#include "encoder/EncoderLibrary.h"
#include "encoder/EncoderProtocol.h"

namespace {

using namespace korvel::encoder;
using korvel_test::ReadBytes;

using Block = std::array<unsigned char, 24>;

class EncoderLibraryTest : public ::testing::Test {
 protected:
  EncoderLibraryTest() { ::setenv("KORVEL_SERIAL_DIR", dir_.Path().c_str(), 1); }
  ~EncoderLibraryTest() override { ::unsetenv("KORVEL_SERIAL_DIR"); }

  std::string Path(const std::string& name) const { return dir_.Path() + "/" + name; }

  void PlaceCard(const std::string& hex) { std::ofstream(Path("card.hex")) << hex << "\n"; }

  korvel_test::EncoderSimProcess StartSim(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--link",         Path("COM1"), "--card",
                                       Path("card.hex"), "--journal",  Path("journal")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return korvel_test::EncoderSimProcess(arguments);
  }

  korvel_test::TempDir dir_;
};

TEST_F(EncoderLibraryTest, OpenBeepWriteReadAndClose) {
  PlaceCard(std::string(48, '0'));
  auto sim = StartSim();
  const int handle = opencomm("com01:9600,n,8,1");  // the same port as COM1
  ASSERT_GT(handle, 0);
  EXPECT_EQ(dv_beep(handle, 10), 0);

  Block written;
  for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<unsigned char>(0xA0 + i);
  EXPECT_EQ(wrkey_t5557(handle, written.data()), 0);
  EXPECT_EQ(ReadBytes(Path("card.hex")), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7\n");

  std::array<unsigned char, 26> read{};  // one guard byte either side of the block
  EXPECT_EQ(rdkey_t5557(handle, read.data() + 1), 0);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), read.begin() + 1));
  EXPECT_EQ(read.front(), 0);
  EXPECT_EQ(read.back(), 0);

  EXPECT_EQ(ReadBytes(Path("journal")),
            "open\nbeep 10\nwrite A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7\nread\n");

  EXPECT_GT(closecomm(handle), 0);
  EXPECT_EQ(closecomm(handle), kResultNoEncoder);
  EXPECT_EQ(rdkey_t5557(handle, read.data()), kResultNoEncoder);
  // The line is free again for the next program.
  const int again = opencomm((Path("COM1") + ":9600,n,8,1").c_str());
  EXPECT_GT(again, handle);
  EXPECT_GT(closecomm(again), 0);
}

// A USB serial adapter is named by its device path, which may hold colons of its own
// (/dev/serial/by-path/...-usb-0:1:1.0-port0).
TEST_F(EncoderLibraryTest, ADevicePathHoldingColonsNamesThePort) {
  auto sim = StartSim();
  const std::string path = Path("pci-0000:00:14.0-usb-0:1:1.0-port0");
  std::filesystem::create_symlink(Path("COM1"), path);
  for (const std::string& settings : {path + ":9600,n,8,1", path}) {
    SCOPED_TRACE(settings);
    const int handle = opencomm(settings.c_str());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(dv_beep(handle, 10), 0);
    EXPECT_GT(closecomm(handle), 0);
  }
  EXPECT_EQ(opencomm((path + ":9600,x,8,1").c_str()), kResultNoEncoder);  // no such device
  EXPECT_EQ(ReadBytes(Path("journal")), "open\nbeep 10\nopen\nbeep 10\n");
}

TEST_F(EncoderLibraryTest, PortsThatAreNoEncoder) {
  auto sim = StartSim();
  std::ofstream(Path("plain-file")) << "not a terminal";
  EXPECT_EQ(opencomm("COM2:9600,n,8,1"), kResultNoEncoder);  // no such port
  EXPECT_EQ(opencomm((Path("plain-file") + ":9600,n,8,1").c_str()), kResultNoEncoder);
  EXPECT_EQ(opencomm("LPT1:9600,n,8,1"), kResultNoEncoder);
  EXPECT_EQ(opencomm("COM0:9600,n,8,1"), kResultNoEncoder);
  EXPECT_EQ(opencomm("COM1:9600,x,8,1"), kResultBadSettings);
  EXPECT_EQ(opencomm("COM1:9601,n,8,1"), kResultBadSettings);
  EXPECT_EQ(opencomm(nullptr), kResultBadSettings);
  EXPECT_EQ(dv_beep(-1, 10), kResultNoEncoder);
  EXPECT_EQ(ReadBytes(Path("journal")), "");
}

TEST_F(EncoderLibraryTest, NoCardOnTheEncoder) {
  auto sim = StartSim();
  const int handle = opencomm("COM1:9600,n,8,1");
  ASSERT_GT(handle, 0);
  Block block;
  block.fill(0x55);
  const Block before = block;
  EXPECT_EQ(wrkey_t5557(handle, block.data()), kStatusNoCard);
  EXPECT_EQ(rdkey_t5557(handle, block.data()), kStatusNoCard);
  EXPECT_EQ(block, before);
  closecomm(handle);
}

TEST_F(EncoderLibraryTest, ReadFailureCodeOfTheEncoderIsPassedOn) {
  PlaceCard(std::string(48, '1'));
  auto sim = StartSim({"--read-error", "255"});
  const int handle = opencomm("COM1:9600,n,8,1");
  Block block{};
  EXPECT_EQ(rdkey_t5557(handle, block.data()), 255);
  EXPECT_EQ(block, Block{});
  closecomm(handle);
}

TEST_F(EncoderLibraryTest, SilentEncoderTimesOutAndGoneEncoderIsNoEncoder) {
  PlaceCard(std::string(48, '0'));
  auto sim = StartSim();
  const int handle = opencomm("COM1:9600,n,8,1");
  ASSERT_GT(handle, 0);
  Block block{};

  sim.Pause();
  EXPECT_EQ(rdkey_t5557(handle, block.data()), kResultTimeout);
  // The port is open already (and nobody would answer the open).
  EXPECT_EQ(opencomm("COM1:9600,n,8,1"), kResultNoEncoder);
  sim.Resume();
  // The replies that came too late are not taken for this read's.
  EXPECT_EQ(rdkey_t5557(handle, block.data()), 0);

  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(wrkey_t5557(handle, block.data()), kResultNoEncoder);
  EXPECT_EQ(opencomm("COM1:9600,n,8,1"), kResultNoEncoder);  // the link went with it
  closecomm(handle);
}

TEST_F(EncoderLibraryTest, StrayBytesBeforeTheRepliesAreSkipped) {
  PlaceCard("0112AB340001010100080315143008031712000000235900");
  const Block card = {0x01, 0x12, 0xAB, 0x34, 0x00, 0x01, 0x01, 0x01, 0x00, 0x08, 0x03, 0x15,
                      0x14, 0x30, 0x08, 0x03, 0x17, 0x12, 0x00, 0x00, 0x00, 0x23, 0x59, 0x00};
  // What the simulator sends before every reply.
  const char* const stray_bytes[] = {
      "FF",
      // A STX whose frame, with a wrong checksum, takes the reply's first bytes for its own.
      "A502000003FF",
      // A STX claiming more bytes than come: the reply is found once the line falls silent.
      "0200001F",
  };
  for (const char* stray : stray_bytes) {
    SCOPED_TRACE(stray);
    auto sim = StartSim({"--stray-bytes", stray});
    const int handle = opencomm("COM1:9600,n,8,1");
    if (handle <= 0) {
      ADD_FAILURE() << "opencomm: " << handle;
      continue;
    }
    Block block{};
    EXPECT_EQ(rdkey_t5557(handle, block.data()), 0);
    EXPECT_EQ(block, card);
    EXPECT_GT(closecomm(handle), 0);
  }
}

TEST_F(EncoderLibraryTest, GarbledReplyIsABadFrame) {
  // A terminal answered by the test: the reply's checksum is wrong.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  ASSERT_EQ(::symlink(::ptsname(master), Path("COM3").c_str()), 0);

  auto opened = std::async(std::launch::async, [] { return opencomm("COM3:9600,n,8,1"); });
  uint8_t request[16];
  FrameDecoder decoder;
  Frame frame;
  while (decoder.Next(frame) != FrameDecoder::Result::kFrame) {
    const ssize_t n = ::read(master, request, sizeof request);
    ASSERT_GT(n, 0);
    decoder.Feed(request, static_cast<size_t>(n));
  }
  EXPECT_EQ(frame.cmd, kCmdOpen);
  std::vector<uint8_t> reply = EncodeFrame({frame.seq, frame.cmd, {kStatusOk}});
  reply.back() ^= 0xFF;
  ASSERT_EQ(::write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  EXPECT_EQ(opened.get(), kResultBadFrame);
  ::close(master);
}

}  // namespace
