// The back-end contract tests run twice: once against a C++ back end attached as it is,
// and once through the C interface of korvel_backend.h, as a library in C meets the host.
// On that route the test's back end sits behind C functions that do what such a library
// does (a card's texts handed out as the library's, a guest's texts held for the calling
// thread, an exception turned into KORVEL_BACKEND_ERROR with its message), and the host's
// adapters TLibraryMember and TLibraryPolice are what is attached.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "RecordingMember.h"
#include "backend/korvel_backend.h"
#include "common/ProgramWide.h"
#include "member/LibraryMemberUnit.h"
#include "police/BasePoliceUnit.h"
#include "police/LibraryPoliceUnit.h"

namespace korvel_test {

enum class BackEndRoute { Cpp, CInterface };

inline std::string RouteName(const ::testing::TestParamInfo<BackEndRoute>& info) {
  return info.param == BackEndRoute::Cpp ? "Cpp" : "CInterface";
}

namespace c_route {

// The back ends the C functions forward to; set by the scoped attachments below.
inline TBaseMember* member_target = nullptr;
inline TBasePolice* police_target = nullptr;

// A C library's report of `call`: OK, FAILED, or ERROR with the exception's message (none
// for an exception that is no std::exception).
template <class Call>
int32_t Report(Call&& call, char* error, int32_t error_size) {
  try {
    return call() ? KORVEL_BACKEND_OK : KORVEL_BACKEND_FAILED;
  } catch (const std::exception& thrown) {
    std::strncpy(error, thrown.what(), static_cast<size_t>(error_size) - 1);
    return KORVEL_BACKEND_ERROR;
  } catch (...) {
    return KORVEL_BACKEND_ERROR;
  }
}

inline int32_t KORVEL_BACKEND_CALL MemberSettings(char* error, int32_t error_size) {
  return Report([] { return member_target->ShowSettings(), true; }, error, error_size);
}
inline int32_t KORVEL_BACKEND_CALL OpenPort(char* error, int32_t error_size) {
  return Report([] { return member_target->OpenPort(); }, error, error_size);
}
inline int32_t KORVEL_BACKEND_CALL ClosePort(char* error, int32_t error_size) {
  return Report([] { return member_target->ClosePort(); }, error, error_size);
}
inline int32_t KORVEL_BACKEND_CALL Beep(char* error, int32_t error_size) {
  return Report([] { return member_target->Beep(); }, error, error_size);
}
inline int32_t KORVEL_BACKEND_CALL WriteCard(const char* card_no, const char* extra_a,
                                             const char* extra_b, const char* extra_c,
                                             int32_t channel, char* error, int32_t error_size) {
  return Report(
      [&] { return member_target->WriteCard(card_no, extra_a, extra_b, extra_c, channel); }, error,
      error_size);
}
inline int32_t KORVEL_BACKEND_CALL ReadCard(int32_t read_flag, const char** card_no,
                                            const char** password, const char** expire_date,
                                            const char** guest_name, const char** score,
                                            int32_t channel, char* error, int32_t error_size) {
  return Report(
      [&] {
        return member_target->ReadCard(read_flag != 0, *card_no, *password, *expire_date,
                                       *guest_name, *score, channel);
      },
      error, error_size);
}

inline int32_t KORVEL_BACKEND_CALL PoliceSettings(char* error, int32_t error_size) {
  return Report([] { return police_target->ShowSettings(), true; }, error, error_size);
}
inline int32_t KORVEL_BACKEND_CALL CurrentGuest(korvel_guest* guest, char* error,
                                                int32_t error_size) {
  // The guest's texts stay until this thread asks again.
  thread_local std::shared_ptr<const TGuest> held;
  return Report(
      [&] {
        held = police_target->GetCurrentGuest();
        if (!held) return false;
        *guest = {held->RoomNo.c_str(),      held->EnterTime.c_str(),    held->IdCardNo.c_str(),
                  held->Name.c_str(),        held->Nationality.c_str(),  held->GenderID.c_str(),
                  held->CountryCode.c_str(), held->ProvinceCode.c_str(), held->Address.c_str(),
                  held->Birthday.c_str()};
        return true;
      },
      error, error_size);
}

}  // namespace c_route

// Attaches `back_end` as MemberBackEnd for one scope, on `route`; null detaches.
class ScopedMemberRoute {
 public:
  ScopedMemberRoute(BackEndRoute route, TBaseMember* back_end)
      : previous_target_(std::exchange(c_route::member_target, back_end)),
        attach_(MemberBackEnd, route == BackEndRoute::Cpp || !back_end ? back_end : &adapter_) {}
  ~ScopedMemberRoute() { c_route::member_target = previous_target_; }
  ScopedMemberRoute(const ScopedMemberRoute&) = delete;
  ScopedMemberRoute& operator=(const ScopedMemberRoute&) = delete;

 private:
  TBaseMember* const previous_target_;
  TLibraryMember adapter_{{c_route::MemberSettings, c_route::OpenPort, c_route::ClosePort,
                           c_route::Beep, c_route::WriteCard, c_route::ReadCard}};
  TProgramWide<TBaseMember*> attach_;
};

// Attaches `back_end` as PoliceBackEnd for one scope, on `route`; null detaches.
class ScopedPoliceRoute {
 public:
  ScopedPoliceRoute(BackEndRoute route, TBasePolice* back_end)
      : previous_target_(std::exchange(c_route::police_target, back_end)),
        attach_(PoliceBackEnd, route == BackEndRoute::Cpp || !back_end ? back_end : &adapter_) {}
  ~ScopedPoliceRoute() { c_route::police_target = previous_target_; }
  ScopedPoliceRoute(const ScopedPoliceRoute&) = delete;
  ScopedPoliceRoute& operator=(const ScopedPoliceRoute&) = delete;

 private:
  TBasePolice* const previous_target_;
  TLibraryPolice adapter_{{c_route::PoliceSettings, c_route::CurrentGuest}};
  TProgramWide<TBasePolice*> attach_;
};

}  // namespace korvel_test
