// cardloop: the encoder line with nobody but the encoder libraries on it. Writes guest
// cards back to back as the RF driver does (a write, then a beep) for a time and prints
// cards=N seconds=S cards_per_second=R: what the line and the encoder allow in practice,
// to hold the server's card rate against.
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/CommandLineReader.h"
#include "encoder/EncoderCalls.h"
#include "encoder/KeyCardBlock.h"

int main(int argc, char** argv) {
  std::string port = "COM1";
  double seconds = 5;
  try {
    korvel::ReadCommandLine(
        {.options = {{.names = {"--port"},
                      .take = [&port](const std::string& value) { port = value; }},
                     {.names = {"--seconds"},
                      .take =
                          [&seconds](const std::string& value) {
                            seconds =
                                korvel::RealIn(value, std::numeric_limits<double>::denorm_min(),
                                               std::numeric_limits<double>::max(), "");
                          }}}},
        std::vector<std::string>(argv, argv + argc));
  } catch (const korvel::CommandLineError&) {
    std::fputs("usage: cardloop [--port COMn] [--seconds S]\n", stderr);
    return 2;
  }
  const int handle = korvel::encoder::opencomm((port + ":9600,n,8,1").c_str());
  if (handle <= 0) {
    std::fprintf(stderr, "cardloop: %s does not answer (%d)\n", port.c_str(), handle);
    return 1;
  }
  korvel::KeyCardBlock block{};
  block[korvel::card::kCardType] = 1;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  long cards = 0;
  while (Clock::now() < end) {
    if (korvel::encoder::wrkey_t5557(handle, block.data()) != 0) {
      std::fprintf(stderr, "cardloop: a write failed\n");
      return 1;
    }
    korvel::encoder::dv_beep(handle, 10);
    ++cards;
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  korvel::encoder::closecomm(handle);
  std::printf("cards=%ld seconds=%.3f cards_per_second=%.2f\n", cards, elapsed, cards / elapsed);
  return 0;
}
