/*
 * Answers encoder-protocol request frames as a card encoder would. The card is a text file of hex
 * digits, and each command received appends one line to an optional journal. Answer echoes the
 * request's seq and cmd and puts a status byte first in the reply data. It writes the journal line
 * and then passes writes and reads to WriteCard and ReadCard. Those two touch only the card file
 * and turn their outcome into that status byte.
 */
#include "tools/encoder-sim/EncoderSim.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace korvel::encoder;

namespace {

// Two uppercase digits per byte, high nibble first: {0x0A, 0xF3} gives "0AF3", and an empty vector
// gives "".
std::string Hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace

// Pairs are parsed into a local vector, and `bytes` is replaced only after every pair succeeds.
// Empty text therefore returns true with `bytes` emptied.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes) {
  if (text.size() % 2 != 0) return false;
  std::vector<uint8_t> parsed;
  for (size_t i = 0; i < text.size(); i += 2) {
    const char* pair = text.data() + i;
    uint8_t byte = 0;
    const auto [end, error] = std::from_chars(pair, pair + 2, byte, 16);
    // The end check rejects a pair whose second character is not a hex digit: for "4z", from_chars
    // stops after '4'.
    if (error != std::errc() || end != pair + 2) return false;
    parsed.push_back(byte);
  }
  bytes = std::move(parsed);
  return true;
}

Frame EncoderSim::Answer(const Frame& request) {
  Frame reply{request.seq, request.cmd, {kStatusOk}};
  switch (request.cmd) {
    case kCmdOpen:
      Journal("open");
      break;
    case kCmdBeep:
      // The argument goes into the journal only when there is exactly one byte; any other length
      // journals a bare "beep" and answers BadRequest.
      Journal("beep" + (request.data.size() == 1 ? " " + std::to_string(request.data[0]) : ""));
      if (request.data.size() != 1) reply.data = {kStatusBadRequest};
      break;
    case kCmdWrite:
      Journal("write " + Hex(request.data));
      // A block of the wrong length is still journalled but never reaches the card.
      reply.data = {request.data.size() == kCardBlockBytes ? WriteCard(request.data)
                                                           : kStatusBadRequest};
      break;
    case kCmdRead: {
      Journal("read");
      std::vector<uint8_t> block;
      reply.data = {ReadCard(block)};
      // The block follows the status only on success, so a failed read replies with the single
      // status byte.
      if (reply.data[0] == kStatusOk)
        reply.data.insert(reply.data.end(), block.begin(), block.end());
      break;
    }
    default:
      Journal("unknown " + Hex({request.cmd}));
      reply.data = {kStatusBadRequest};
  }
  return reply;
}

void EncoderSim::Journal(const std::string& line) const {
  if (options_.journal_file.empty()) return;
  // The stream is closed at the end of this call, so the line is in the file before Answer
  // returns.
  std::ofstream out(options_.journal_file, std::ios::app);
  out << line << '\n';
}

uint8_t EncoderSim::WriteCard(const std::vector<uint8_t>& block) const {
  // A missing card is answered at once, before the simulated RF delay.
  if (!std::ifstream(options_.card_file)) return kStatusNoCard;
  std::this_thread::sleep_for(std::chrono::milliseconds(options_.rf_ms));
  // Replaced in one step, so a test reading the card never sees half of it.
  const std::string temporary = options_.card_file + ".writing";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << Hex(block) << '\n';
    // A failure here leaves the card file untouched; only the temporary file holds the partial
    // write.
    if (!out.flush()) return kStatusCardFault;
  }
  return std::rename(temporary.c_str(), options_.card_file.c_str()) == 0 ? kStatusOk
                                                                         : kStatusCardFault;
}

uint8_t EncoderSim::ReadCard(std::vector<uint8_t>& block) const {
  // A configured read error wins even when there is no card file.
  if (options_.read_error != 0) return static_cast<uint8_t>(options_.read_error);
  std::ifstream in(options_.card_file);
  if (!in) return kStatusNoCard;
  std::string digits;
  for (char c; in.get(c);) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') digits += c;
  }
  // Whitespace is already stripped, so the length is checked on digits alone; the wrong number of
  // digits is a card fault even when they parse.
  if (digits.size() != 2 * kCardBlockBytes || !ParseHexBytes(digits, block)) {
    return kStatusCardFault;
  }
  return kStatusOk;
}
