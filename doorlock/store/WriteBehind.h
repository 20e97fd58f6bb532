// The rows the database could not take when their request came (disk full, locked, the
// server down or not answering, a table missing): kept in memory in order, and, given a
// data folder, in its spool (WaitingSpool.h) before the request goes on, with a reserve of
// disk space for the spool (SpaceReserve.h). A thread of their own writes them every
// second through the store's TWaitingRowsWriter, in small batches, never under the lock
// that requests take: a request only ever waits here for memory and the spool's append.
//
// Each row is written exactly once: the writer looks a card record up before it inserts
// it, so a batch that a crash, a stop or a call given up on left written but still
// waiting is skipped, not written twice. The log says once per outage how many rows
// wait, and how many were written once they all are; a stop tries once more for a few
// seconds and says what the spool keeps, or what is lost. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "doorlock/store/DatabaseSide.h"
#include "doorlock/store/SpaceReserve.h"
#include "doorlock/store/WaitingSpool.h"

// How many rows wait, and how many of them are in the spool.
struct TWaitingCounts {
  size_t records = 0, starts = 0;
  size_t spooled = 0;  // rows on the disk: all of them, unless an append failed
};

// One batch of waiting rows, oldest first.
struct TRowBatch {
  std::vector<std::pair<std::string, TDateTime>> starts;
  std::vector<TCardRecord> records;
};

// What the write-behind needs of the store to write its rows.
class TWaitingRowsWriter {
 public:
  enum class Result { kWritten, kRefused, kNoAnswer };
  virtual ~TWaitingRowsWriter() = default;
  // Writes `batch` with each card record only if the database lacks it; kWritten when
  // every row is written or was refused for itself (logged), with `already_there` the
  // records found written. kRefused when the database cannot take rows now, kNoAnswer
  // when it did not answer within `patience`: the batch then stays waiting.
  virtual Result WriteBatch(const TRowBatch& batch, std::chrono::milliseconds patience,
                            size_t& already_there) = 0;
  // Between batches, from the retry thread: lets the database tidy its files.
  virtual void Maintain() = 0;
};

class TWriteBehind {
 public:
  // Without a `data_folder`, the rows wait in memory only. Reads back the rows the spool
  // kept from an earlier run, setting aside a spool it cannot trust (said in the log and
  // on standard error). Does not start the retry yet.
  TWriteBehind(TWaitingRowsWriter& writer, const std::string& data_folder);
  // Stop, if not called yet.
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  // Starts the thread that retries every second.
  void StartRetrying();
  // Ends the retry, tries once more for a few seconds and says on standard error and in
  // the log what is left: kept in the spool for the next start, or lost.
  void Stop();

  // True while a row waits.
  bool AnyWaiting() const;
  // The room's latest waiting start, if one waits.
  std::optional<TDateTime> WaitingStart(const std::string& RoomNo) const;
  // Put a row among the waiting ones, in the spool too; the log says so when it is the
  // first to wait, after `failure` (the database's refusal, when there was one).
  void KeepStart(const std::string& RoomNo, TDateTime LastCheckInTime, const std::string& failure);
  void KeepRecord(const TCardRecord& record, const std::string& failure);
  TWaitingCounts Counts() const;
  // Why nothing can be written in the data folder, found at construction (the system's
  // reason); empty when it can, or without a data folder.
  const std::string& FolderProblem() const { return folder_problem_; }

 private:
  // With mutex_ held: the row is in memory already; puts its `line` in the spool,
  // giving room from the reserve when the disk is full.
  void Spool(const std::string& line);
  void SaidWaiting(bool was_waiting, const std::string& failure);
  // Writes batches until none waits, the database fails, `until` passes or a stop is
  // asked for (unless `final`). Without mutex_ held.
  void WriteWaiting(std::chrono::steady_clock::time_point until, bool final);
  TRowBatch NextBatch() const;
  void Forget(const TRowBatch& batch);
  // With mutex_ held: the spool made to hold what still waits.
  void RewriteSpool();
  void TopUpReserve();
  void RetryEverySecond();
  std::string WaitingText() const;

  TWaitingRowsWriter& writer_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  TWaitingRows waiting_;
  std::unique_ptr<TWaitingSpool> spool_;    // null without a data folder
  std::unique_ptr<TSpaceReserve> reserve_;  // null without a data folder
  std::string folder_;
  std::string folder_problem_;
  size_t rows_not_spooled_ = 0;  // waiting rows that are in memory only
  bool reserve_in_use_ = false;  // the reserve gave room since it was last whole
  // Rows written since the last time none waited, for the log line once all are.
  size_t written_starts_ = 0, written_records_ = 0, already_there_ = 0;
  bool spool_behind_ = false;  // rows written that the spool still holds
  bool stopping_ = false, stopped_ = false;
  std::thread retry_thread_;
};
