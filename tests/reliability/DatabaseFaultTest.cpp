// Client.mdb missing, read-only, locked by another writer, or deleted while the server
// runs: the failure is logged, replies follow the encoder, and the server runs on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "CardRecords.h"
#include "EncoderSimProcess.h"
#include "ServerProcess.h"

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
};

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
  const std::string log = LogEntries(dir.Path());
  EXPECT_NE(log.find("\r\n" + fault.log_line(database) + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(Ask(port, "<DoorRequest type=\"ReadCard\"/>").Code(), "200");

  holder.reset();
  if (!fault.records_once_repaired) {
    EXPECT_EQ(server.Terminate(), 0);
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
      GTEST_SKIP() << "this file system cannot make a file read-only for root";
  }
  CheckFault(
      {"read-only", true, [](const std::string& db) { return std::make_shared<ReadOnlyFile>(db); },
       [](const std::string&) { return std::string("attempt to write a readonly database"); },
       false});
}

}  // namespace
}  // namespace korvel_test
