/*
 * Keeps one process-wide encoder status behind a mutex. The Note functions overwrite it, and
 * EncoderHealth returns a copy taken under the same lock.
 */
#include "doorlock/EncoderHealth.h"

#include <mutex>

namespace {

std::mutex health_mutex;
TEncoderHealth health;

void Note(TEncoderHealth::State state, const std::string& port, const std::string& reason) {
  const std::lock_guard lock(health_mutex);
  // since changes only when state, port or reason differs, so repeated answers from one port keep
  // the time the state began.
  if (health.state != state || health.port != port || health.reason != reason)
    health.since = korvel::Now();
  health.state = state;
  health.port = port;
  health.reason = reason;
}

}  // namespace

void NoteEncoderAnswered(const std::string& port) {
  Note(TEncoderHealth::State::kAnswering, port, "");
}

void NoteEncoderFailed(const std::string& port, const std::string& reason) {
  Note(TEncoderHealth::State::kFailing, port, reason);
}

void NoteEncoderClosed(const std::string& port) { Note(TEncoderHealth::State::kClosed, port, ""); }

TEncoderHealth EncoderHealth() {
  const std::lock_guard lock(health_mutex);
  return health;
}
