#include "doorlock/DoorlockRecordManagerUnit.h"

#include <chrono>
#include <functional>
#include <iostream>

#include "doorlock/store/DatabaseChoice.h"
#include "host/LogFileUnit.h"

TDoorlockRecordManager* DoorlockRecordManager = nullptr;

namespace {

// How often the store's own thread retries waiting rows and tidies the database.
constexpr auto kRetryInterval = std::chrono::seconds(1);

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
    if (!side_) throw TDatabaseError("The database has not been set.", TDatabaseError::Cause::kDatabase);
    WriteWaitingRows();
  } catch (const TDatabaseError& e) {
    WriteLog(e.what());
    const std::string lost = "未能写入数据库, 已丢失: " + WaitingText();
    WriteLog(lost);
    std::cerr << lost << std::endl;
  }
}

void TDoorlockRecordManager::Open(std::unique_ptr<TDatabaseSide> side) {
  std::lock_guard<std::mutex> lock(mutex_);
  side_ = std::move(side);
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

bool TDoorlockRecordManager::RowsMustWait() const {
  return database_failing_ || !waiting_starts_.empty() || !waiting_records_.empty();
}

bool TDoorlockRecordManager::KeepRefusedRow(const TDatabaseError& error) {
  WriteLog(error.what());
  if (error.RowRefused()) return false;
  database_failing_ = true;
  return true;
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
  if (!RowsMustWait() && side_) {
    try {
      write();
      database_failing_ = false;
      return;
    } catch (const TDatabaseError& e) {
      if (!KeepRefusedRow(e)) return;
    }
  }
  keep();
  if (!was_waiting) {
    WriteLog("等待写入数据库: " + WaitingText());
    ReportWriteProblem();
  }
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& RoomNo,
                                                   TDateTime LastCheckInTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  WriteOrKeepWaiting([&] { WriteRoomStart(RoomNo, LastCheckInTime); },
                     [&] { waiting_starts_[RoomNo] = LastCheckInTime; });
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
                     [&] { waiting_starts_[RoomNo] = LastCheckInTime; });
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
  WriteOrKeepWaiting([&] { side_->InsertCardRecord(record); },
                     [&] { waiting_records_.push_back(std::move(record)); });
}

void TDoorlockRecordManager::WriteWaitingRows() {
  size_t written_starts = 0, written_records = 0;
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
    DoorlockRecordManager->Open(DatabaseSideFor(dir, connection));
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
}

void StopDoorlockRecordManager() {
  DoorlockRecordManager = nullptr;
  record_manager.reset();
}
