// Turns SIGINT, SIGTERM and SIGHUP (the terminal or the session went away) into a readable
// byte on a pipe, so the headless host can wait for them and stop as the Exit command
// would. One instance at a time; the previous handlers come back when it is
// destroyed.
#pragma once

#include <signal.h>

class TSignalPipe {
 public:
  // Throws std::system_error when the pipe cannot be made.
  TSignalPipe();
  ~TSignalPipe();
  TSignalPipe(const TSignalPipe&) = delete;
  TSignalPipe& operator=(const TSignalPipe&) = delete;

  // Returns once a signal has arrived, also one that arrived before the call.
  void Wait() const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  struct sigaction previous_int_ = {};
  struct sigaction previous_term_ = {};
  struct sigaction previous_hup_ = {};
};
