// Lines that go into the daily log together, with one write: a request's lines between
// which nothing waits (no lock, no device, no store, no reply) cost one append, not one
// each. Each line is stamped when it is added; none is held past the next Write or the
// object's end, an error that ends the request included. Without a log they are dropped.
#pragma once

#include <string>

class TLogLines {
 public:
  TLogLines() = default;
  ~TLogLines();
  TLogLines(const TLogLines&) = delete;
  TLogLines& operator=(const TLogLines&) = delete;

  // Adds `message` (UTF-8) as WriteLog would write it now.
  void Add(const std::string& message);
  // Appends the lines added since the last Write.
  void Write();

 private:
  std::string lines_;
};
