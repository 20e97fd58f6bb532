/*
 * Asks a status view over HTTP through the loaded table and reads its JSON back into a report. It
 * accepts the report only when the view serves the same folder; every other outcome leaves
 * `report` empty and puts a sentence in `failure`.
 */
#include "host/StatusQuery.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "host/StatusHttp.h"
#include "platform/Utf8Path.h"

TStatusAnswer QueryStatus(const std::string& address, int port, const std::string& folder) {
  const std::string host = address == "0.0.0.0" ? "127.0.0.1" : address == "::" ? "::1" : address;
  const std::string where = host + ":" + std::to_string(port);
  TStatusAnswer answer;
  int status = 0;
  std::string body, why;
  try {
    if (!StatusHttp().get(host, port, "/status", status, body, why)) {
      answer.failure = "nothing answers on " + where + " (" + why + ")";
      return answer;
    }
  } catch (const std::runtime_error& failure) {
    answer.failure = failure.what();
    return answer;
  }
  if (status != 200) {
    answer.failure = where + " answered with HTTP status " + std::to_string(status);
    return answer;
  }
  try {
    TStatusReport report = StatusFromJson(body);
    std::error_code error;
    // Equal spellings skip the filesystem. Otherwise equivalent, given an error_code, returns
    // false without throwing when a path does not exist here, so such a folder counts as another
    // one.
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
