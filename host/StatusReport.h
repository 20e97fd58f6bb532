// How a running server stands, as its status view tells it: GET /status as JSON,
// GET /metrics as Prometheus text, and `KorvelDoorlock --status` as lines for a person.
// Plain data: the server fills it from its parts (app/StatusSnapshot.h); the JSON form
// reads back into the same fields, so the command line speaks the view's own format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/RequestCounters.h"

struct TStatusReport {
  std::string version;
  std::string folder;       // the data folder the server serves
  std::string started;      // "yyyy-mm-dd hh:nn:ss", local time
  double started_unix = 0;  // the same moment, seconds since 1970 UTC

  struct TEncoder {
    bool attached = false;  // the mode drives an encoder
    std::string port;       // CommPort
    std::string state;      // "answering", "failing", "closed" or "unknown"
    std::string reason;     // "failing" only: the system's reason
    std::string since;      // when the state began; empty while "unknown"
  } encoder;

  struct TDatabase {
    std::string side;   // "SQLite <path>" or "ODBC <connection, password masked>"
    bool used = false;  // the options keep room starts or card records
    bool takes_writes = false;
    uint64_t waiting_card_records = 0, waiting_room_starts = 0;
    uint64_t spooled = 0;  // of the waiting rows, those in the spool file too
  } database;

  std::vector<TRequestCount> requests;  // since the start, by type
};

// What is failing, one line each: the encoder when it does not answer, the database when
// the options use it and it takes no writes. Empty when all is well.
std::vector<std::string> StatusProblems(const TStatusReport& report);

std::string StatusJson(const TStatusReport& report);
// Reads StatusJson's text back. Throws std::runtime_error for any other text.
TStatusReport StatusFromJson(const std::string& json);

// The Prometheus text exposition format (version 0.0.4).
std::string StatusMetrics(const TStatusReport& report);

// Lines for a person, each ended by a line break: what serves, the encoder, the database,
// the requests, and what is failing.
std::string StatusForPerson(const TStatusReport& report);
