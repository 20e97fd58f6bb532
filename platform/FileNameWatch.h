// Tells that a file's name may no longer lead to the file it led to (the file moved
// aside, deleted or replaced, or its folder moved or deleted) from the system's notice of
// changes to the file's folder, so that asking costs no look-up of the name: inotify on
// Linux (posix/FileNameWatch.cpp), a change notification on Windows
// (win32/FileNameWatch.cpp). What the notice tells is a hint: the caller checks the name
// itself when one comes, and a change elsewhere in the folder may bring one too.
//
// When the notice comes:
// - Linux: the system queues it before the call that made the change returns, so a change
//   made before TakeChange is called is always told by it.
// - Windows: a thread of the watch's own learns it a moment after the change (the time the
//   system takes to wake it); TakeChange tells it from then on.
// Only the log's own folder is watched: a folder above it moved or removed is not told.
//
// Where no notice can be had (no inotify instance left, a folder that is gone, a network
// file system whose other clients' changes the system never sees), Watch returns false and
// the caller checks the name itself at every use.
//
// One owner: Watch, Stop and TakeChange are called by one thread at a time (any thread);
// HasChange by any number of threads at once while none of those three runs. None throws.
#pragma once

#include <memory>
#include <string>

namespace korvel::platform {

class FileNameWatch {
 public:
  FileNameWatch();
  ~FileNameWatch();
  FileNameWatch(const FileNameWatch&) = delete;
  FileNameWatch& operator=(const FileNameWatch&) = delete;

  // Watches `path` (UTF-8) from now on, in place of what was watched before. False when
  // no notice can be had for it; nothing is watched then.
  bool Watch(const std::string& path);
  void Stop();

  // True when, since Watch or the last TakeChange, the name may have stopped leading to
  // the file, or the watch has ended (its folder gone): Watch again to go on. False when
  // nothing was noticed, and when nothing is watched.
  bool TakeChange();
  // True when TakeChange would now return true; the change stays to be taken. On Linux
  // one call that reads nothing (how many bytes of notice are queued).
  bool HasChange() const;

  // What each system's side keeps.
  struct Notice;

 private:
  std::unique_ptr<Notice> notice_;
};

}  // namespace korvel::platform
