// The record store of a test, made and opened as start-up makes it and set as
// DoorlockRecordManager while it lives; at its end the global gets its previous value
// back, then the store stops. Made and ended on the test's thread.
#pragma once

#include <memory>
#include <string>

#include "common/ProgramWide.h"
#include "doorlock/DoorlockRecordManagerUnit.h"

namespace store_test {

class ScopedRecordStore {
 public:
  // On `dir`'s Client.mdb, or on `connection` when given (OpenDoorlockRecordManager).
  explicit ScopedRecordStore(const std::string& dir, const std::string& connection = "")
      : store_(OpenDoorlockRecordManager(dir, connection)),
        store_set_(DoorlockRecordManager, store_.get()) {}

 private:
  std::unique_ptr<TDoorlockRecordManager> store_;
  TProgramWide<TDoorlockRecordManager*> store_set_;
};

}  // namespace store_test
