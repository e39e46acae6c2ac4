#pragma once
// One saver per project file. `korvel heo --save OUT` holds OUT from before
// it opens the project until it has saved: a second run saving to the same
// file, started meanwhile, would otherwise compute from the same start and
// replace the first one's improvement with its own, both saying "saved".
// The second is refused at once, before it computes anything.
//
// The claim is an advisory lock (flock) on a hidden file beside OUT,
// ".<name>.lock", which holds the process number for the message and is
// removed on release. The lock ends with the process, however it ends, so
// a crash leaves no claim behind (a stale file is taken over).
#include <string>

namespace heo {

class SaveLock {
 public:
  // Claims `path`. Throws common::FileError naming the file (and the
  // process that holds it) when another saver holds it, or when the lock
  // file cannot be made beside it.
  explicit SaveLock(const std::string& path);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  const std::string& lock_path() const { return lock_path_; }

 private:
  std::string lock_path_;
  int fd_ = -1;
};

}  // namespace heo
