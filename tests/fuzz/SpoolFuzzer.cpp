// The waiting rows' spool reader from arbitrary bytes, as a crash, a full disk or another
// program may leave the file: it never fails, every line that is not empty is either a
// row or kept as rejected, every row it gives holds only what a request could bring, and
// writing a row again reads back the same row.
#include <cmath>
#include <cstdint>
#include <string>

#include "common/Text.h"
#include "doorlock/store/WaitingSpool.h"
#include "fuzz/FuzzCheck.h"
#include "server/RequestFraming.h"

namespace {

using korvel_fuzz::Require;

bool RequestText(const std::string& text) {
  return text.size() <= kMaxRequestBytes && korvel_fuzz::IsUtf8(text) &&
         korvel::ThroughGbk(text) == text;
}

bool SameRecord(const TCardRecord& a, const TCardRecord& b) {
  return a.RegisterId == b.RegisterId && a.CardNo == b.CardNo && a.RoomNo == b.RoomNo &&
         a.CardType == b.CardType && a.LastCheckInTime == b.LastCheckInTime &&
         a.CheckInTime == b.CheckInTime && a.CheckOutTime == b.CheckOutTime &&
         a.IsCopy == b.IsCopy && a.GuestName == b.GuestName && a.OpratingTime == b.OpratingTime;
}

size_t NonEmptyLines(const std::string& bytes) {
  size_t lines = 0;
  for (size_t begin = 0; begin < bytes.size();) {
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    lines += end > begin;
    begin = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TSpoolText text = ReadSpoolText(bytes);
  // Room starts keep only the latest of each room, so a start line may add no row.
  Require(text.rows.records.size() + text.rows.starts.size() + text.rejected.size() <=
              NonEmptyLines(bytes),
          "more rows and rejected lines than lines");
  for (const auto& [room, start] : text.rows.starts) {
    Require(RequestText(room) && std::isfinite(start), "a start no request could bring");
    const TSpoolText again = ReadSpoolText(SpoolLine(room, start));
    Require(again.rejected.empty() && again.rows.starts.size() == 1 &&
                again.rows.starts.begin()->first == room &&
                again.rows.starts.begin()->second == start,
            "a start written again reads back otherwise");
  }
  for (const TCardRecord& record : text.rows.records) {
    Require(RequestText(record.RegisterId) && RequestText(record.CardNo) &&
                RequestText(record.RoomNo) && RequestText(record.GuestName),
            "a record text no request could bring");
    const TSpoolText again = ReadSpoolText(SpoolLine(record));
    Require(again.rejected.empty() && again.rows.records.size() == 1 &&
                SameRecord(again.rows.records[0], record),
            "a record written again reads back otherwise");
  }
  return 0;
}
