// The host's reading of what a back-end library returns: a result and the message in the
// host's buffer, and the version of its handshake.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "backend/BackEndLibrary.h"
#include "backend/LibraryCall.h"
#include "common/Text.h"

namespace {

using korvel::Utf8ToGbk;

// The outcome of a call that returned `result` after writing `message` into its buffer:
// true or false, or the message of the error thrown.
struct Outcome {
  std::optional<bool> done;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

Outcome Call(int32_t result, const std::string& message) {
  try {
    return {CallLibrary([&](char* error, int32_t error_size) {
              message.copy(error, static_cast<size_t>(error_size));
              return result;
            }),
            ""};
  } catch (const TLibraryCallError& error) {
    return {std::nullopt, error.what()};
  }
}

TEST(LibraryCall, ResultsAndMessages) {
  const std::string full(KORVEL_BACKEND_ERROR_SIZE, 'x');
  const struct {
    int32_t result;
    std::string message;
    Outcome outcome;
  } cases[] = {
      {KORVEL_BACKEND_OK, "ignored", {true, ""}},
      {KORVEL_BACKEND_FAILED, "ignored", {false, ""}},
      {KORVEL_BACKEND_ERROR, Utf8ToGbk("读卡器离线"), {std::nullopt, Utf8ToGbk("读卡器离线")}},
      // One line in the log: line breaks and other control characters become blanks.
      {KORVEL_BACKEND_ERROR, "port\r\nclosed\tnow", {std::nullopt, "port  closed now"}},
      {KORVEL_BACKEND_ERROR, "", {std::nullopt, Utf8ToGbk("未知错误")}},
      // A message that fills the buffer without its zero is cut at the buffer's end.
      {KORVEL_BACKEND_ERROR, full, {std::nullopt, full.substr(1)}},
      {-1, "ignored", {std::nullopt, Utf8ToGbk("未知结果 -1")}},
      {3, "", {std::nullopt, Utf8ToGbk("未知结果 3")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(Call(c.result, c.message), c.outcome);
  }
}

TEST(BackEndLibrary, VersionRefusalTellsVersionFromConvention) {
  EXPECT_EQ(VersionRefusal(1, 1), "");
  EXPECT_EQ(VersionRefusal(0x101, 0x101), "");
  EXPECT_EQ(VersionRefusal(2, 1), "it speaks back-end interface version 2 and this host version 1");
  EXPECT_EQ(VersionRefusal(0, 1), "it speaks back-end interface version 0 and this host version 1");
  EXPECT_EQ(VersionRefusal(0x101, 1),
            "its functions are __cdecl and this host calls them __stdcall (build it with the "
            "convention korvel_backend.h states)");
  EXPECT_EQ(VersionRefusal(1, 0x101),
            "its functions are __stdcall and this host calls them __cdecl (build it with the "
            "convention korvel_backend.h states)");
  EXPECT_EQ(VersionRefusal(KORVEL_BACKEND_VERSION), "");
}

}  // namespace
