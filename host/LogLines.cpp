#include "host/LogLines.h"

#include "host/LogFileUnit.h"

TLogLines::~TLogLines() {
  try {
    Write();
  } catch (...) {
    // No memory left for the write: the lines are lost, as lines the disk refuses.
  }
}

void TLogLines::Add(const std::string& message) { lines_ += TLogFile::Line(message); }

void TLogLines::Write() {
  if (lines_.empty()) return;
  if (LogFile) LogFile->WriteLines(lines_);
  lines_.clear();
}
