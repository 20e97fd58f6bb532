// The rows waiting for the database, kept on disk as well as in memory, so that a stop, a
// crash or a power cut while the database is away loses none of them: each refused row is
// appended to the spool file and flushed to the disk before its request goes on; the next
// start-up reads them back in order; once every one is written the file goes.
//
// One text line a row (UTF-8): "S" for a room start, "C" for a card record, then the
// fields, tab-separated with "\" escapes, date-times as their exact day count, and "." at
// the end; each row begins on a line of its own, so a line cut short by a full disk or a
// crash never takes the next row with it.
//
// Only this program writes the file: a symbolic link under its name is never followed,
// and nothing but a regular file is read or appended to. A row read back passes the
// checks a request's values pass before it may reach the database.
// Not thread-safe: its owner calls it under its lock.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "doorlock/store/DatabaseSide.h"
#include "platform/Files.h"

struct TWaitingRows {
  std::map<std::string, TDateTime> starts;  // the latest start of each room
  std::deque<TCardRecord> records;          // oldest first
};

// What the text of a spool holds: the rows whose values pass a request's checks, in
// order, and every other line that is not empty (cut short, unparsable, or a value no
// request could bring), as it stands.
struct TSpoolText {
  TWaitingRows rows;
  std::vector<std::string> rejected;
};
TSpoolText ReadSpoolText(const std::string& bytes);
// The spool line of a row, as AppendStart and AppendRecord write it.
std::string SpoolLine(const std::string& RoomNo, TDateTime LastCheckInTime);
std::string SpoolLine(const TCardRecord& record);

class TWaitingSpool {
 public:
  explicit TWaitingSpool(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // The rows the file holds, in order; none when there is no file. A file that cannot be
  // read, is not a regular file, or holds lines that fail the checks is moved aside, never
  // removed, and `problem` says where and why (else it is left empty); the good rows it
  // held are still given, for the caller to spool again.
  TWaitingRows Load(std::string& problem);
  // Appends one row and flushes it to the disk. False with `error` set when it cannot.
  bool AppendStart(const std::string& RoomNo, TDateTime LastCheckInTime, std::string& error);
  bool AppendRecord(const TCardRecord& record, std::string& error);
  // Appends one row's SpoolLine.
  bool Append(const std::string& line, std::string& error);
  // True when the last row appended went into the file whole but could not be flushed:
  // whether it is on the disk is not known, and a flush tried again may say so without
  // putting it there. Appending it again would give it twice; Rewrite settles it.
  bool LastRowUnflushed() const { return unflushed_; }
  // True when the last Append failed for lack of space on the disk.
  bool LastFailureWasNoSpace() const { return no_space_; }
  // Makes the file hold exactly `rows`, removing it when there are none. False with
  // `error` set when it cannot; the file then holds at least `rows`.
  bool Rewrite(const TWaitingRows& rows, std::string& error);

 private:
  // Moves the file aside under a name of its own; gives that name, or empty with `error`.
  std::string MoveAside(std::string& error) const;

  std::string path_;
  korvel::platform::AppendFile file_;  // open while rows have been appended since a rewrite
  bool unflushed_ = false;
  bool no_space_ = false;
};
