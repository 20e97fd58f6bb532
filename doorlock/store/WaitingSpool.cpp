#include "doorlock/store/WaitingSpool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/Utf8Path.h"

namespace {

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

std::string Number(TDateTime value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string Line(const std::vector<std::string>& fields) {
  std::string line = "\n";
  for (const std::string& field : fields) line += field + "\t";
  return line + ".\n";
}

std::string StartLine(const std::string& room, TDateTime start) {
  return Line({"S", Escaped(room), Number(start)});
}

std::string RecordLine(const TCardRecord& r) {
  return Line({"C", Escaped(r.RegisterId), Escaped(r.CardNo), Escaped(r.RoomNo),
               std::to_string(r.CardType), Number(r.LastCheckInTime), Number(r.CheckInTime),
               Number(r.CheckOutTime), r.IsCopy ? "1" : "0", Escaped(r.GuestName),
               Number(r.OpratingTime)});
}

// The fields of a whole line, its end mark removed; empty for a line cut short.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t begin = 0;
  for (size_t tab; (tab = line.find('\t', begin)) != std::string::npos; begin = tab + 1)
    fields.push_back(line.substr(begin, tab - begin));
  if (line.substr(begin) != ".") return {};
  return fields;
}

bool ReadDateTime(const std::string& text, TDateTime& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

}  // namespace

TWaitingRows TWaitingSpool::Load() const {
  TWaitingRows rows;
  std::string bytes;
  if (!korvel::platform::ReadRegularFile(path_, bytes)) return rows;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> f = Fields(line);
    TDateTime start = 0;
    if (f.size() == 3 && f[0] == "S" && ReadDateTime(f[2], start)) {
      rows.starts[Unescaped(f[1])] = start;
    } else if (f.size() == 11 && f[0] == "C") {
      TCardRecord r;
      r.RegisterId = Unescaped(f[1]);
      r.CardNo = Unescaped(f[2]);
      r.RoomNo = Unescaped(f[3]);
      r.CardType = std::atoi(f[4].c_str());
      r.IsCopy = f[8] == "1";
      r.GuestName = Unescaped(f[9]);
      if (ReadDateTime(f[5], r.LastCheckInTime) && ReadDateTime(f[6], r.CheckInTime) &&
          ReadDateTime(f[7], r.CheckOutTime) && ReadDateTime(f[10], r.OpratingTime))
        rows.records.push_back(std::move(r));
    }
  }
  return rows;
}

bool TWaitingSpool::AppendStart(const std::string& RoomNo, TDateTime LastCheckInTime,
                                std::string& error) {
  return Append(StartLine(RoomNo, LastCheckInTime), error);
}

bool TWaitingSpool::AppendRecord(const TCardRecord& record, std::string& error) {
  return Append(RecordLine(record), error);
}

bool TWaitingSpool::Append(const std::string& line, std::string& error) {
  if (!file_.IsOpen() && !file_.Open(path_, error)) return false;
  if (!file_.Append(line, error)) return false;
  unflushed_ = !file_.Flush(error);
  return !unflushed_;
}

bool TWaitingSpool::Rewrite(const TWaitingRows& rows, std::string& error) {
  file_.Close();
  unflushed_ = false;
  if (rows.starts.empty() && rows.records.empty()) {
    std::error_code failure;
    std::filesystem::remove(korvel::platform::PathOf(path_), failure);
    if (failure) error = failure.message();
    return !failure;
  }
  std::string bytes;
  for (const auto& [room, start] : rows.starts) bytes += StartLine(room, start);
  for (const TCardRecord& record : rows.records) bytes += RecordLine(record);
  std::string why;
  if (korvel::platform::ReplaceFileDurably(path_, bytes, why)) return true;
  error = "cannot replace " + path_ + ": " + why;
  return false;
}
