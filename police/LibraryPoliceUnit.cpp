/*
 * Adapts a loaded library's C functions to TBasePolice: each call goes through CallLibrary, and a
 * guest the library fills in is copied into a shared TGuest record, with null texts read as empty.
 */
#include "police/LibraryPoliceUnit.h"

#include "backend/BackEndLibrary.h"
#include "backend/LibraryCall.h"

namespace {

std::string Copy(const char* text) { return text ? text : ""; }

}  // namespace

void TLibraryPolice::ShowSettings() { CallLibrary(functions_.show_settings); }

std::shared_ptr<const TGuest> TLibraryPolice::GetCurrentGuest() {
  korvel_guest guest{};
  const bool current = CallLibrary([&](char* error, int32_t error_size) {
    return functions_.current_guest(&guest, error, error_size);
  });
  // Any result other than true means no current guest, so the caller answers with an empty reply.
  if (!current) return nullptr;
  return std::make_shared<const TGuest>(
      TGuest{Copy(guest.room_no), Copy(guest.enter_time), Copy(guest.id_card_no), Copy(guest.name),
             Copy(guest.nationality), Copy(guest.gender_id), Copy(guest.country_code),
             Copy(guest.province_code), Copy(guest.address), Copy(guest.birthday)});
}

std::unique_ptr<TBasePolice> LoadPoliceBackEnd(const std::string& path) {
  const TBackEndLibrary library(path);
  // The two symbols are looked up by name while the library object is in scope; the struct keeps
  // them in the order show_settings, current_guest.
  return std::make_unique<TLibraryPolice>(TPoliceLibraryFunctions{
      library.Find<korvel_police_show_settings_fn>("korvel_police_show_settings"),
      library.Find<korvel_police_current_guest_fn>("korvel_police_current_guest"),
  });
}
