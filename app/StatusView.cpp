/*
 * Builds the status report in two parts. The constructor fills fixed_ once with the version,
 * folder, start time, configured port and database side. Each Report call copies fixed_ and lays
 * the live encoder health, record-store counts and request counters over it. The optional status
 * server calls Report through a lambda that captures this; server_ is declared after fixed_, so it
 * is destroyed first.
 */
#include "app/StatusView.h"

#include <chrono>
#include <iostream>
#include <stdexcept>

#include "common/DateTime.h"
#include "doorlock/DoorLockOptionsUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/EncoderHealth.h"
#include "doorlock/store/SecretMask.h"
#include "doorlock/store/SqliteSide.h"
#include "host/InstallSettings.h"
#include "host/LogFileUnit.h"
#include "host/RequestCounters.h"
#include "host/SysOptionUnit.h"

namespace {

constexpr char kTimeFormat[] = "yyyy-mm-dd hh:nn:ss";

std::string DatabaseSide(const std::string& folder, const std::string& connection) {
  // An ODBC connection is shown with its passwords masked; otherwise the kind of Client.mdb in the
  // folder is told.
  if (!connection.empty()) return "ODBC " + MaskPasswords(connection, connection);
  const std::string path = folder + "/Client.mdb";
  return (IsAccessFile(path) ? "Access " : "SQLite ") + path;
}

std::string StateName(TEncoderHealth::State state) {
  switch (state) {
    case TEncoderHealth::State::kAnswering:
      return "answering";
    case TEncoderHealth::State::kFailing:
      return "failing";
    case TEncoderHealth::State::kClosed:
      return "closed";
    case TEncoderHealth::State::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace

TStatusView::TStatusView(const std::string& folder, bool encoder_attached) {
  fixed_.version = KORVEL_VERSION;
  fixed_.folder = folder;
  // The start is kept twice: as text for people and as Unix seconds with fractions for scripts.
  fixed_.started = korvel::FormatDateTime(kTimeFormat, korvel::Now());
  fixed_.started_unix =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  fixed_.encoder.attached = encoder_attached;
  // The port until the device names the one it used; the options are not read later, as
  // the settings dialog may change them meanwhile.
  if (DoorLockOptions) fixed_.encoder.port = DoorLockOptions->CommPort;
  fixed_.database.side = DatabaseSide(folder, SysOption->DatabaseConnection);
  fixed_.database.used = SysOption->UseNativeDoorlockDb || SysOption->SaveDoorlockRecord;
  if (SysOption->StatusPort == 0) return;
  try {
    // A port the server cannot take throws runtime_error. It is reported, server_ stays null, and
    // Report still works for the announcer.
    server_ = std::make_unique<TStatusServer>(SysOption->StatusAddress, SysOption->StatusPort,
                                              [this] { return Report(); });
  } catch (const std::runtime_error& error) {
    std::cerr << error.what() << std::endl;
    WriteLog(error.what());
  }
}

TStatusView::~TStatusView() = default;

TStatusReport TStatusView::Report() const {
  TStatusReport report = fixed_;
  const TEncoderHealth encoder = EncoderHealth();
  // The port the device names replaces the configured one once known; an empty name keeps the
  // option's port.
  if (!encoder.port.empty()) report.encoder.port = encoder.port;
  report.encoder.state = StateName(encoder.state);
  report.encoder.reason = encoder.reason;
  // A zero since means no time is known, so the field stays as fixed_ left it.
  if (encoder.since != 0) report.encoder.since = korvel::FormatDateTime(kTimeFormat, encoder.since);
  if (DoorlockRecordManager) {
    const TRecordStoreStatus store = DoorlockRecordManager->Status();
    report.database.takes_writes = store.database_takes_writes;
    report.database.waiting_card_records = store.card_records_waiting;
    report.database.waiting_room_starts = store.room_starts_waiting;
    report.database.spooled = store.rows_spooled;
  }
  report.requests = RequestCounts();
  return report;
}

std::string StatusSummary(const TStatusReport& report) {
  const std::vector<std::string> problems = StatusProblems(report);
  std::string line = problems.empty() ? "Serving, all well" : "Serving, but";
  // The first problem follows a blank and the rest follow "; ": problems A and B give "Serving,
  // but A; B".
  for (size_t i = 0; i < problems.size(); ++i) line += (i == 0 ? " " : "; ") + problems[i];
  return line;
}
