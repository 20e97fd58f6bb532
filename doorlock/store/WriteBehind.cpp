#include "doorlock/store/WriteBehind.h"

#include <filesystem>
#include <iostream>

#include "host/LogFileUnit.h"
#include "platform/Utf8Path.h"

namespace {

constexpr auto kRetryInterval = std::chrono::seconds(1);
// Small enough that a batch takes a fraction of a second, so that a stop waits little and
// a look-up never waits long behind one.
constexpr size_t kBatchRows = 32;
// How long the retry waits for one batch before it counts the database as not answering.
constexpr std::chrono::milliseconds kBatchPatience{2000};
// How long a stop goes on writing what waits before it keeps the rest in the spool.
constexpr std::chrono::seconds kStopWriting{3};
// Room for the spool's rows for a good while once the disk is full.
constexpr size_t kReserveBytes = 1 << 20;
// The reserve is filled up only while this much more is free, so that it never takes the
// room the database needs to catch up.
constexpr std::uintmax_t kRoomLeftBeside = 1 << 20;
constexpr char kSpoolName[] = "WaitingRows.spool";
constexpr char kReserveName[] = "SpaceReserve.bin";

std::string CountsText(size_t records, size_t starts) {
  return "发卡记录" + std::to_string(records) + "条, 房间开始时间" + std::to_string(starts) + "个";
}

void Tell(const std::string& line) {
  std::cerr << line << std::endl;
  WriteLog(line);
}

}  // namespace

TWriteBehind::TWriteBehind(TWaitingRowsWriter& writer, const std::string& data_folder)
    : writer_(writer) {
  if (data_folder.empty()) return;
  const std::filesystem::path folder = korvel::platform::PathOf(data_folder);
  folder_ = korvel::platform::Utf8Of(folder);
  spool_ = std::make_unique<TWaitingSpool>(korvel::platform::Utf8Of(folder / kSpoolName));
  reserve_ = std::make_unique<TSpaceReserve>(korvel::platform::Utf8Of(folder / kReserveName),
                                             kReserveBytes);
  reserve_->Make(&folder_problem_);
  std::string problem;
  waiting_ = spool_->Load(problem);
  if (!problem.empty()) {
    Tell(problem);
    std::error_code ignored;
    if (std::filesystem::exists(
            std::filesystem::symlink_status(korvel::platform::PathOf(spool_->Path()), ignored))) {
      // It could not be set aside: it stays as it is, and rows wait in memory only.
      Tell("未能使用" + spool_->Path() + ", 等待的记录只保存在内存中");
      spool_.reset();
    } else if (!waiting_.starts.empty() || !waiting_.records.empty()) {
      // The good rows of a spool set aside wait in a spool of the server's own again.
      RewriteSpool();
    }
  }
  if (AnyWaiting()) WriteLog("上次运行未写入数据库的记录, 等待写入: " + WaitingText());
}

TWriteBehind::~TWriteBehind() { Stop(); }

void TWriteBehind::StartRetrying() {
  std::lock_guard lock(mutex_);
  if (!retry_thread_.joinable() && !stopping_)
    retry_thread_ = std::thread([this] { RetryEverySecond(); });
}

void TWriteBehind::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = stopping_ = true;
  }
  wake_.notify_all();
  if (retry_thread_.joinable()) retry_thread_.join();
  if (!AnyWaiting()) return;
  WriteWaiting(std::chrono::steady_clock::now() + kStopWriting, /*final=*/true);
  std::lock_guard lock(mutex_);
  if (waiting_.starts.empty() && waiting_.records.empty()) return;
  // What the spool holds is written after the next start; what it could not take is lost.
  Tell(spool_ && rows_not_spooled_ == 0
           ? "未能写入数据库, 已保存在" + spool_->Path() + ", 下次启动时写入: " + WaitingText()
           : "未能写入数据库, 已丢失: " + WaitingText());
}

bool TWriteBehind::AnyWaiting() const {
  std::lock_guard lock(mutex_);
  return !waiting_.starts.empty() || !waiting_.records.empty();
}

std::optional<TDateTime> TWriteBehind::WaitingStart(const std::string& RoomNo) const {
  std::lock_guard lock(mutex_);
  const auto waiting = waiting_.starts.find(RoomNo);
  if (waiting == waiting_.starts.end()) return std::nullopt;
  return waiting->second;
}

TWaitingCounts TWriteBehind::Counts() const {
  std::lock_guard lock(mutex_);
  const size_t rows = waiting_.records.size() + waiting_.starts.size();
  return {waiting_.records.size(), waiting_.starts.size(),
          spool_ ? rows - std::min(rows, rows_not_spooled_) : 0};
}

std::string TWriteBehind::WaitingText() const {
  return CountsText(waiting_.records.size(), waiting_.starts.size());
}

void TWriteBehind::KeepStart(const std::string& RoomNo, TDateTime LastCheckInTime,
                             const std::string& failure) {
  std::lock_guard lock(mutex_);
  const bool was_waiting = !waiting_.starts.empty() || !waiting_.records.empty();
  waiting_.starts[RoomNo] = LastCheckInTime;
  Spool(SpoolLine(RoomNo, LastCheckInTime));
  SaidWaiting(was_waiting, failure);
}

void TWriteBehind::KeepRecord(const TCardRecord& record, const std::string& failure) {
  std::lock_guard lock(mutex_);
  const bool was_waiting = !waiting_.starts.empty() || !waiting_.records.empty();
  waiting_.records.push_back(record);
  Spool(SpoolLine(record));
  SaidWaiting(was_waiting, failure);
}

void TWriteBehind::SaidWaiting(bool was_waiting, const std::string& failure) {
  // After the spool: the log's lines come second on a full disk.
  if (!failure.empty()) WriteLog(failure);
  if (!was_waiting) WriteLog("等待写入数据库: " + WaitingText());
}

void TWriteBehind::Spool(const std::string& line) {
  if (!spool_) return;
  std::string error;
  if (spool_->Append(line, error)) return;
  // The reserve gives back room for what the spool must write alone, so that the daily
  // log cannot take it first: the line, or, when it went in but could not be flushed, the
  // whole spool written anew, which holds it once.
  // Any other failure is not mended by the reserve, nor by trying again, except for a line
  // whose flush failed, which one rewrite settles.
  for (int tries = 0; tries < 3; ++tries) {
    const bool rewrite = spool_->LastRowUnflushed();
    const size_t rows = waiting_.records.size() + waiting_.starts.size();
    if (spool_->LastFailureWasNoSpace()) {
      if (!reserve_->GiveBack(rewrite ? rows * (line.size() + 64) : line.size())) break;
      if (!reserve_in_use_) {
        reserve_in_use_ = true;
        Tell("磁盘空间不足, 已启用预留空间 " + folder_ + ": " + error);
      }
    } else if (!rewrite || tries > 0) {
      break;
    }
    if (rewrite ? spool_->Rewrite(waiting_, error) : spool_->Append(line, error)) {
      if (rewrite) rows_not_spooled_ = 0;
      return;
    }
  }
  ++rows_not_spooled_;
  Tell("未能写入" + spool_->Path() + ": " + error);
}

void TWriteBehind::RewriteSpool() {
  if (!spool_) return;
  std::string error;
  if (spool_->Rewrite(waiting_, error)) {
    rows_not_spooled_ = 0;
    spool_behind_ = false;
    return;
  }
  // Rows written stay in the spool too: the next start finds them written and skips them.
  WriteLog("未能更新" + spool_->Path() + ": " + error);
}

void TWriteBehind::TopUpReserve() {
  if (!reserve_ || reserve_->Whole()) {
    if (reserve_) reserve_in_use_ = false;
    return;
  }
  std::error_code failure;
  const auto space = std::filesystem::space(korvel::platform::PathOf(folder_), failure);
  if (failure || space.available < kReserveBytes + kRoomLeftBeside) return;
  if (reserve_->Make()) reserve_in_use_ = false;
}

TRowBatch TWriteBehind::NextBatch() const {
  std::lock_guard lock(mutex_);
  TRowBatch batch;
  for (auto start = waiting_.starts.begin();
       start != waiting_.starts.end() && batch.starts.size() < kBatchRows; ++start)
    batch.starts.emplace_back(start->first, start->second);
  for (size_t i = 0; i < waiting_.records.size() && batch.records.size() < kBatchRows; ++i)
    batch.records.push_back(waiting_.records[i]);
  return batch;
}

void TWriteBehind::Forget(const TRowBatch& batch) {
  for (const auto& [room, start] : batch.starts) {
    // A newer start that came meanwhile still waits.
    const auto waiting = waiting_.starts.find(room);
    if (waiting != waiting_.starts.end() && waiting->second == start)
      waiting_.starts.erase(waiting);
  }
  // Requests only ever add records at the back.
  waiting_.records.erase(waiting_.records.begin(),
                         waiting_.records.begin() + static_cast<long>(batch.records.size()));
  written_starts_ += batch.starts.size();
  written_records_ += batch.records.size();
  spool_behind_ = true;
}

void TWriteBehind::WriteWaiting(std::chrono::steady_clock::time_point until, bool final) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && !final) break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) break;
    const TRowBatch batch = NextBatch();
    if (batch.starts.empty() && batch.records.empty()) break;
    size_t already_there = 0;
    const auto patience = std::min<std::chrono::milliseconds>(
        kBatchPatience, std::chrono::duration_cast<std::chrono::milliseconds>(until - now));
    if (writer_.WriteBatch(batch, patience, already_there) != TWaitingRowsWriter::Result::kWritten)
      break;
    std::lock_guard lock(mutex_);
    Forget(batch);
    already_there_ += already_there;
  }
  std::lock_guard lock(mutex_);
  const bool none_waits = waiting_.starts.empty() && waiting_.records.empty();
  // While rows wait, the spool keeps the written ones too, rewritten once none waits or
  // when a stop leaves some: the look-up before each insert makes them harmless.
  if (spool_behind_ && (none_waits || final)) RewriteSpool();
  if (none_waits && written_starts_ + written_records_ > 0) {
    WriteLog("等待的记录已写入数据库: " + CountsText(written_records_, written_starts_));
    if (already_there_ > 0)
      WriteLog("已在数据库中的等待记录" + std::to_string(already_there_) + "条, 未再写入");
    written_starts_ = written_records_ = already_there_ = 0;
  }
}

void TWriteBehind::RetryEverySecond() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, kRetryInterval, [this] { return stopping_; })) {
    const bool rows_wait = !waiting_.starts.empty() || !waiting_.records.empty();
    lock.unlock();
    if (rows_wait) WriteWaiting(std::chrono::steady_clock::time_point::max(), /*final=*/false);
    writer_.Maintain();
    lock.lock();
    TopUpReserve();
  }
}
