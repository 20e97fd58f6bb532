// One call into a back-end library (korvel_backend.h), its result turned into the
// contract of TBaseMember and TBasePolice: true for KORVEL_BACKEND_OK, false for
// KORVEL_BACKEND_FAILED, and for KORVEL_BACKEND_ERROR (or any other result) a
// TLibraryCallError carrying the library's message on one line. Safe from any thread.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "backend/korvel_backend.h"

// The error a library reported; what() is GBK, as the back-end contracts' messages are.
class TLibraryCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The result of a call that returned `result` with `error` (the host's buffer of
// `error_size` bytes, which the library may have left without its terminating zero).
// Throws TLibraryCallError: the message with every line break or other control character
// made a blank, "未知错误" when it is empty, "未知结果 N" for a result outside the interface.
bool LibraryResult(int32_t result, char* error, int32_t error_size);

// Calls call(error, error_size) with a fresh buffer and returns LibraryResult.
template <class Call>
bool CallLibrary(Call&& call) {
  char error[KORVEL_BACKEND_ERROR_SIZE] = {};
  const int32_t result = call(error, static_cast<int32_t>(sizeof error));
  return LibraryResult(result, error, static_cast<int32_t>(sizeof error));
}
