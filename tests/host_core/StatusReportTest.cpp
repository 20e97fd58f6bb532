// The status report's three forms, and the counters it carries.
#include <gtest/gtest.h>

#include <string>

#include "host/RequestCounters.h"
#include "host/StatusReport.h"

namespace {

// A report with every field set. The port holds double quotes that the metrics must escape, and
// each request row gives a type, a served count and a failed count.
TStatusReport Sample() {
  TStatusReport report;
  report.version = "1.0.0.0";
  report.folder = "/var/lib/korvel-doorlock";
  report.started = "2026-03-15 14:30:00";
  report.started_unix = 1773555000;
  report.encoder = {true, "/dev/serial/by-id/usb-\"FTDI\"", "answering", "", "2026-03-15 14:30:01"};
  report.database.side = "ODBC Driver={PostgreSQL Unicode};Server=db1;Pwd=***";
  report.database.used = true;
  report.database.takes_writes = true;
  report.requests = {{"IssueCard", 3, 1}, {"ReadCard", 2, 0}};
  return report;
}

TEST(StatusReportTest, JsonReadsBackIntoTheSameReport) {
  const TStatusReport report = Sample();
  const TStatusReport back = StatusFromJson(StatusJson(report));
  // Comparing the round-tripped report's JSON with the original's checks every field without
  // needing an equality operator.
  EXPECT_EQ(StatusJson(back), StatusJson(report));
  EXPECT_EQ(back.encoder.port, report.encoder.port);
  ASSERT_EQ(back.requests.size(), 2u);
  EXPECT_EQ(back.requests[0].type, "IssueCard");
  EXPECT_EQ(back.requests[0].failed, 1u);
  // Text that is not JSON, and JSON lacking the other fields, both throw rather than giving a
  // half-filled report.
  EXPECT_THROW(StatusFromJson("<html>"), std::runtime_error);
  EXPECT_THROW(StatusFromJson("{\"version\": \"1\"}"), std::runtime_error);
}

TEST(StatusReportTest, ProblemsAreTheEncoderAndADatabaseTheOptionsUse) {
  struct Case {
    const char* name;
    std::string encoder_state;
    bool attached, used, takes_writes;
    size_t problems;
  };
  // An encoder is a problem only when it is attached and failing, not while its state is unknown.
  // A database is a problem only when the options use it and it takes no writes, so "both" gives
  // 2.
  const Case cases[] = {
      {"all well", "answering", true, true, true, 0},
      {"encoder failing", "failing", true, true, true, 1},
      {"no encoder in this mode", "failing", false, true, true, 0},
      {"encoder not opened yet", "unknown", true, true, true, 0},
      {"database takes no writes", "answering", true, true, false, 1},
      {"database not used", "answering", true, false, false, 0},
      {"both", "failing", true, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStatusReport report = Sample();
    report.encoder.state = c.encoder_state;
    report.encoder.reason = "发卡器应答超时 (-2)";
    report.encoder.attached = c.attached;
    report.database.used = c.used;
    report.database.takes_writes = c.takes_writes;
    EXPECT_EQ(StatusProblems(report).size(), c.problems);
    const std::string text = StatusForPerson(report);
    // The text for a person says All well exactly when the problem list is empty.
    EXPECT_EQ(text.find("All well") != std::string::npos, c.problems == 0) << text;
    // The non-ASCII reason must come back from JSON unchanged.
    EXPECT_EQ(StatusFromJson(StatusJson(report)).encoder.reason, report.encoder.reason);
  }
}

TEST(StatusReportTest, MetricsEscapeTheirLabels) {
  const std::string metrics = StatusMetrics(Sample());
  // Quotes inside a label value come out backslash-escaped, and an answering encoder gives the
  // value 1.
  EXPECT_NE(metrics.find("korvel_encoder_answers{port=\"/dev/serial/by-id/usb-\\\"FTDI\\\"\"} 1\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("korvel_start_time_seconds 1773555000\n"), std::string::npos);
  EXPECT_NE(metrics.find("korvel_requests_total{type=\"IssueCard\",outcome=\"failed\"} 1\n"),
            std::string::npos);
  // The text ends with a newline after its last sample.
  EXPECT_EQ(metrics.back(), '\n');
}

// Counters are the process's own: this test alone uses these type names.
TEST(RequestCountersTest, UnknownTypesShareOneRowAndAnUnfinishedTallyFails) {
  // Only registered names get a row of their own; every other type is counted under "other".
  KnowRequestTypes({"TestKnownA", "TestKnownB"});
  { TRequestTally(std::string("TestKnownA")).Served(true); }
  { TRequestTally(std::string("TestKnownA")).Served(false); }
  { TRequestTally tally("TestKnownB"); }  // ended by an error before its outcome
  // A hundred distinct sender-chosen types collapse into the single "other" row, so senders cannot
  // grow the row count.
  for (int i = 0; i < 100; ++i) TRequestTally("sender-chosen-" + std::to_string(i)).Served(true);
  uint64_t other_served = 0, a_served = 0, a_failed = 0, b_failed = 0;
  size_t rows = 0;
  for (const TRequestCount& count : RequestCounts()) {
    ++rows;
    if (count.type == "other") other_served = count.served;
    if (count.type == "TestKnownA") a_served = count.served, a_failed = count.failed;
    if (count.type == "TestKnownB") b_failed = count.failed;
  }
  EXPECT_EQ(a_served, 1u);
  EXPECT_EQ(a_failed, 1u);
  // A tally destroyed before Served is counted as failed, as B's was.
  EXPECT_EQ(b_failed, 1u);
  EXPECT_EQ(other_served, 100u);
  // A, B and "other" are the only rows after registering just A and B.
  EXPECT_EQ(rows, 3u);
}

}  // namespace
