// A member-card back end that is a library with the C interface of korvel_backend.h: each
// TBaseMember operation is one call of the library's function, its result taken as
// backend/LibraryCall.h says (an error becomes a TLibraryCallError, which the callers log
// and show as every back-end exception). The texts ReadCard hands out are the library's,
// valid as the C interface promises, which is what TBaseMember asks. Safe from any thread
// as far as the library is.
#pragma once

#include <memory>
#include <string>

#include "backend/korvel_backend.h"
#include "member/BaseMemberUnit.h"

// The functions of a member-card library; none null.
struct TMemberLibraryFunctions {
  korvel_member_command_fn show_settings;
  korvel_member_command_fn open_port;
  korvel_member_command_fn close_port;
  korvel_member_command_fn beep;
  korvel_member_write_card_fn write_card;
  korvel_member_read_card_fn read_card;
};

class TLibraryMember : public TBaseMember {
 public:
  explicit TLibraryMember(const TMemberLibraryFunctions& functions) : functions_(functions) {}

  void ShowSettings() override;
  bool OpenPort() override;
  bool ClosePort() override;
  bool Beep() override;
  bool WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB, const char* ExtraC,
                 int32_t Channel) override;
  bool ReadCard(bool ReadFlag, const char*& CardNo, const char*& Password, const char*& ExpireDate,
                const char*& GuestName, const char*& Score, int32_t Channel) override;

 private:
  const TMemberLibraryFunctions functions_;
};

// Loads the member-card library at `path` (UTF-8), checks its version and finds its six
// functions. Throws TBackEndLibraryError (backend/BackEndLibrary.h) saying why it cannot
// serve. Start-up thread.
std::unique_ptr<TBaseMember> LoadMemberBackEnd(const std::string& path);
