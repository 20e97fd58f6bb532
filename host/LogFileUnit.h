// The daily log. One file per run, named after the day the program started
// (yyyymmdd.LOG); each line is "yyyy-mm-dd hh:nn:ss " + message + CR LF, in GBK.
//
// WriteLog is safe from any thread: each call opens, appends one whole line and closes
// the file under one lock, so lines never mix. Input/output errors are swallowed.
#pragma once

#include <string>

#include "common/DateTime.h"

class TLogFile {
 public:
  explicit TLogFile(std::string file_name) : FileName(std::move(file_name)) {}

  // Appends `message` (UTF-8, may hold line breaks) as one line stamped with now.
  void WriteLog(const std::string& message) const;

  const std::string FileName;
};

// The log of the run; null until start-up makes it.
extern TLogFile* LogFile;

// LogFile->WriteLog when a log exists; otherwise the line is dropped.
void WriteLog(const std::string& message);

// "<dir>/yyyymmdd.LOG" for the day of `day`.
std::string LogFileNameFor(const std::string& dir, TDateTime day);
