// The rows waiting for the database, kept on disk as well as in memory, so that a stop, a
// crash or a power cut while the database is away loses none of them: each refused row is
// appended to the spool file and flushed to the disk before its request goes on; the next
// start-up reads them back in order; once every one is written the file goes.
//
// One text line a row (UTF-8): "S" for a room start, "C" for a card record, then the
// fields, tab-separated with "\" escapes, date-times as their exact day count, and "." at
// the end. A line cut short by a full disk or a crash has no end mark and is skipped, and
// each row begins on a line of its own, so a cut line never takes the next row with it.
// Not thread-safe: the store calls it under its lock.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "doorlock/store/DatabaseSide.h"
#include "platform/Files.h"

struct TWaitingRows {
  std::map<std::string, TDateTime> starts;  // the latest start of each room
  std::deque<TCardRecord> records;          // oldest first
};

class TWaitingSpool {
 public:
  explicit TWaitingSpool(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // The rows the file holds, in order; none when there is no file.
  TWaitingRows Load() const;
  // Appends one row and flushes it to the disk. False with `error` set when it cannot.
  bool AppendStart(const std::string& RoomNo, TDateTime LastCheckInTime, std::string& error);
  bool AppendRecord(const TCardRecord& record, std::string& error);
  // True when the last row appended went into the file whole but could not be flushed:
  // whether it is on the disk is not known, and a flush tried again may say so without
  // putting it there. Appending it again would give it twice; Rewrite settles it.
  bool LastRowUnflushed() const { return unflushed_; }
  // Makes the file hold exactly `rows`, removing it when there are none. False with
  // `error` set when it cannot; the file then holds at least `rows`.
  bool Rewrite(const TWaitingRows& rows, std::string& error);

 private:
  bool Append(const std::string& line, std::string& error);

  std::string path_;
  korvel::platform::AppendFile file_;  // open while rows have been appended since a rewrite
  bool unflushed_ = false;
};
