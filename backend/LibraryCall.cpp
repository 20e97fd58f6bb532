/*
 * Maps a back-end result code onto true, false or a thrown TLibraryCallError.
 */
#include "backend/LibraryCall.h"

#include <string>

#include "common/Text.h"

bool LibraryResult(int32_t result, char* error, int32_t error_size) {
  if (result == KORVEL_BACKEND_OK) return true;
  if (result == KORVEL_BACKEND_FAILED) return false;
  if (result != KORVEL_BACKEND_ERROR)
    throw TLibraryCallError(korvel::Utf8ToGbk("未知结果 " + std::to_string(result)));
  // The last byte is set to zero so the message ends inside the buffer even when the library
  // filled all of it; error_size must be at least 1.
  error[error_size - 1] = '\0';
  std::string message(error);
  // The log takes one line per message.
  for (char& c : message)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  if (message.empty()) message = korvel::Utf8ToGbk("未知错误");
  throw TLibraryCallError(message);
}
