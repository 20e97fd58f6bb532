/*
 * Implements TLibraryMember by forwarding each operation to the matching library function found at
 * load time. Each call is wrapped in CallLibrary, which hands the call an error buffer and its
 * size and handles the result as backend/LibraryCall.h sets out. LoadMemberBackEnd opens the
 * library, looks up the six exported functions by name and packs them into
 * TMemberLibraryFunctions.
 */
#include "member/LibraryMemberUnit.h"

#include "backend/BackEndLibrary.h"
#include "backend/LibraryCall.h"

void TLibraryMember::ShowSettings() { CallLibrary(functions_.show_settings); }

bool TLibraryMember::OpenPort() { return CallLibrary(functions_.open_port); }

bool TLibraryMember::ClosePort() { return CallLibrary(functions_.close_port); }

bool TLibraryMember::Beep() { return CallLibrary(functions_.beep); }

bool TLibraryMember::WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB,
                               const char* ExtraC, int32_t Channel) {
  // CallLibrary supplies the error buffer and its size, and the library function writes any error
  // text there.
  return CallLibrary([&](char* error, int32_t error_size) {
    return functions_.write_card(CardNo, ExtraA, ExtraB, ExtraC, Channel, error, error_size);
  });
}

bool TLibraryMember::ReadCard(bool ReadFlag, const char*& CardNo, const char*& Password,
                              const char*& ExpireDate, const char*& GuestName, const char*& Score,
                              int32_t Channel) {
  return CallLibrary([&](char* error, int32_t error_size) {
    // The C interface takes the flag as 1 or 0. It receives the addresses of the caller's
    // pointers, so the library sets them directly.
    return functions_.read_card(ReadFlag ? 1 : 0, &CardNo, &Password, &ExpireDate, &GuestName,
                                &Score, Channel, error, error_size);
  });
}

std::unique_ptr<TBaseMember> LoadMemberBackEnd(const std::string& path) {
  const TBackEndLibrary library(path);
  return std::make_unique<TLibraryMember>(TMemberLibraryFunctions{
      library.Find<korvel_member_command_fn>("korvel_member_show_settings"),
      library.Find<korvel_member_command_fn>("korvel_member_open_port"),
      library.Find<korvel_member_command_fn>("korvel_member_close_port"),
      library.Find<korvel_member_command_fn>("korvel_member_beep"),
      library.Find<korvel_member_write_card_fn>("korvel_member_write_card"),
      library.Find<korvel_member_read_card_fn>("korvel_member_read_card"),
  });
}
