// A daily log that cannot be written does not keep a request from being served, and a
// headless server says so once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "EncoderSimProcess.h"
#include "ServerProcess.h"
#include "common/DateTime.h"
#include "host/LogFileUnit.h"

namespace korvel_test {
namespace {

namespace fs = std::filesystem;

TEST(LogFaultTest, RequestsAreServedWhenTheLogCannotBeWritten) {
  // The log's name is today's, or tomorrow's when midnight passes before the start.
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> faults = {
      {"a folder in the log's place", [](const std::string& log) { fs::create_directory(log); }},
      {"a full disk", [](const std::string& log) { fs::create_symlink("/dev/full", log); }},
  };
  for (const auto& [name, make_fault] : faults) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteOptions(dir.Path(), /*save_records=*/true);
    InitDatabase(dir.Path());
    const TDateTime now = korvel::Now();
    for (const TDateTime day : {now, now + 1}) make_fault(LogFileNameFor(dir.Path(), day));
    EncoderSimProcess encoder(EncoderOn(dir.Path()));
    ServerProcess server(dir.Path());
    const uint16_t port = server.Port();

    EXPECT_EQ(Ask(port, IssueCard(1, 1)).Code(), "200");
    EXPECT_EQ(Ask(port, "<DoorRequest type=\"ReadCard\"/>").Code(), "200");
    EXPECT_EQ(Ask(port, "<DoorRequest type=\"EraseCard\"/>").Code(), "200");
    EXPECT_EQ(server.Terminate(), 0);

    // Said once on standard error, naming the folder, however many lines were lost.
    const std::string notice = "The daily log cannot be written in " + dir.Path() + ": ";
    const std::string errors = server.StandardError();
    const size_t first = errors.find(notice);
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find(notice, first + 1), std::string::npos) << errors;
  }
}

}  // namespace
}  // namespace korvel_test
