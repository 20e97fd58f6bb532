#include "platform/FileNameWatch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/UniqueFd.h"

namespace korvel::platform {

struct FileNameWatch::Notice {
  Notice(int instance, std::string file_name) : fd(instance), name(std::move(file_name)) {}
  UniqueFd fd;         // the inotify instance, non-blocking
  std::string name;    // the file's name in the folder watched
  bool ended = false;  // the folder's watch is gone, or the instance failed
};

namespace {

// inotify tells only what this machine's own calls change: on these file systems another
// client may rename or delete the file unseen.
bool IsNetworkFileSystem(decltype(statfs::f_type) type) {
  switch (type) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC:
    case V9FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// An entry of the folder moved away, moved onto or deleted, and the folder itself moved
// or deleted. A file made under the name needs none: the name led to nothing before, which
// the move or deletion before it told.
constexpr uint32_t kChanges =
    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

// Events that concern the folder itself or overflow the queue, and those that end the
// folder's watch.
constexpr uint32_t kFolderEvents = IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kWatchEnded = IN_IGNORED | IN_UNMOUNT;

}  // namespace

FileNameWatch::FileNameWatch() = default;
FileNameWatch::~FileNameWatch() = default;

bool FileNameWatch::Watch(const std::string& path) {
  Stop();
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  struct statfs file_system {};
  if (::statfs(folder.c_str(), &file_system) != 0 || IsNetworkFileSystem(file_system.f_type))
    return false;
  const int instance = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (instance < 0) return false;
  auto notice = std::make_unique<Notice>(
      instance, slash == std::string::npos ? path : path.substr(slash + 1));
  if (::inotify_add_watch(instance, folder.c_str(), kChanges | IN_ONLYDIR) < 0) return false;
  notice_ = std::move(notice);
  return true;
}

void FileNameWatch::Stop() { notice_.reset(); }

bool FileNameWatch::TakeChange() {
  if (!notice_) return false;
  if (notice_->ended) return true;
  // Read until the queue is empty, so that a change behind others is told now, not at a
  // later call. With nothing queued this is the one read that fails at once.
  alignas(inotify_event) char events[4096];
  bool changed = false;
  for (;;) {
    const ssize_t n = ::read(notice_->fd.fd(), events, sizeof events);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return changed;
    if (n <= 0) {
      notice_->ended = true;  // nothing more can be told
      return true;
    }
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, events + at, sizeof event);
      const char* name = events + at + sizeof event;
      if (event.mask & kWatchEnded) notice_->ended = true;
      if ((event.mask & (kFolderEvents | kWatchEnded)) || (event.len > 0 && notice_->name == name))
        changed = true;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

bool FileNameWatch::HasChange() const {
  if (!notice_) return false;
  if (notice_->ended) return true;
  // A hint either way: a notice about another name in the folder counts too, and
  // TakeChange sorts it out.
  int queued = 0;
  return ::ioctl(notice_->fd.fd(), FIONREAD, &queued) != 0 || queued > 0;
}

}  // namespace korvel::platform
