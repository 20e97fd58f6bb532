// The room and card record store on Client.mdb (a SQLite file): each room's start time
// of its latest first card (T_Room) and a row for every card written (T_IssueCardRecord).
//
// No operation throws: every database error is caught and its message alone written to
// the daily log. Operations are serialised by one lock inside the store, so any thread
// may call them; UpdateLastCheckInTime and the AddRoom it may make are one step.
// A store that could not be opened, or whose file was deleted or replaced since, opens
// the file at its path again at the next operation. Date-times are kept as local text
// "YYYY-MM-DD HH:MM:SS.SSS" and read back to the millisecond.
//
// Nothing is lost silently while the file cannot take writes (disk full, locked by another
// program, file gone, read-only): a card record or room start refused for such a cause is
// kept in memory and written, oldest first, by the next operation or by the store's own
// retry every few seconds; the look-up sees a waiting room start before the file. Each
// refusal logs the database's message and how many rows wait. Destroying the store tries
// once more and reports what could still not be kept, in the log and on standard error.
// A file or folder that cannot be written is named once on standard error.
// The write-ahead log is kept small: it is truncated whenever no reader needs it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/DateTime.h"

struct sqlite3;

class TDoorlockRecordManager {
 public:
  TDoorlockRecordManager();
  ~TDoorlockRecordManager();
  TDoorlockRecordManager(const TDoorlockRecordManager&) = delete;
  TDoorlockRecordManager& operator=(const TDoorlockRecordManager&) = delete;

  // Points the store at `database_path` and opens it read-write (never creating it).
  // Throws std::runtime_error with the database's message when it cannot, also for an
  // Access (Jet) file left under that name.
  void Open(const std::string& database_path);

  // The room's LastCheckInTime; the zero date-time for no row, a null value or an error.
  TDateTime GetLastCheckInTime(const std::string& RoomNo);
  // Sets the time of every row of the room; adds the room (AddRoom) when none changed.
  void UpdateLastCheckInTime(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Inserts a T_Room row and logs "新建房间" + RoomNo; does not look for an existing row.
  void AddRoom(const std::string& RoomNo, TDateTime LastCheckInTime);
  void AddIssueCardRecord(const std::string& RegisterId, const std::string& CardNo,
                          const std::string& RoomNo, int32_t CardType, TDateTime LastCheckInTime,
                          TDateTime CheckInTime, TDateTime CheckOutTime, bool IsCopy,
                          const std::string& GuestName, TDateTime OpratingTime);

 private:
  struct TDatabase;  // the open connection and its statements, prepared on first use

  // The open database, opening it first while it is closed. Throws on failure.
  // The caller holds mutex_.
  TDatabase& Database();
  struct TCardRecord {
    std::string RegisterId, CardNo, RoomNo;
    int32_t CardType;
    TDateTime LastCheckInTime, CheckInTime, CheckOutTime;
    bool IsCopy;
    std::string GuestName;
    TDateTime OpratingTime;
  };

  // Steps of the operations, run with mutex_ held by the caller; each throws on failure.
  // WriteRoomStart updates the room and adds it when no row changed.
  void InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime);
  void WriteRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime);
  void InsertRecord(TDatabase& database, const TCardRecord& record);
  // Writes every waiting room start and card record in one transaction, oldest first,
  // and forgets them. Throws when the file cannot take them; they then stay waiting.
  // A waiting row the file refuses for itself (a constraint) is logged and dropped.
  void WriteWaiting();
  // WriteWaiting without waiting for another program's lock and without logging.
  void TryWriteWaiting();
  // How many rows wait, for the log: "发卡记录N条, 房间开始时间M个".
  std::string WaitingText() const;
  // Names the folder on standard error and in the log, once, when the file or its folder
  // cannot be written.
  void ReportIfUnwritable();
  // The store's own thread: retries waiting rows and truncates the write-ahead log.
  void Tend();
  void StopTending();

  std::mutex mutex_;
  std::string database_path_;
  std::unique_ptr<TDatabase> database_;              // null while closed
  std::map<std::string, TDateTime> waiting_starts_;  // latest refused start of each room
  std::deque<TCardRecord> waiting_records_;          // refused card records, oldest first
  bool reported_unwritable_ = false;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread tender_;  // started by Open
};

// The store of the run; null until start-up makes it.
extern TDoorlockRecordManager* DoorlockRecordManager;

// Start-up step: makes DoorlockRecordManager and opens "<dir>/Client.mdb"; an error is
// logged with WriteLog and start-up goes on with the store unopened.
void StartDoorlockRecordManager(const std::string& dir);
// Shutdown step: frees DoorlockRecordManager.
void StopDoorlockRecordManager();

// Creates the database file with both tables when no file exists at `path`. Returns
// true when it created one, false when a file was already there. Throws on failure.
bool CreateDoorlockDatabase(const std::string& path);
