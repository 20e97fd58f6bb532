#include "doorlock/DoorlockRecordManagerUnit.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>

#include "doorlock/store/DatabaseChoice.h"
#include "host/LogFileUnit.h"
#include "platform/Utf8Path.h"

TDoorlockRecordManager* DoorlockRecordManager = nullptr;

namespace {

// How often the store's own thread retries waiting rows and tidies the database.
constexpr auto kRetryInterval = std::chrono::seconds(1);
// Room for the spool and the log's lines for a good while once the disk is full.
constexpr size_t kReserveBytes = 1 << 20;
constexpr char kSpoolName[] = "WaitingRows.spool";
constexpr char kReserveName[] = "SpaceReserve.bin";

std::string CountsText(size_t records, size_t starts) {
  return "发卡记录" + std::to_string(records) + "条, 房间开始时间" + std::to_string(starts) + "个";
}

}  // namespace

TDoorlockRecordManager::TDoorlockRecordManager() = default;

TDoorlockRecordManager::~TDoorlockRecordManager() {
  StopRetrying();
  std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_starts_.empty() && waiting_records_.empty()) return;
  try {
    if (!side_)
      throw TDatabaseError("The database has not been set.", TDatabaseError::Cause::kDatabase);
    WriteWaitingRows();
  } catch (const TDatabaseError& e) {
    WriteLog(e.what());
    // What the spool holds is written after the next start; what it could not take is lost.
    const std::string left =
        spool_ && rows_not_spooled_ == 0
            ? "未能写入数据库, 已保存在" + spool_->Path() + ", 下次启动时写入: " + WaitingText()
            : "未能写入数据库, 已丢失: " + WaitingText();
    WriteLog(left);
    std::cerr << left << std::endl;
  }
}

void TDoorlockRecordManager::Open(std::unique_ptr<TDatabaseSide> side,
                                  const std::string& data_folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  side_ = std::move(side);
  if (!data_folder.empty()) {
    const std::filesystem::path folder = korvel::platform::PathOf(data_folder);
    spool_ = std::make_unique<TWaitingSpool>(korvel::platform::Utf8Of(folder / kSpoolName));
    reserve_ = std::make_unique<TSpaceReserve>(korvel::platform::Utf8Of(folder / kReserveName),
                                               kReserveBytes);
    reserve_->Make();
    TWaitingRows rows = spool_->Load();
    waiting_starts_ = std::move(rows.starts);
    waiting_records_ = std::move(rows.records);
    if (!waiting_starts_.empty() || !waiting_records_.empty())
      WriteLog("上次运行未写入数据库的记录, 等待写入: " + WaitingText());
  }
  if (!retry_thread_.joinable()) retry_thread_ = std::thread([this] { RetryWaitingRows(); });
  try {
    side_->Open();
    database_failing_ = false;
  } catch (const TDatabaseError& e) {
    database_failing_ = !e.RowRefused();
    ReportWriteProblem();
    throw;
  }
  ReportWriteProblem();
}

void TDoorlockRecordManager::StopRetrying() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (retry_thread_.joinable()) retry_thread_.join();
}

void TDoorlockRecordManager::RetryWaitingRows() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kRetryInterval, [this] { return stopping_; })) {
    if (!side_) continue;
    if (!waiting_starts_.empty() || !waiting_records_.empty()) {
      try {
        WriteWaitingRows();
      } catch (const TDatabaseError&) {
        // Still refused: the rows wait for the next try.
      }
    }
    side_->Maintain();
  }
}

TDoorlockRecordManager::TState TDoorlockRecordManager::State() {
  const std::lock_guard lock(mutex_);
  TState state;
  state.opened = side_ != nullptr;
  state.takes_writes = side_ && !RowsMustWait();
  state.waiting_card_records = waiting_records_.size();
  state.waiting_room_starts = waiting_starts_.size();
  const size_t waiting = state.waiting_card_records + state.waiting_room_starts;
  state.spooled = spool_ && waiting > rows_not_spooled_ ? waiting - rows_not_spooled_ : 0;
  return state;
}

bool TDoorlockRecordManager::RowsMustWait() const {
  return database_failing_ || !waiting_starts_.empty() || !waiting_records_.empty();
}

void TDoorlockRecordManager::ReportWriteProblem() {
  if (reported_write_problem_ || !side_) return;
  const std::string problem = side_->WriteProblem();
  if (problem.empty()) return;
  reported_write_problem_ = true;
  std::cerr << problem << std::endl;
  WriteLog(problem);
}

std::string TDoorlockRecordManager::WaitingText() const {
  return CountsText(waiting_records_.size(), waiting_starts_.size());
}

TDateTime TDoorlockRecordManager::GetLastCheckInTime(const std::string& RoomNo) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The latest start wins even while the database refuses it.
  if (const auto waiting = waiting_starts_.find(RoomNo); waiting != waiting_starts_.end())
    return waiting->second;
  if (!side_) return 0;
  try {
    const TDateTime start = side_->SelectRoomStart(RoomNo);
    database_failing_ = false;
    return start;
  } catch (const TDatabaseError& e) {
    WriteLog(e.what());
    if (!e.RowRefused()) database_failing_ = true;
    return 0;
  }
}

void TDoorlockRecordManager::WriteOrKeepWaiting(const std::function<void()>& write,
                                                const std::function<void()>& keep) {
  const bool was_waiting = !waiting_starts_.empty() || !waiting_records_.empty();
  std::string failure;
  if (!RowsMustWait() && side_) {
    try {
      write();
      database_failing_ = false;
      return;
    } catch (const TDatabaseError& e) {
      if (e.RowRefused()) {
        WriteLog(e.what());
        return;
      }
      database_failing_ = true;
      failure = e.what();
    }
  }
  // Kept first: on a full disk the spool may need the reserve that the log lines then use.
  keep();
  if (!failure.empty()) WriteLog(failure);
  if (!was_waiting) {
    WriteLog("等待写入数据库: " + WaitingText());
    ReportWriteProblem();
  }
}

void TDoorlockRecordManager::Spool(const std::function<bool(std::string& error)>& append) {
  if (!spool_) return;
  std::string error;
  if (append(error)) return;
  if (!reserve_given_back_ && reserve_->Release()) {
    reserve_given_back_ = true;
    const std::string notice =
        "磁盘空间不足, 已启用预留空间 " +
        korvel::platform::Utf8Of(korvel::platform::PathOf(spool_->Path()).parent_path()) + ": " +
        error;
    std::cerr << notice << std::endl;
    WriteLog(notice);
    if (SpoolAgain(append, error)) return;
  }
  ++rows_not_spooled_;
  const std::string failure = "未能写入" + spool_->Path() + ": " + error;
  std::cerr << failure << std::endl;
  WriteLog(failure);
}

bool TDoorlockRecordManager::SpoolAgain(const std::function<bool(std::string& error)>& append,
                                        std::string& error) {
  if (!spool_->LastRowUnflushed()) return append(error);
  // The row, already among the waiting ones, may be in the file or not: the spool is
  // written anew from what waits, which holds it once.
  if (!spool_->Rewrite({waiting_starts_, waiting_records_}, error)) return false;
  rows_not_spooled_ = 0;
  return true;
}

void TDoorlockRecordManager::RewriteSpool() {
  if (!spool_) return;
  std::string error;
  if (spool_->Rewrite({waiting_starts_, waiting_records_}, error)) {
    rows_not_spooled_ = 0;
    if (reserve_given_back_ && waiting_starts_.empty() && waiting_records_.empty() &&
        reserve_->Make())
      reserve_given_back_ = false;
    return;
  }
  // Rows written stay in the spool too: the next start writes them once more, which a
  // room start bears and a card record shows twice; nothing is lost.
  WriteLog("未能更新" + spool_->Path() + ": " + error);
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& RoomNo,
                                                   TDateTime LastCheckInTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  WriteOrKeepWaiting([&] { WriteRoomStart(RoomNo, LastCheckInTime); },
                     [&] { KeepStart(RoomNo, LastCheckInTime); });
}

void TDoorlockRecordManager::WriteRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime) {
  if (side_->UpdateRoomStart(RoomNo, LastCheckInTime) > 0) return;
  try {
    InsertRoom(RoomNo, LastCheckInTime);
  } catch (const TDatabaseError& e) {
    // Another desk on the same database added the room since the update: its row takes
    // this start, as the update would have given it.
    if (!e.RowRefused() || side_->UpdateRoomStart(RoomNo, LastCheckInTime) == 0) throw;
  }
}

void TDoorlockRecordManager::AddRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  WriteOrKeepWaiting([&] { InsertRoom(RoomNo, LastCheckInTime); },
                     [&] { KeepStart(RoomNo, LastCheckInTime); });
}

void TDoorlockRecordManager::InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  side_->InsertRoom(RoomNo, LastCheckInTime);
  WriteLog("新建房间" + RoomNo);
}

void TDoorlockRecordManager::AddIssueCardRecord(
    const std::string& RegisterId, const std::string& CardNo, const std::string& RoomNo,
    int32_t CardType, TDateTime LastCheckInTime, TDateTime CheckInTime, TDateTime CheckOutTime,
    bool IsCopy, const std::string& GuestName, TDateTime OpratingTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  TCardRecord record{RegisterId,  CardNo,       RoomNo, CardType,  LastCheckInTime,
                     CheckInTime, CheckOutTime, IsCopy, GuestName, OpratingTime};
  WriteOrKeepWaiting(
      [&] { side_->InsertCardRecord(record); },
      [&] {
        waiting_records_.push_back(record);
        Spool([&](std::string& error) { return spool_->AppendRecord(record, error); });
      });
}

void TDoorlockRecordManager::KeepStart(const std::string& RoomNo, TDateTime LastCheckInTime) {
  waiting_starts_[RoomNo] = LastCheckInTime;
  Spool([&](std::string& error) { return spool_->AppendStart(RoomNo, LastCheckInTime, error); });
}

void TDoorlockRecordManager::WriteWaitingRows() {
  size_t written_starts = 0, written_records = 0;
  // However far it gets, the spool is left holding what still waits.
  struct SpoolFollows {
    TDoorlockRecordManager& store;
    const size_t& starts;
    const size_t& records;
    ~SpoolFollows() {
      if (starts + records > 0) store.RewriteSpool();
    }
  } spool_follows{*this, written_starts, written_records};
  while (!waiting_starts_.empty()) {
    const auto& [room, start] = *waiting_starts_.begin();
    try {
      WriteRoomStart(room, start);
      ++written_starts;
    } catch (const TDatabaseError& e) {
      if (!e.RowRefused()) {
        database_failing_ = true;
        throw;
      }
      WriteLog(e.what());
    }
    waiting_starts_.erase(waiting_starts_.begin());
  }
  while (!waiting_records_.empty()) {
    try {
      side_->InsertCardRecord(waiting_records_.front());
      ++written_records;
    } catch (const TDatabaseError& e) {
      if (!e.RowRefused()) {
        database_failing_ = true;
        throw;
      }
      WriteLog(e.what());
    }
    waiting_records_.pop_front();
  }
  database_failing_ = false;
  WriteLog("等待的记录已写入数据库: " + CountsText(written_records, written_starts));
}

namespace {
std::unique_ptr<TDoorlockRecordManager> record_manager;
}

void StartDoorlockRecordManager(const std::string& dir, const std::string& connection) {
  record_manager = std::make_unique<TDoorlockRecordManager>();
  DoorlockRecordManager = record_manager.get();
  try {
    DoorlockRecordManager->Open(DatabaseSideFor(dir, connection), dir);
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
}

void StopDoorlockRecordManager() {
  DoorlockRecordManager = nullptr;
  record_manager.reset();
}
