/*
 * Turns waiting rows into spool lines and back, and manages the spool file that holds them.
 * SpoolLine builds each line; Append opens the file on first use, appends the line and flushes it.
 * Load reads the file through ReadOwnFile and parses it with ReadSpoolText, which checks every
 * field as a request's values are checked, and moves the file aside when any line fails. Rewrite
 * closes the append handle before replacing the file whole or removing it, so the next Append
 * opens the new file.
 */
#include "doorlock/store/WaitingSpool.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "common/DateTime.h"
#include "common/Text.h"
#include "server/RequestFraming.h"
#include "platform/Utf8Path.h"

namespace {

// The day counts of 0001-01-01 and 10000-01-01: a date-time outside never came from a
// request.
constexpr double kFirstDay = -693593, kPastLastDay = 2958466;

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A backslash as the last character is kept as it stands, and an unknown escape such as "\x" gives
// just "x".
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char code = text[++i];
    out += code == 't' ? '\t' : code == 'n' ? '\n' : code == 'r' ? '\r' : code;
  }
  return out;
}

// Seventeen significant digits are enough for strtod to read back the same double, so a date-time
// survives the round trip exactly.
std::string Number(TDateTime value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string Line(const std::vector<std::string>& fields) {
  // The leading newline ends any line a crash left cut short. For example, {"S","101","45000"}
  // gives "\nS\t101\t45000\t.\n".
  std::string line = "\n";
  for (const std::string& field : fields) line += field + "\t";
  return line + ".\n";
}

// The fields of a whole line, its end mark removed; empty for a line cut short.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t begin = 0;
  for (size_t tab; (tab = line.find('\t', begin)) != std::string::npos; begin = tab + 1)
    fields.push_back(line.substr(begin, tab - begin));
  // Every field ends in a tab, so only "." may follow the last one. A cut line such as "C\tA\t1"
  // leaves "1", and the empty result fails both ReadStart and ReadRecord.
  if (line.substr(begin) != ".") return {};
  return fields;
}

bool ReadDateTime(const std::string& text, TDateTime& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // An empty text would parse as 0, which is in range, so emptiness is checked on its own.
  return !text.empty() && *end == '\0' && std::isfinite(value) && value >= kFirstDay &&
         value < kPastLastDay;
}

bool ReadInteger(const std::string& text, long long low, long long high, long long& value) {
  // Twenty characters fit "-9223372036854775808", the longest int64 text.
  if (text.empty() || text.size() > 20) return false;
  for (size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // The digit loop lets a lone minus through, and strtoll would read it as 0.
  if (text == "-") return false;
  errno = 0;
  value = std::strtoll(text.c_str(), nullptr, 10);
  // errno turns ERANGE when the digits overflow long long.
  return errno == 0 && value >= low && value <= high;
}

// A text as a request's values are: no longer than a request, and already what the
// program keeps (valid UTF-8 holding only what GBK holds).
bool ReadText(const std::string& field, std::string& value) {
  value = Unescaped(field);
  return value.size() <= kMaxRequestBytes && korvel::ThroughGbk(value) == value;
}

bool ReadStart(const std::vector<std::string>& f, TWaitingRows& rows) {
  std::string room;
  TDateTime start = 0;
  if (f.size() != 3 || f[0] != "S" || !ReadText(f[1], room) || !ReadDateTime(f[2], start))
    return false;
  // A later "S" line for the same room replaces the earlier one, so the latest start wins, as it
  // does in memory.
  rows.starts[room] = start;
  return true;
}

bool ReadRecord(const std::vector<std::string>& f, TWaitingRows& rows) {
  if (f.size() != 11 || f[0] != "C") return false;
  TCardRecord r;
  long long card_no = 0, card_type = 0;
  // CardNo must be decimal text within int64 range but is kept as text. IsCopy accepts only "0" or
  // "1".
  const bool read = ReadText(f[1], r.RegisterId) && ReadText(f[2], r.CardNo) &&
                    ReadInteger(r.CardNo, INT64_MIN, INT64_MAX, card_no) &&
                    ReadText(f[3], r.RoomNo) &&
                    ReadInteger(f[4], INT32_MIN, INT32_MAX, card_type) &&
                    ReadDateTime(f[5], r.LastCheckInTime) && ReadDateTime(f[6], r.CheckInTime) &&
                    ReadDateTime(f[7], r.CheckOutTime) && (f[8] == "0" || f[8] == "1") &&
                    ReadText(f[9], r.GuestName) && ReadDateTime(f[10], r.OpratingTime);
  if (!read) return false;
  r.CardType = static_cast<int32_t>(card_type);
  r.IsCopy = f[8] == "1";
  rows.records.push_back(std::move(r));
  return true;
}

}  // namespace

std::string SpoolLine(const std::string& RoomNo, TDateTime LastCheckInTime) {
  return Line({"S", Escaped(RoomNo), Number(LastCheckInTime)});
}

std::string SpoolLine(const TCardRecord& r) {
  return Line({"C", Escaped(r.RegisterId), Escaped(r.CardNo), Escaped(r.RoomNo),
               std::to_string(r.CardType), Number(r.LastCheckInTime), Number(r.CheckInTime),
               Number(r.CheckOutTime), r.IsCopy ? "1" : "0", Escaped(r.GuestName),
               Number(r.OpratingTime)});
}

TSpoolText ReadSpoolText(const std::string& bytes) {
  TSpoolText text;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    // The blank lines that Line's leading newline leaves between rows are skipped, not rejected.
    if (line.empty()) continue;
    const std::vector<std::string> fields = Fields(line);
    if (!ReadStart(fields, text.rows) && !ReadRecord(fields, text.rows))
      text.rejected.push_back(line);
  }
  return text;
}

TWaitingRows TWaitingSpool::Load(std::string& problem) {
  std::string bytes, why;
  TSpoolText text;
  // Only kRead and rejected lines lead to MoveAside. A missing file gives no rows and no problem.
  switch (korvel::platform::ReadOwnFile(path_, bytes, why)) {
    case korvel::platform::OwnFileState::kNone:
      return {};
    case korvel::platform::OwnFileState::kNotAFile:
      why = "it is " + why + ", not a file of this program's";
      break;
    case korvel::platform::OwnFileState::kUnreadable:
      why = "it cannot be read: " + why;
      break;
    case korvel::platform::OwnFileState::kRead:
      text = ReadSpoolText(bytes);
      // With any rejected line, the whole file is set aside even though its good rows are still
      // returned.
      if (text.rejected.empty()) return std::move(text.rows);
      why = std::to_string(text.rejected.size()) +
            " line(s) hold no row a request could have brought; its other rows wait";
      break;
  }
  std::string error;
  const std::string aside = MoveAside(error);
  problem = "The waiting rows' file " + path_ + " was set aside as " +
            (aside.empty() ? "(it could not be moved: " + error + ")" : aside) + ": " + why;
  // For kNotAFile and kUnreadable, text was never filled, so no rows are given.
  return std::move(text.rows);
}

std::string TWaitingSpool::MoveAside(std::string& error) const {
  const std::string stamp = korvel::FormatDateTime("yyyymmddhhnnss", korvel::Now());
  // Names take the form "<path>.<stamp>.kept", then "<path>.<stamp>-1.kept" and so on up to -99,
  // for files set aside within the same second.
  for (int n = 0; n < 100; ++n) {
    std::string aside = path_ + "." + stamp;
    if (n > 0) {
      aside += '-';
      aside += std::to_string(n);
    }
    aside += ".kept";
    const std::filesystem::path target = korvel::platform::PathOf(aside);
    std::error_code failure;
    // symlink_status counts a dangling link as a name already taken.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, failure))) continue;
    // rename moves a link itself, never what it points at.
    std::filesystem::rename(korvel::platform::PathOf(path_), target, failure);
    if (!failure) return aside;
    error = failure.message();
    return "";
  }
  error = "too many files set aside already";
  return "";
}

bool TWaitingSpool::AppendStart(const std::string& RoomNo, TDateTime LastCheckInTime,
                                std::string& error) {
  return Append(SpoolLine(RoomNo, LastCheckInTime), error);
}

bool TWaitingSpool::AppendRecord(const TCardRecord& record, std::string& error) {
  return Append(SpoolLine(record), error);
}

bool TWaitingSpool::Append(const std::string& line, std::string& error) {
  // Cleared first, so the flag describes only this call.
  no_space_ = false;
  if (!file_.IsOpen() && !file_.OpenOwn(path_, error)) {
    error = path_ + ": " + error;
    return false;
  }
  if (!file_.Append(line, error)) {
    no_space_ = file_.LastFailureWasNoSpace();
    return false;
  }
  // A failed flush leaves the line written but of unknown durability. Rewrite, not another Append,
  // settles it.
  unflushed_ = !file_.Flush(error);
  no_space_ = unflushed_ && file_.LastFailureWasNoSpace();
  return !unflushed_;
}

bool TWaitingSpool::Rewrite(const TWaitingRows& rows, std::string& error) {
  // The file is closed before it is replaced or removed, so a later Append reopens the path rather
  // than writing to the old file.
  file_.Close();
  unflushed_ = no_space_ = false;
  if (rows.starts.empty() && rows.records.empty()) {
    std::error_code failure;
    // Removing a file that is already gone reports no error, so an empty set of rows succeeds
    // either way.
    std::filesystem::remove(korvel::platform::PathOf(path_), failure);
    if (failure) error = failure.message();
    return !failure;
  }
  std::string bytes;
  // All starts are written before all records, in room order from the map. The order between a
  // start and a record is not kept.
  for (const auto& [room, start] : rows.starts) bytes += SpoolLine(room, start);
  for (const TCardRecord& record : rows.records) bytes += SpoolLine(record);
  std::string why;
  if (korvel::platform::ReplaceFileDurably(path_, bytes, why)) return true;
  error = "cannot replace " + path_ + ": " + why;
  return false;
}
