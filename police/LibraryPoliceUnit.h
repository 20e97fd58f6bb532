// A police back end that is a library with the C interface of korvel_backend.h:
// GetCurrentGuest calls the library's korvel_police_current_guest and copies the guest it
// hands out into a record of its own at once, so the record outlives the library's texts;
// ShowSettings calls korvel_police_show_settings. A library's error becomes a
// TLibraryCallError (backend/LibraryCall.h), which the callers log and show as every
// back-end exception. Safe from any thread as far as the library is.
#pragma once

#include <memory>
#include <string>

#include "backend/korvel_backend.h"
#include "police/BasePoliceUnit.h"

// The functions of a police library; none null.
struct TPoliceLibraryFunctions {
  korvel_police_show_settings_fn show_settings;
  korvel_police_current_guest_fn current_guest;
};

class TLibraryPolice : public TBasePolice {
 public:
  explicit TLibraryPolice(const TPoliceLibraryFunctions& functions) : functions_(functions) {}

  void ShowSettings() override;
  std::shared_ptr<const TGuest> GetCurrentGuest() override;

 private:
  const TPoliceLibraryFunctions functions_;
};

// Loads the police library at `path` (UTF-8), checks its version and finds its two
// functions. Throws TBackEndLibraryError (backend/BackEndLibrary.h) saying why it cannot
// serve. Start-up thread.
std::unique_ptr<TBasePolice> LoadPoliceBackEnd(const std::string& path);
