// The running server's status, gathered from its parts: the encoder's health
// (doorlock/EncoderHealth.h), the record store's state, the request counters. With
// [SysOption] StatusPort set it is served (host/StatusServer.h) for the object's
// lifetime; a port the view cannot take is said in the log and on standard error, and
// the server runs on without it.
//
// Made on the main thread after the record store and the device; Report may be called
// from any thread while the object lives.
#pragma once

#include <memory>
#include <string>

#include "host/StatusReport.h"
#include "host/StatusServer.h"

class TStatusView {
 public:
  // `folder` is the data folder; `encoder_attached`: the mode drives an encoder.
  TStatusView(const std::string& folder, bool encoder_attached);
  ~TStatusView();
  TStatusView(const TStatusView&) = delete;
  TStatusView& operator=(const TStatusView&) = delete;

  TStatusReport Report() const;

 private:
  TStatusReport fixed_;  // what does not change while the server runs
  std::unique_ptr<TStatusServer> server_;
};

// One line for a service manager: serving, and what is failing, if anything
// ("Serving; encoder COM1 answers; database takes writes").
std::string StatusSummary(const TStatusReport& report);
