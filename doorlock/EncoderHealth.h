// What the door-lock device last learned of its encoder, for the status view: whether the
// last call reached it and, when not, the system's reason, as its log line gives it. The
// device notes each outcome as it meets it; nothing here talks to the encoder, so the
// status is asked for without waiting for a card on the encoder.
//
// Any thread may call.
#pragma once

#include <string>

#include "common/DateTime.h"

struct TEncoderHealth {
  enum class State {
    kUnknown,    // no device, or the port not opened yet
    kAnswering,  // the last call reached the encoder (a refusal such as "no card" counts)
    kFailing,    // the port did not open, or the last call did not reach the encoder
    kClosed,     // the port was closed at a stop
  };
  State state = State::kUnknown;
  std::string port;     // CommPort of the last call
  std::string reason;   // kFailing only: why, in the log's words
  TDateTime since = 0;  // when the state began; 0 while kUnknown
};

// The outcome of a call of the device on `port`. A call that gives the state it is in
// keeps `since`.
void NoteEncoderAnswered(const std::string& port);
void NoteEncoderFailed(const std::string& port, const std::string& reason);
void NoteEncoderClosed(const std::string& port);

TEncoderHealth EncoderHealth();
