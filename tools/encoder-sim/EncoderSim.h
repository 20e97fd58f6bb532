// The card encoder that encoder-sim plays: answers each request frame of the encoder
// protocol, keeps the card in a file and writes a journal of the commands it received.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/EncoderProtocol.h"

struct SimOptions {
  std::string link;
  std::string card_file;             // 48 hexadecimal digits; no file: no card
  std::string journal_file;          // empty: no journal
  unsigned baud = 0;                 // 0: no pacing
  int rf_ms = 0;                     // the time a card write takes
  int read_error = 0;                // not 0: every read is answered with this status
  std::vector<uint8_t> stray_bytes;  // sent before every reply
};

// Fills `bytes` from `text`, two hexadecimal digits a byte; false, with `bytes` unchanged,
// when `text` is not that.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes);

class EncoderSim {
 public:
  explicit EncoderSim(SimOptions options) : options_(std::move(options)) {}

  const SimOptions& options() const { return options_; }

  // The reply to `request`. The journal line is written before this returns, so a client
  // that has its reply finds the line in the journal.
  korvel::encoder::Frame Answer(const korvel::encoder::Frame& request);

  // Notes bytes that were not a frame.
  void BadFrame() { Journal("bad frame"); }

 private:
  void Journal(const std::string& line) const;
  uint8_t WriteCard(const std::vector<uint8_t>& block) const;
  uint8_t ReadCard(std::vector<uint8_t>& block) const;

  SimOptions options_;
};
