#include "host/StatusQuery.h"

#include <httplib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/Utf8Path.h"

namespace {

constexpr int kConnectSeconds = 2;
constexpr int kReplySeconds = 5;

}  // namespace

TStatusAnswer QueryStatus(const std::string& address, int port, const std::string& folder) {
  const std::string host = address == "0.0.0.0" ? "127.0.0.1" : address == "::" ? "::1" : address;
  const std::string where = host + ":" + std::to_string(port);
  httplib::Client client(host, port);
  client.set_connection_timeout(kConnectSeconds, 0);
  client.set_read_timeout(kReplySeconds, 0);
  client.set_write_timeout(kReplySeconds, 0);
  TStatusAnswer answer;
  const httplib::Result result = client.Get("/status");
  if (!result) {
    answer.failure =
        "nothing answers on " + where + " (" + httplib::to_string(result.error()) + ")";
    return answer;
  }
  if (result->status != 200) {
    answer.failure = where + " answered with HTTP status " + std::to_string(result->status);
    return answer;
  }
  try {
    TStatusReport report = StatusFromJson(result->body);
    std::error_code error;
    if (report.folder != folder &&
        !std::filesystem::equivalent(korvel::platform::PathOf(report.folder),
                                     korvel::platform::PathOf(folder), error)) {
      answer.failure = where + " is the status view of the server of " + report.folder;
      return answer;
    }
    answer.report = std::move(report);
  } catch (const std::runtime_error& error) {
    answer.failure = where + " gave " + error.what();
  }
  return answer;
}
