// The room and card record store: each room's start time of its latest first card
// (T_Room) and a row for every card written (T_IssueCardRecord), on the database side it
// is given (doorlock/store: a SQLite file, or a database reached through ODBC).
//
// No operation throws: every database error is caught and its message alone written to
// the daily log. Operations are serialised by one lock inside the store, so any thread
// may call them; UpdateLastCheckInTime and the AddRoom it may make are one step. A first
// card's room start that another desk inserted meanwhile is updated instead.
//
// Nothing is lost silently while the database cannot take writes (disk full, locked by
// another program, file gone or damaged, a table missing, the server down or unreachable):
// a card record or room start refused for such a cause waits in memory and is written,
// oldest first, by the store's own thread, which retries every second; while rows wait,
// or after such a failure until the database answers again, a new row joins them at once
// instead of waiting on the database. The look-up sees a waiting room start before the
// database. The log says the failure's message and, when rows begin to wait, how many;
// and how many were written once they are. Given a data folder, the store keeps the
// waiting rows in its spool file there too (WaitingSpool.h), so that they survive a stop
// or a crash and are written after the next start, and keeps a reserve of disk space
// there, given back when the spool cannot be written for lack of space. Destroying the
// store tries once more and reports what is left, kept in the spool or lost, in the log
// and on standard error. A database that cannot be written for a reason an administrator
// must mend (a read-only folder) is named once on standard error.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/DateTime.h"
#include "doorlock/store/DatabaseSide.h"
#include "doorlock/store/SpaceReserve.h"
#include "doorlock/store/WaitingSpool.h"

class TDoorlockRecordManager {
 public:
  TDoorlockRecordManager();
  ~TDoorlockRecordManager();
  TDoorlockRecordManager(const TDoorlockRecordManager&) = delete;
  TDoorlockRecordManager& operator=(const TDoorlockRecordManager&) = delete;

  // Gives the store its database side and opens it; with a `data_folder`, takes back the
  // rows its spool there holds from an earlier run. Throws TDatabaseError when the database
  // cannot be opened; the store keeps the side and its operations try again.
  void Open(std::unique_ptr<TDatabaseSide> side, const std::string& data_folder = "");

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

  // How the store stands, for the status view; waits for the operation running, if any.
  struct TState {
    bool opened = false;        // Open was called
    bool takes_writes = false;  // the last statement went through and no row waits
    size_t waiting_card_records = 0, waiting_room_starts = 0;
    size_t spooled = 0;  // of the waiting rows, those kept in the spool file too
  };
  TState State();

 private:
  // Steps run with mutex_ held by the caller; each throws TDatabaseError on failure.
  // Updates the room and adds it when no row changed, logging "新建房间".
  void WriteRoomStart(const std::string& RoomNo, TDateTime LastCheckInTime);
  void InsertRoom(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Writes the waiting rows, oldest first, forgetting each once written. A row the
  // database refuses for itself is logged and dropped. Throws, leaving the rest waiting,
  // when the database cannot take them.
  void WriteWaitingRows();

  // Runs `write` unless rows must wait. When they must, or when the database refused the
  // row for a cause outside it, `keep` puts the row among the waiting ones, and the log
  // says so when it is the first. Run with mutex_ held.
  void WriteOrKeepWaiting(const std::function<void()>& write, const std::function<void()>& keep);
  // Puts the row that `append` writes, already among the waiting rows, into the spool,
  // giving the reserve back once when the disk is full. Run with mutex_ held.
  void Spool(const std::function<bool(std::string& error)>& append);
  // The second try of Spool: `append` again, or, when the first left the row in the file
  // unflushed, the spool written anew from the waiting rows. Run with mutex_ held.
  bool SpoolAgain(const std::function<bool(std::string& error)>& append, std::string& error);
  // Keeps a room start among the waiting rows, in the spool too. Run with mutex_ held.
  void KeepStart(const std::string& RoomNo, TDateTime LastCheckInTime);
  // Makes the spool hold what still waits, and the reserve whole again once nothing
  // waits. Run with mutex_ held.
  void RewriteSpool();
  // Run with mutex_ held. True while a new row must join the waiting ones.
  bool RowsMustWait() const;
  // How many rows wait, for the log: "发卡记录N条, 房间开始时间M个".
  std::string WaitingText() const;
  // Says once, on standard error and in the log, what keeps the database from being written.
  void ReportWriteProblem();
  // The store's own thread: retries waiting rows and keeps the database small.
  void RetryWaitingRows();
  void StopRetrying();

  std::mutex mutex_;
  std::unique_ptr<TDatabaseSide> side_;  // null until Open
  bool database_failing_ = false;        // the last statement failed, and not for its row
  std::map<std::string, TDateTime> waiting_starts_;  // latest refused start of each room
  std::deque<TCardRecord> waiting_records_;          // refused card records, oldest first
  std::unique_ptr<TWaitingSpool> spool_;             // null without a data folder
  std::unique_ptr<TSpaceReserve> reserve_;           // null without a data folder
  bool reserve_given_back_ = false;
  size_t rows_not_spooled_ = 0;  // waiting rows that are in memory only
  bool reported_write_problem_ = false;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread retry_thread_;  // started by Open
};

// The store of the run; null until start-up makes it.
extern TDoorlockRecordManager* DoorlockRecordManager;

// Start-up step: makes DoorlockRecordManager and opens the database that `connection`
// names (an ODBC connection string), or, when it is empty, "<dir>/Client.mdb"
// (DatabaseSideFor). An error is logged with WriteLog and start-up goes on with the
// store unopened.
void StartDoorlockRecordManager(const std::string& dir, const std::string& connection = "");
// Shutdown step: frees DoorlockRecordManager.
void StopDoorlockRecordManager();
