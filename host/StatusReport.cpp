/*
 * Renders one TStatusReport in three forms: JSON, Prometheus text and lines for a person. It also
 * parses the JSON form back into a report. StatusProblems, built on EncoderFailing and
 * DatabaseFailing, decides the health that the JSON and the person's lines show.
 */
#include "host/StatusReport.h"

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace {

// An encoder that the mode does not drive is never a problem, whatever its state.
bool EncoderFailing(const TStatusReport& report) {
  return report.encoder.attached && report.encoder.state == "failing";
}

// A database that the options do not use counts as healthy even when it takes no writes.
bool DatabaseFailing(const TStatusReport& report) {
  return report.database.used && !report.database.takes_writes;
}

// A label value with the three escapes the exposition format has.
std::string Label(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\' || c == '"') escaped += '\\';
    if (c == '\n') {
      escaped += "\\n";
      continue;
    }
    escaped += c;
  }
  return "\"" + escaped + "\"";
}

std::string Number(double value) {
  // Fifteen significant digits print a Unix time as plain digits with its fraction: 1234567890.25
  // prints as 1234567890.25, where the default of six digits would give 1.23457e+09.
  std::ostringstream text;
  text.precision(15);
  text << value;
  return text.str();
}

}  // namespace

std::vector<std::string> StatusProblems(const TStatusReport& report) {
  std::vector<std::string> problems;
  if (EncoderFailing(report))
    problems.push_back("the encoder on " + report.encoder.port +
                       " does not answer: " + report.encoder.reason);
  if (DatabaseFailing(report)) {
    // For example, side "SQLite x" with 3 and 0 waiting gives "the database takes no writes
    // (SQLite x): 3 card records and 0 room starts wait".
    const TStatusReport::TDatabase& db = report.database;
    problems.push_back("the database takes no writes (" + db.side +
                       "): " + std::to_string(db.waiting_card_records) + " card records and " +
                       std::to_string(db.waiting_room_starts) + " room starts wait");
  }
  return problems;
}

std::string StatusJson(const TStatusReport& report) {
  // An nlohmann::json object keeps its keys sorted, so "requests" lists the types alphabetically
  // rather than in RequestCounts order, and StatusFromJson reads them back in that order.
  json requests = json::object();
  for (const TRequestCount& count : report.requests)
    requests[count.type] = {{"served", count.served}, {"failed", count.failed}};
  const TStatusReport::TEncoder& encoder = report.encoder;
  const TStatusReport::TDatabase& db = report.database;
  // "healthy", "problems" and "answers" follow from the other fields; StatusFromJson reads none of
  // these three back.
  const json document = {
      {"version", report.version},
      {"folder", report.folder},
      {"started", report.started},
      {"started_unix", report.started_unix},
      {"healthy", StatusProblems(report).empty()},
      {"problems", StatusProblems(report)},
      {"encoder",
       {{"attached", encoder.attached},
        {"port", encoder.port},
        {"answers", encoder.state == "answering"},
        {"state", encoder.state},
        {"reason", encoder.reason},
        {"since", encoder.since}}},
      {"database",
       {{"side", db.side},
        {"used", db.used},
        {"takes_writes", db.takes_writes},
        {"waiting_card_records", db.waiting_card_records},
        {"waiting_room_starts", db.waiting_room_starts},
        {"spooled", db.spooled}}},
      {"requests", requests},
  };
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

TStatusReport StatusFromJson(const std::string& text) {
  try {
    // parse, at and get throw json::exception subclasses for bad syntax, a missing key or a wrong
    // type, and all of them become one std::runtime_error below. Keys that the reader does not
    // name are ignored.
    const json document = json::parse(text);
    TStatusReport report;
    report.version = document.at("version").get<std::string>();
    report.folder = document.at("folder").get<std::string>();
    report.started = document.at("started").get<std::string>();
    report.started_unix = document.at("started_unix").get<double>();
    const json& encoder = document.at("encoder");
    report.encoder.attached = encoder.at("attached").get<bool>();
    report.encoder.port = encoder.at("port").get<std::string>();
    report.encoder.state = encoder.at("state").get<std::string>();
    report.encoder.reason = encoder.at("reason").get<std::string>();
    report.encoder.since = encoder.at("since").get<std::string>();
    const json& db = document.at("database");
    report.database.side = db.at("side").get<std::string>();
    report.database.used = db.at("used").get<bool>();
    report.database.takes_writes = db.at("takes_writes").get<bool>();
    report.database.waiting_card_records = db.at("waiting_card_records").get<uint64_t>();
    report.database.waiting_room_starts = db.at("waiting_room_starts").get<uint64_t>();
    report.database.spooled = db.at("spooled").get<uint64_t>();
    for (const auto& [type, count] : document.at("requests").items())
      report.requests.push_back(
          {type, count.at("served").get<uint64_t>(), count.at("failed").get<uint64_t>()});
    return report;
  } catch (const json::exception& error) {
    throw std::runtime_error(std::string("not a status report: ") + error.what());
  }
}

std::string StatusMetrics(const TStatusReport& report) {
  const TStatusReport::TDatabase& db = report.database;
  std::string text;
  // Writes the HELP and TYPE lines that come before each metric's samples.
  const auto metric = [&](const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  };
  metric("korvel_info", "gauge", "The server's version; always 1.");
  text += "korvel_info{version=" + Label(report.version) + "} 1\n";
  metric("korvel_start_time_seconds", "gauge", "When the server started, in Unix time.");
  text += "korvel_start_time_seconds " + Number(report.started_unix) + "\n";
  // When no encoder is attached, the encoder sample is left out together with its HELP and TYPE
  // lines, so the series disappears rather than reading 0.
  if (report.encoder.attached) {
    metric("korvel_encoder_answers", "gauge", "1 while the encoder answered its last call.");
    text += "korvel_encoder_answers{port=" + Label(report.encoder.port) + "} " +
            (report.encoder.state == "answering" ? "1" : "0") + "\n";
  }
  metric("korvel_database_used", "gauge", "1 when the options keep room starts or card records.");
  text += std::string("korvel_database_used ") + (db.used ? "1" : "0") + "\n";
  metric("korvel_database_takes_writes", "gauge",
         "1 while the record store's database takes writes and no row waits.");
  text += std::string("korvel_database_takes_writes ") + (db.takes_writes ? "1" : "0") + "\n";
  // One metric with a label per table: the card records wait for T_IssueCardRecord and the room
  // starts wait for T_Room.
  metric("korvel_database_waiting_rows", "gauge", "Rows waiting for the database, by table.");
  text += "korvel_database_waiting_rows{table=\"T_IssueCardRecord\"} " +
          std::to_string(db.waiting_card_records) + "\n";
  text += "korvel_database_waiting_rows{table=\"T_Room\"} " +
          std::to_string(db.waiting_room_starts) + "\n";
  metric("korvel_database_spooled_rows", "gauge", "Waiting rows kept in WaitingRows.spool.");
  text += "korvel_database_spooled_rows " + std::to_string(db.spooled) + "\n";
  metric("korvel_requests_total", "counter", "PMS requests since the start, by type and outcome.");
  // Each type gives two samples, served and failed; with no types, only the HELP and TYPE lines
  // appear.
  for (const TRequestCount& count : report.requests) {
    text += "korvel_requests_total{type=" + Label(count.type) + ",outcome=\"served\"} " +
            std::to_string(count.served) + "\n";
    text += "korvel_requests_total{type=" + Label(count.type) + ",outcome=\"failed\"} " +
            std::to_string(count.failed) + "\n";
  }
  return text;
}

std::string StatusForPerson(const TStatusReport& report) {
  std::string text = "Serving " + report.folder + " since " + report.started + " (version " +
                     report.version + ")\n";
  const TStatusReport::TEncoder& encoder = report.encoder;
  if (encoder.attached) {
    text += "Encoder " + encoder.port + ": ";
    // A state other than "answering" or "failing", such as "closed" or "unknown", is printed as it
    // stands.
    if (encoder.state == "answering")
      text += "answers (since " + encoder.since + ")\n";
    else if (encoder.state == "failing")
      text += "does not answer since " + encoder.since + ": " + encoder.reason + "\n";
    else
      text += encoder.state + "\n";
  }
  const TStatusReport::TDatabase& db = report.database;
  text += "Database " + db.side + ": " +
          (!db.used          ? std::string("not used by the options")
           : db.takes_writes ? std::string("takes writes")
                             : std::string("takes no writes")) +
          "; waiting " + std::to_string(db.waiting_card_records) + " card records, " +
          std::to_string(db.waiting_room_starts) + " room starts (" + std::to_string(db.spooled) +
          " in the spool)\n";
  text += "Requests since the start:";
  for (const TRequestCount& count : report.requests)
    text += " " + count.type + " " + std::to_string(count.served) + " served, " +
            std::to_string(count.failed) + " failed;";
  // Drops the last type's trailing semicolon, so "... x 1 served, 0 failed;" ends in "failed".
  // With no types, the line stays "Requests since the start:".
  if (!report.requests.empty()) text.pop_back();
  text += "\n";
  const std::vector<std::string> problems = StatusProblems(report);
  // Prints either the single "All well" line or one "Failing:" line per problem, never both.
  text += problems.empty() ? "All well\n" : "";
  for (const std::string& problem : problems) text += "Failing: " + problem + "\n";
  return text;
}
