// Client.mdb missing, read-only, locked by another writer, deleted while the server runs,
// or on a full disk: the failure is logged, replies follow the encoder, the server runs
// on, and no card record or room start is lost silently.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "CardRecords.h"
#include "CiSkip.h"
#include "EncoderSimProcess.h"
#include "ServerProcess.h"
#include "common/Text.h"
#include "doorlock/store/WaitingSpool.h"
#include "platform/Files.h"

namespace korvel_test {
namespace {

namespace fs = std::filesystem;

// Makes `path` unwritable even for root (the immutable attribute; a read-only mode where
// the file system has no such attribute and we are not root) while it lives.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
    immutable_ = SetImmutable(true);
    if (!immutable_) fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read);
  }
  ~ReadOnlyFile() {
    if (immutable_)
      SetImmutable(false);
    else
      fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // False when nothing can stop this process writing the file.
  bool Holds() const { return immutable_ || ::geteuid() != 0; }

 private:
  bool SetImmutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    return done;
  }

  std::string path_;
  bool immutable_ = false;
};

// Another program holding the write lock of the database longer than the server waits.
class ExclusiveHolder {
 public:
  explicit ExclusiveHolder(const std::string& path) : records_(path) {
    records_.Execute("begin exclusive");
  }
  ~ExclusiveHolder() { records_.Execute("commit"); }

 private:
  CardRecords records_;
};

// A 1 MiB file system mounted over `path` in a mount namespace of this process's own, so
// only this test and the programs it starts see it. Not root: a user namespace of our
// own lets us mount it. Unmounted when it goes.
class SmallDisk {
 public:
  explicit SmallDisk(std::string path) : path_(std::move(path)), failure_(Mount()) {}
  ~SmallDisk() {
    if (failure_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty once mounted; otherwise why not.
  const std::string& Failure() const { return failure_; }

 private:
  std::string Mount() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return Why("unshare");
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Why("mount");
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=4m") != 0) return Why("mount tmpfs");
    return "";
  }
  static std::string Why(const char* step) {
    return step + std::string(": ") + std::strerror(errno);
  }

  std::string path_;
  std::string failure_;
};

// A file taking every free byte of its file system while it lives.
class Filler {
 public:
  explicit Filler(std::string path) : path_(std::move(path)) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const char block[4096] = {};
    for (size_t size = sizeof block; size > 0; size /= 2)
      while (::write(fd, block, size) > 0) {
      }
    ::close(fd);
  }
  ~Filler() { fs::remove(path_); }
  Filler(const Filler&) = delete;
  Filler& operator=(const Filler&) = delete;

 private:
  std::string path_;
};

void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

struct DatabaseFault {
  const char* name;
  bool before_start;  // made before the server starts; otherwise once it has recorded a card
  // Makes the fault, which lasts until the returned holder is freed.
  std::function<std::shared_ptr<void>(const std::string& database)> make;
  // The log line of the refusal.
  std::function<std::string(const std::string& database)> log_line;
  bool records_once_repaired;  // after the holder is freed and --init-db has run
  bool unwritable = false;     // the server must name its folder on standard error, once
};

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string NotFound(const std::string& database) {
  return "Could not find file '" + database + "'.";
}

// Issues a card under `fault` and checks that the failure is logged, the reply is the
// encoder's, the server goes on serving, and, when the fault allows, that records are
// kept again once the database is back.
void CheckFault(const DatabaseFault& fault) {
  SCOPED_TRACE(fault.name);
  TempDir dir;
  const std::string database = dir.Path() + "/Client.mdb";
  WriteOptions(dir.Path(), /*save_records=*/true);
  InitDatabase(dir.Path());
  EncoderSimProcess encoder(EncoderOn(dir.Path()));
  std::shared_ptr<void> holder;
  if (fault.before_start) holder = fault.make(database);
  ServerProcess server(dir.Path());
  const uint16_t port = server.Port();
  if (!fault.before_start) {
    EXPECT_EQ(Ask(port, IssueCard(1, 1)).Code(), "200");
    holder = fault.make(database);
  }

  const PmsReply issued = Ask(port, IssueCard(1, 2));
  EXPECT_EQ(issued.Code(), "200") << issued.text;
  EXPECT_NE(issued.Field("CardNo"), "-1");
  const std::string log = "\r\n" + LogEntries(dir.Path());
  EXPECT_NE(log.find("\r\n" + fault.log_line(database) + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(Ask(port, "<DoorRequest type=\"ReadCard\"/>").Code(), "200");

  holder.reset();
  if (!fault.records_once_repaired) {
    EXPECT_EQ(server.Terminate(), 0);
    EXPECT_EQ(Occurrences(server.StandardError(), "cannot be written in the folder " + dir.Path()),
              fault.unwritable ? 1u : 0u)
        << server.StandardError();
    return;
  }
  InitDatabase(dir.Path());
  const PmsReply repaired = Ask(port, IssueCard(1, 3));
  EXPECT_EQ(repaired.Code(), "200") << repaired.text;
  EXPECT_EQ(server.Terminate(), 0);
  EXPECT_EQ(CardRecords(database).Count(RoomNo(1, 3), repaired.Field("CardNo")), 1);
}

TEST(DatabaseFaultTest, MissingLockedOrDeletedIsLoggedAndRecordingResumesOnceRepaired) {
  const DatabaseFault faults[] = {
      {"missing", true,
       [](const std::string& db) {
         RemoveDatabase(db);
         return nullptr;
       },
       NotFound, true},
      {"locked by another writer", false,
       [](const std::string& db) { return std::make_shared<ExclusiveHolder>(db); },
       [](const std::string&) { return std::string("database is locked"); }, true},
      {"deleted while running", false,
       [](const std::string& db) {
         RemoveDatabase(db);
         return nullptr;
       },
       NotFound, true},
  };
  for (const DatabaseFault& fault : faults) CheckFault(fault);
}

// A database opened read-only stays so until the server restarts.
TEST(DatabaseFaultTest, ReadOnlyDatabaseRefusalIsLoggedAndTheServerRunsOn) {
  {
    TempDir scratch;
    std::ofstream(scratch.Path() + "/probe") << "x";
    if (!ReadOnlyFile(scratch.Path() + "/probe").Holds())
      SKIP_UNLESS_CI("this file system cannot make a file read-only for root");
  }
  CheckFault(
      {"read-only", true, [](const std::string& db) { return std::make_shared<ReadOnlyFile>(db); },
       [](const std::string&) { return std::string("attempt to write a readonly database"); },
       false, true});
}

// The server's folder on a small disk of its own, with Client.mdb and the encoder's port;
// the card file lies outside, so the encoder goes on writing cards on a full disk. These
// meet a real full disk end to end; the store's faults planned at the seam, which run on
// both editions, are in tests/record_store/StoreFaultTest.cpp.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk.Failure().empty())
      SKIP_UNLESS_CI("cannot mount a small file system: " + disk.Failure());
    WriteOptions(dir.Path(), /*save_records=*/true);
    InitDatabase(dir.Path());
    std::vector<std::string> encoder_arguments = EncoderOn(outside.Path());
    encoder_arguments[1] = dir.Path() + "/COM1";
    encoder = std::make_unique<EncoderSimProcess>(encoder_arguments);
  }

  TempDir dir, outside;
  const SmallDisk disk{dir.Path()};
  const std::string database = dir.Path() + "/Client.mdb";
  std::unique_ptr<EncoderSimProcess> encoder;
};

TEST_F(FullDiskTest, CardRecordsRefusedOnAFullDiskAreWrittenInOrderOnceSpaceIsFreed) {
  ServerProcess server(dir.Path());
  const uint16_t port = server.Port();
  EXPECT_EQ(Ask(port, IssueCard(1, 1)).Code(), "200");

  CardRecords records(database);
  {
    const Filler full(dir.Path() + "/filler");
    for (int room = 2; room <= 4; ++room) EXPECT_EQ(Ask(port, IssueCard(1, room)).Code(), "200");
    EXPECT_NE(LogEntries(dir.Path()).find("database or disk is full"), std::string::npos);
  }
  // No further request: the server catches up by itself.
  EXPECT_TRUE(
      WaitUntil([&] { return records.Text("select count(*) from T_IssueCardRecord", {}) == "4"; }));
  EXPECT_EQ(records.Text("select group_concat(RoomNo) from "
                         "(select RoomNo from T_IssueCardRecord order by Id)",
                         {}),
            "111,112,113,114");
  EXPECT_EQ(server.Terminate(), 0);
}

// Rows refused on a full disk survive a stop and a start on the still full disk: the
// reserve gives the spool its room (or, given back, lets the database catch up at once),
// and once space is freed every card answered 200 has its row, in order, without a
// further restart.
TEST_F(FullDiskTest, RowsRefusedOnAFullDiskSurviveARestartOnTheFullDisk) {
  auto server = std::make_unique<ServerProcess>(dir.Path());
  EXPECT_EQ(Ask(server->Port(), IssueCard(1, 1)).Code(), "200");
  ASSERT_TRUE(fs::exists(dir.Path() + "/SpaceReserve.bin"));

  CardRecords records(database);
  {
    const Filler full(dir.Path() + "/filler");
    for (int room = 2; room <= 4; ++room)
      EXPECT_EQ(Ask(server->Port(), IssueCard(1, room)).Code(), "200");
    EXPECT_EQ(server->Terminate(), 0);
    EXPECT_EQ(Occurrences(server->StandardError(), "磁盘空间不足, 已启用预留空间"), 1u)
        << server->StandardError();
    server = std::make_unique<ServerProcess>(dir.Path());
    for (int room = 5; room <= 6; ++room)
      EXPECT_EQ(Ask(server->Port(), IssueCard(1, room)).Code(), "200");
  }
  EXPECT_TRUE(
      WaitUntil([&] { return records.Text("select count(*) from T_IssueCardRecord", {}) == "6"; }));
  EXPECT_EQ(records.Text("select group_concat(RoomNo) from "
                         "(select RoomNo from T_IssueCardRecord order by Id)",
                         {}),
            "111,112,113,114,115,116");
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(dir.Path() + "/WaitingRows.spool"); }));
  EXPECT_EQ(server->Terminate(), 0);
}

// A disk that fills by itself while requests come: the daily log, whose lines here are
// long, may lose lines, but it never takes the reserve's room from the spool, so every
// card answered 200 keeps its row, across a stop, and is written once space is back.
TEST_F(FullDiskTest, TheReserveServesTheSpoolBeforeTheLog) {
  constexpr int kCards = 120;
  // About 16 KiB of log a request, 200 bytes of spool: the reserve's MiB given to the log
  // would last some sixty requests.
  const std::string long_id = "<RequestID>" + std::string(15000, '7') + "</RequestID>";
  auto server = std::make_unique<ServerProcess>(dir.Path());
  EXPECT_EQ(Ask(server->Port(), IssueCard(1, 1)).Code(), "200");
  CardRecords records(database);
  {
    const Filler full(dir.Path() + "/filler");
    for (int card = 2; card <= kCards; ++card) {
      std::string request = IssueCard(1 + card / 100, card % 100);
      request.replace(request.find("<RequestID></RequestID>"), 23, long_id);
      EXPECT_EQ(Ask(server->Port(), request).Code(), "200") << card;
    }
    // Standard error lies on the full disk too: the spool itself shows what it kept.
    std::string spooled;
    korvel::platform::ReadRegularFile(dir.Path() + "/WaitingRows.spool", spooled);
    EXPECT_EQ(ReadSpoolText(spooled).rows.records.size(), kCards - 1u);
    EXPECT_EQ(server->Terminate(), 0);
  }
  server = std::make_unique<ServerProcess>(dir.Path());
  EXPECT_TRUE(WaitUntil([&] {
    return records.Text("select count(*) from T_IssueCardRecord", {}) == std::to_string(kCards);
  })) << records.Text("select count(*) from T_IssueCardRecord", {});
  EXPECT_EQ(server->Terminate(), 0);
}

// A disk full when the server starts leaves no room for the reserve; once space is
// freed the running server makes it, without a restart.
TEST_F(FullDiskTest, TheReserveIsMadeOnceSpaceReturnsWithoutARestart) {
  const std::string reserve = dir.Path() + "/SpaceReserve.bin";
  std::unique_ptr<ServerProcess> server;
  {
    const Filler full(dir.Path() + "/filler");
    server = std::make_unique<ServerProcess>(dir.Path());
    EXPECT_LT(fs::exists(reserve) ? fs::file_size(reserve) : 0, 1u << 20);
  }
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(reserve) && fs::file_size(reserve) == 1u << 20; }));
  EXPECT_EQ(server->Terminate(), 0);
}

// A data folder where nothing can be written keeps no card record: a headless start says
// so on standard error, which a service manager's journal keeps, and fails.
TEST(DatabaseFaultTest, ADataFolderWhereNothingCanBeWrittenFailsTheHeadlessStart) {
  TempDir dir;
  const std::string data = dir.Path() + "/data";
  fs::create_directory(data);
  const SmallDisk disk{data};
  if (!disk.Failure().empty())
    GTEST_SKIP() << "cannot mount a small file system: " << disk.Failure();
  WriteOptions(data, /*save_records=*/true);
  InitDatabase(data);
  if (::mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "cannot make the folder read-only: " << std::strerror(errno);
  const pid_t pid = ServerProcess::Spawn({"--headless", "--dir", data}, dir.Path());
  int status = 0;
  if (!WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string said = ReadBytes(dir.Path() + "/stderr.txt");
  EXPECT_NE(said.find("The data folder " + data + " cannot be written (Read-only file system)"),
            std::string::npos)
      << said;
}

// The previous guest's start in T_Room must not reach the new guest's copy card while
// another program holds the file; a stop while it still holds says what is lost.
TEST(DatabaseFaultTest, LockedStoreLetsTheNewStartWinAndAStopSaysWhatIsKept) {
  TempDir dir;
  const std::string database = dir.Path() + "/Client.mdb";
  WriteOptions(dir.Path(), /*save_records=*/true);
  std::ofstream(dir.Path() + "/Option.ini", std::ios::app) << "UseNativeDoorlockDb=1\r\n";
  InitDatabase(dir.Path());
  CardRecords(database).Execute("insert into T_Room values('111', '2020-01-01 10:00:00.000')");
  EncoderSimProcess encoder(EncoderOn(dir.Path()));
  ServerProcess server(dir.Path());
  const uint16_t port = server.Port();

  const ExclusiveHolder holder(database);
  const PmsReply first = Ask(port, IssueCard(1, 1));
  const PmsReply copy = Ask(port, IssueCard(1, 1, /*copy=*/true));
  EXPECT_EQ(first.Code(), "200") << first.text;
  EXPECT_EQ(copy.Code(), "200") << copy.text;
  EXPECT_EQ(copy.Field("CardNo"), first.Field("CardNo"));
  EXPECT_EQ(server.Terminate(), 0);
  const std::string kept = "未能写入数据库, 已保存在" + dir.Path() +
                           "/WaitingRows.spool, 下次启动时写入: 发卡记录2条, 房间开始时间1个";
  EXPECT_EQ(Occurrences(server.StandardError(), kept), 1u) << server.StandardError();
  EXPECT_EQ(Occurrences(korvel::GbkToUtf8(LogEntries(dir.Path())), kept), 1u);
}

}  // namespace
}  // namespace korvel_test
