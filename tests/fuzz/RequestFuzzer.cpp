// The request path from raw bytes, as the listener serves one connection: the bytes go
// into a real connection (one end of a socket pair), TCPServerExecute frames them up to
// the NUL, decodes them and hands the text to the handler of the chosen mode. The
// device and the back ends are fakes that answer as the input says; the record store
// is a real SQLite file or none; the daily log is a real file. A handler may throw (the
// request is abandoned), but nothing may crash, leak or hit undefined behaviour, and
// what goes back on the wire must be one well-formed reply or nothing.
//
// Input: byte 0 picks the mode and how the fakes answer, byte 1 the two delays; every
// further byte is what the PMS sends. The bytes after the first NUL, which the server
// never reads, are the back end's answers, split at NUL bytes.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ProgramWide.h"
#include "doorlock/BaseDoorlockUnit.h"
#include "doorlock/DoorlockMessageHandlerUnit.h"
#include "doorlock/DoorlockRecordManagerUnit.h"
#include "doorlock/store/SqliteSide.h"
#include "encoder/KeyCardBlock.h"
#include "fuzz/FuzzCheck.h"
#include "host/LogFileUnit.h"
#include "server/MessageHandler.h"
#include "server/RequestFraming.h"
#include "host/SysOptionUnit.h"
#include "member/BaseMemberUnit.h"
#include "member/MemberMessageHandlerUnit.h"
#include "police/BasePoliceUnit.h"
#include "police/PoliceMessageHandlerUnit.h"
#include "support/PmsLoopback.h"

namespace {

using korvel_fuzz::Require;

enum class Mode { kDoorlock, kPolice, kMember };

// What byte 0 and byte 1 of an input choose.
struct Setup {
  Mode mode;
  bool attached;             // a device or back end is there
  bool succeeds;             // it reports success
  bool native_db;            // UseNativeDoorlockDb
  bool save_records;         // SaveDoorlockRecord
  bool store;                // a record store is there
  bool guest_or_null_texts;  // police: a current guest; member: the read answers null texts
  int32_t delay, delay2;

  static Setup From(uint8_t flags, uint8_t delays) {
    static constexpr int32_t kMinutes[16] = {0,  30, 60,        -15,      1440,    -1440,
                                             1,  -1, 59,        525600,   -525600, 100000,
                                             -7, 45, INT32_MAX, INT32_MIN};
    const Mode modes[4] = {Mode::kDoorlock, Mode::kDoorlock, Mode::kPolice, Mode::kMember};
    return {modes[flags & 3],    (flags & 0x04) != 0,   (flags & 0x08) != 0,
            (flags & 0x10) != 0, (flags & 0x20) != 0,   (flags & 0x40) != 0,
            (flags & 0x80) != 0, kMinutes[delays & 15], kMinutes[delays >> 4]};
  }
};

// A device that turns its arguments into a key card block as the RF driver does (so a
// code that is no card byte throws) and then answers as it is told.
class FakeDoorlock : public TBaseDoorlock {
 public:
  bool succeeds = false;

  bool WriteCard(const std::string&, const std::string& BuildingCode, const std::string& FloorCode,
                 const std::string& RoomCode, const std::string&, TDateTime StartDate,
                 TDateTime StartTime, TDateTime EndDate, TDateTime EndTime, bool,
                 int64_t& CardNo) override {
    korvel::GuestKeyCardBlock("", {.BuildingCode = BuildingCode,
                                   .FloorCode = FloorCode,
                                   .RoomCode = RoomCode,
                                   .StartDate = StartDate,
                                   .StartTime = StartTime,
                                   .EndDate = EndDate,
                                   .EndTime = EndTime});
    CardNo = succeeds ? 10101080501133000 : -1;
    return succeeds;
  }
  bool ReadCard(int64_t& CardNo) override {
    CardNo = succeeds ? 123456 : -1;
    return succeeds;
  }
  bool EraseCard() override { return succeeds; }
};

// A member-card back end that answers its read with the texts it was given.
class FakeMember : public TBaseMember {
 public:
  bool succeeds = false;
  bool null_texts = false;
  std::array<std::string, 5> texts;  // CardNo, Password, ExpireDate, GuestName, Score

  bool WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB, const char* ExtraC,
                 int32_t) override {
    // The texts must be readable up to their NUL during the call.
    for (const char* text : {CardNo, ExtraA, ExtraB, ExtraC}) written_bytes_ += std::strlen(text);
    return succeeds;
  }
  bool ReadCard(bool, const char*& CardNo, const char*& Password, const char*& ExpireDate,
                const char*& GuestName, const char*& Score, int32_t) override {
    if (!null_texts) {
      CardNo = texts[0].c_str(), Password = texts[1].c_str(), ExpireDate = texts[2].c_str();
      GuestName = texts[3].c_str(), Score = texts[4].c_str();
    }
    return succeeds;
  }

 private:
  size_t written_bytes_ = 0;
};

class FakePolice : public TBasePolice {
 public:
  bool has_guest = false;
  TGuest guest;

  std::shared_ptr<const TGuest> GetCurrentGuest() override {
    return has_guest ? std::make_shared<const TGuest>(guest) : nullptr;
  }
};

// Everything the handlers reach through globals, made once for the run in a temporary
// folder (put TMPDIR on a memory file system for speed).
class World {
 public:
  World() : log_(dir_.Path() + "/fuzz.LOG"), options_(dir_.Path() + "/Option.ini") { ResetStore(); }

  // Points the globals at the fakes as `setup` says, with the back end's answers.
  void Install(const Setup& setup, const std::vector<std::string>& answers) {
    options_.DelayMinutes = setup.delay;
    options_.DelayMinutes2 = setup.delay2;
    options_.UseNativeDoorlockDb = setup.native_db;
    options_.SaveDoorlockRecord = setup.save_records;
    doorlock_.succeeds = member_.succeeds = setup.succeeds;
    member_.null_texts = setup.guest_or_null_texts;
    police_.has_guest = setup.guest_or_null_texts;
    for (size_t i = 0; i < member_.texts.size(); ++i)
      member_.texts[i] = i < answers.size() ? answers[i] : "";
    std::string* fields[] = {&police_.guest.RoomNo,      &police_.guest.EnterTime,
                             &police_.guest.IdCardNo,    &police_.guest.Name,
                             &police_.guest.Nationality, &police_.guest.GenderID,
                             &police_.guest.CountryCode, &police_.guest.ProvinceCode,
                             &police_.guest.Address,     &police_.guest.Birthday};
    for (size_t i = 0; i < std::size(fields); ++i)
      *fields[i] = i < answers.size() ? answers[i] : "";
    doorlock_set_.emplace(Doorlock, setup.attached ? &doorlock_ : nullptr);
    member_set_.emplace(MemberBackEnd, setup.attached ? &member_ : nullptr);
    police_set_.emplace(PoliceBackEnd, setup.attached ? &police_ : nullptr);
    store_set_.emplace(DoorlockRecordManager, setup.store ? store_.get() : nullptr);
  }

  // Keeps the log and the database from growing without bound over a long run.
  void Tidy() {
    if (++runs_ % 1000 != 0) return;
    std::filesystem::remove(log_.FileName);
    ResetStore();
  }

 private:
  void ResetStore() {
    const std::string path = dir_.Path() + "/Client.mdb";
    store_set_.reset();
    store_.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    CreateDoorlockDatabase(path);
    store_ = std::make_unique<TDoorlockRecordManager>();
    store_->Open(std::make_unique<TSqliteSide>(path));
  }

  korvel_test::TempDir dir_;
  TLogFile log_;
  TSysOption options_;
  TProgramWide<TLogFile*> log_set_{LogFile, &log_};
  TProgramWide<TSysOption*> options_set_{SysOption, &options_};
  std::unique_ptr<TDoorlockRecordManager> store_;
  FakeDoorlock doorlock_;
  FakeMember member_;
  FakePolice police_;
  // Set anew by every Install.
  std::optional<TProgramWide<TBaseDoorlock*>> doorlock_set_;
  std::optional<TProgramWide<TBaseMember*>> member_set_;
  std::optional<TProgramWide<TBasePolice*>> police_set_;
  std::optional<TProgramWide<TDoorlockRecordManager*>> store_set_;
  unsigned runs_ = 0;
};

THandlerFactory HandlerFor(Mode mode) {
  return [mode]() -> std::unique_ptr<TMessageHandler> {
    switch (mode) {
      case Mode::kPolice:
        return std::make_unique<TPoliceMessageHandler>(nullptr);
      case Mode::kMember:
        return std::make_unique<TMemberMessageHandler>(nullptr);
      default:
        return std::make_unique<TDoorlockMessageHandler>(nullptr);
    }
  };
}

// Serves `stream` as the listener serves one connection and returns every byte the
// server sent back before it closed.
std::string Serve(const std::string& stream, Mode mode) {
  int pair[2];
  Require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0, "socketpair");
  // What does not fit the socket's buffer at once is never read anyway: the server
  // gives up after 16384 bytes without a NUL.
  if (!stream.empty()) (void)::send(pair[1], stream.data(), stream.size(), MSG_DONTWAIT);
  ::shutdown(pair[1], SHUT_WR);
  {
    TConnection connection{korvel::platform::StreamSocket(pair[0])};
    TCPServerExecute(connection, HandlerFor(mode));
    connection.Close();
  }
  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(pair[1], buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  ::close(pair[1]);
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < 2) return 0;
  const Setup setup = Setup::From(data[0], data[1]);
  const std::string stream(reinterpret_cast<const char*>(data) + 2, size - 2);

  const size_t nul = stream.find('\0');
  const std::string request = stream.substr(0, nul);
  std::vector<std::string> answers;
  for (size_t at = nul; at != std::string::npos;) {
    const size_t next = stream.find('\0', at + 1);
    answers.push_back(stream.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  world.Install(setup, answers);
  const std::string reply = Serve(stream, setup.mode);
  world.Tidy();

  const std::string text = DecodeRequestText(request);
  Require(text.empty() || korvel_fuzz::IsUtf8(text), "a decoded request is well-formed UTF-8");
  if (reply.empty()) return 0;
  Require(nul != std::string::npos && request.size() <= kMaxRequestBytes,
          "a reply only to a request ended by a NUL within 16384 bytes");
  Require(setup.mode == Mode::kPolice || !text.empty(), "no reply to an empty request text");
  Require(reply.find('\0') == reply.size() - 1, "the reply is its text and one NUL");
  Require(korvel_fuzz::IsUtf8(reply), "the reply is well-formed UTF-8");
  const std::string root = setup.mode == Mode::kPolice ? "<PoliceResponse>" : "<DoorResponse>";
  Require(reply.rfind(root, 0) == 0, "the reply is the mode's document");
  return 0;
}
