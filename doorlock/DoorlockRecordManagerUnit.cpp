#include "doorlock/DoorlockRecordManagerUnit.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <vector>

#include "doorlock/store/DatabaseChoice.h"
#include "host/LogFileUnit.h"

TDoorlockRecordManager* DoorlockRecordManager = nullptr;

namespace {

// How long a request waits for the database before its row waits instead: a little longer
// than the sides' own time-outs (SQLite's busy wait, ODBC's login and statement time-out,
// a second each), so that a database that answers late says why.
constexpr std::chrono::milliseconds kRequestPatience{1500};
// Opening may include a login, which the ODBC side bounds by a second itself.
constexpr std::chrono::milliseconds kOpenPatience{3000};
// How long a stop waits for a call that hangs before it leaves it to the process's end.
constexpr std::chrono::milliseconds kStopPatience{1000};

// Writes a room's start on `side`, keeping a later one there; true when it added the room.
bool WriteRoomStart(TDatabaseSide& side, const std::string& RoomNo, TDateTime LastCheckInTime) {
  if (side.UpdateRoomStart(RoomNo, LastCheckInTime) > 0) return false;
  // No row changed: none is there, or one holds a later start, which stays; or another
  // desk has added the room since, whose start the update, tried again, replaces when
  // it is earlier.
  if (const TDateTime there = side.SelectRoomStart(RoomNo); there != 0) {
    if (there < LastCheckInTime) side.UpdateRoomStart(RoomNo, LastCheckInTime);
    return false;
  }
  try {
    side.InsertRoom(RoomNo, LastCheckInTime);
    return true;
  } catch (const TDatabaseError& e) {
    // Another desk on the same database added the room since: its row takes this start
    // unless its own is later.
    if (!e.RowRefused()) throw;
    side.UpdateRoomStart(RoomNo, LastCheckInTime);
    return false;
  }
}

}  // namespace

TDoorlockRecordManager::TDoorlockRecordManager()
    : write_behind_(std::make_unique<TWriteBehind>(static_cast<TWaitingRowsWriter&>(*this), "")) {}

TDoorlockRecordManager::~TDoorlockRecordManager() {
  write_behind_->Stop();
  // A call that still waits on the database is left to the end of the process; it holds
  // the side it uses.
  if (!database_.WaitIdle(TDatabaseThread::Clock::now() + kStopPatience)) database_.Abandon();
}

void TDoorlockRecordManager::Open(std::unique_ptr<TDatabaseSide> side,
                                  const std::string& data_folder) {
  side_ = std::move(side);
  if (!data_folder.empty()) {
    write_behind_ =
        std::make_unique<TWriteBehind>(static_cast<TWaitingRowsWriter&>(*this), data_folder);
    data_folder_problem_ = write_behind_->FolderProblem();
  }
  write_behind_->StartRetrying();
  try {
    if (!RunOnDatabase([](TDatabaseSide& s) { s.Open(); }, kOpenPatience))
      throw TDatabaseError("The database does not answer.", TDatabaseError::Cause::kDatabase);
    database_failing_ = false;
  } catch (const TDatabaseError& e) {
    database_failing_ = !e.RowRefused();
    ReportWriteProblem();
    throw;
  }
  ReportWriteProblem();
}

bool TDoorlockRecordManager::RunOnDatabase(SideCall call, std::chrono::milliseconds patience,
                                           bool together) {
  // A row refused for itself is its caller's alone: it must not undo the rows it runs with.
  auto refused = std::make_shared<std::optional<TDatabaseError>>();
  TDatabaseThread::Together unit;
  if (together)
    unit = [side = side_](const std::function<void()>& calls) { side->RunBatch(calls); };
  const bool answered = database_.Run(
      [side = side_, call = std::move(call), refused] {
        try {
          call(*side);
        } catch (const TDatabaseError& e) {
          if (!e.RowRefused()) throw;
          refused->emplace(e);
        }
      },
      TDatabaseThread::Clock::now() + patience, std::move(unit));
  if (answered) {
    said_no_answer_ = false;
    if (*refused) throw **refused;
  } else {
    database_failing_ = true;
    if (!said_no_answer_.exchange(true))
      WriteLog("数据库无应答, 记录等待写入: 等待超过" + std::to_string(patience.count()) + "毫秒");
  }
  return answered;
}

bool TDoorlockRecordManager::RowsMustWait() const {
  return database_failing_ || database_.Stuck() || write_behind_->AnyWaiting();
}

void TDoorlockRecordManager::ReportWriteProblem() {
  if (reported_write_problem_ || !side_) return;
  auto problem = std::make_shared<std::string>();
  try {
    if (!RunOnDatabase([problem](TDatabaseSide& s) { *problem = s.WriteProblem(); },
                       kRequestPatience))
      return;
  } catch (const std::exception&) {
    return;
  }
  if (problem->empty() || reported_write_problem_.exchange(true)) return;
  std::cerr << *problem << std::endl;
  WriteLog(*problem);
}

TRecordStoreStatus TDoorlockRecordManager::Status() const {
  const TWaitingCounts counts = write_behind_->Counts();
  return {counts.records, counts.starts, counts.spooled,
          side_ && !database_failing_ && !database_.Stuck()};
}

TDateTime TDoorlockRecordManager::GetLastCheckInTime(const std::string& RoomNo) {
  // The latest start wins even while the database refuses it.
  if (const std::optional<TDateTime> waiting = write_behind_->WaitingStart(RoomNo)) return *waiting;
  if (!side_) return 0;
  auto start = std::make_shared<TDateTime>(0);
  try {
    if (!RunOnDatabase([start, RoomNo](TDatabaseSide& s) { *start = s.SelectRoomStart(RoomNo); },
                       kRequestPatience))
      return 0;
    database_failing_ = false;
    return *start;
  } catch (const TDatabaseError& e) {
    WriteLog(e.what());
    if (!e.RowRefused()) database_failing_ = true;
    return 0;
  }
}

bool TDoorlockRecordManager::WriteOrKeepWaiting(
    const SideCall& write, const std::function<void(const std::string& failure)>& keep) {
  std::string failure;
  if (!RowsMustWait() && side_) {
    try {
      if (RunOnDatabase(write, kRequestPatience, /*together=*/true)) {
        database_failing_ = false;
        return true;
      }
    } catch (const TDatabaseError& e) {
      if (e.RowRefused()) {
        WriteLog(e.what());
        return false;
      }
      database_failing_ = true;
      failure = e.what();
    }
  }
  const bool was_waiting = write_behind_->AnyWaiting();
  keep(failure);
  if (!was_waiting) ReportWriteProblem();
  return false;
}

void TDoorlockRecordManager::UpdateLastCheckInTime(const std::string& RoomNo,
                                                   TDateTime LastCheckInTime) {
  auto added = std::make_shared<bool>(false);
  WriteOrKeepWaiting([added, RoomNo, LastCheckInTime](
                         TDatabaseSide& s) { *added = WriteRoomStart(s, RoomNo, LastCheckInTime); },
                     [&](const std::string& failure) {
                       write_behind_->KeepStart(RoomNo, LastCheckInTime, failure);
                     });
  if (*added) WriteLog("新建房间" + RoomNo);
}

void TDoorlockRecordManager::AddRoom(const std::string& RoomNo, TDateTime LastCheckInTime) {
  if (WriteOrKeepWaiting(
          [RoomNo, LastCheckInTime](TDatabaseSide& s) { s.InsertRoom(RoomNo, LastCheckInTime); },
          [&](const std::string& failure) {
            write_behind_->KeepStart(RoomNo, LastCheckInTime, failure);
          }))
    WriteLog("新建房间" + RoomNo);
}

void TDoorlockRecordManager::AddIssueCardRecord(const TCardRecord& record) {
  WriteOrKeepWaiting(
      [record](TDatabaseSide& s) { s.InsertCardRecord(record); },
      [&](const std::string& failure) { write_behind_->KeepRecord(record, failure); });
}

TWaitingRowsWriter::Result TDoorlockRecordManager::WriteBatch(const TRowBatch& batch,
                                                              std::chrono::milliseconds patience,
                                                              size_t& already_there) {
  if (!side_) return Result::kRefused;
  // What the batch did, for the log once it is committed.
  struct Done {
    std::vector<std::string> new_rooms, refusals;
    size_t already_there = 0;
  };
  auto done = std::make_shared<Done>();
  try {
    const bool answered = RunOnDatabase(
        [batch, done](TDatabaseSide& s) {
          *done = Done{};
          s.RunBatch([&] {
            const auto refused_alone = [&](const TDatabaseError& e) {
              if (!e.RowRefused()) throw e;
              done->refusals.push_back(e.what());
            };
            for (const auto& [room, start] : batch.starts) {
              try {
                if (WriteRoomStart(s, room, start)) done->new_rooms.push_back(room);
              } catch (const TDatabaseError& e) {
                refused_alone(e);
              }
            }
            for (const TCardRecord& record : batch.records) {
              try {
                if (!s.InsertCardRecordOnce(record)) ++done->already_there;
              } catch (const TDatabaseError& e) {
                refused_alone(e);
              }
            }
          });
        },
        patience);
    if (!answered) return Result::kNoAnswer;
  } catch (const TDatabaseError&) {
    // Still refused: the rows wait for the next try.
    database_failing_ = true;
    return Result::kRefused;
  }
  database_failing_ = false;
  for (const std::string& room : done->new_rooms) WriteLog("新建房间" + room);
  for (const std::string& refusal : done->refusals) WriteLog(refusal);
  already_there = done->already_there;
  return Result::kWritten;
}

void TDoorlockRecordManager::Maintain() {
  if (!side_ || database_.Stuck()) return;
  try {
    RunOnDatabase([](TDatabaseSide& s) { s.Maintain(); }, kRequestPatience);
  } catch (const std::exception&) {
    // Maintain never throws; nothing to tidy otherwise.
  }
}

std::unique_ptr<TDoorlockRecordManager> OpenDoorlockRecordManager(const std::string& dir,
                                                                  const std::string& connection) {
  auto store = std::make_unique<TDoorlockRecordManager>();
  try {
    store->Open(DatabaseSideFor(dir, connection), dir);
  } catch (const std::exception& e) {
    WriteLog(e.what());
  }
  return store;
}
