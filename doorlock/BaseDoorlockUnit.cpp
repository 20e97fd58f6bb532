#include "doorlock/BaseDoorlockUnit.h"

#include <map>

TBaseDoorlock* Doorlock = nullptr;

namespace {
std::mutex device_mutex;
}  // namespace

DoorlockGuard::DoorlockGuard() : lock_(device_mutex) {}

// One lock per room that an issue holds or waits for; a room no issue needs any more
// is dropped, so the table stays as small as the number of rooms being issued.
struct CardIssueLock::TRoom {
  std::mutex mutex;
  int users = 0;  // issues holding or waiting for the room, counted under the table lock
};

struct CardIssueLock::TTable {
  std::mutex mutex;
  std::map<std::string, TRoom> rooms;
};

CardIssueLock::TTable& CardIssueLock::Table() {
  static TTable table;
  return table;
}

CardIssueLock::CardIssueLock(const std::string& RoomNo) : room_no_(RoomNo) {
  TTable& table = Table();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    room_ = &table.rooms[room_no_];
    ++room_->users;
  }
  room_->mutex.lock();
}

CardIssueLock::~CardIssueLock() {
  room_->mutex.unlock();
  TTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  if (--room_->users == 0) table.rooms.erase(room_no_);
}
