#include "save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/text_file.h"

namespace heo {

namespace {

std::string LockPathOf(const std::string& path) {
  const std::filesystem::path p(path);
  return (p.parent_path() / ("." + p.filename().string() + ".lock")).string();
}

std::string Holder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
  return pid.empty() ? std::string() : " (process " + pid + ")";
}

}  // namespace

SaveLock::SaveLock(const std::string& path) : lock_path_(LockPathOf(path)) {
  // A holder removes the file while it still holds the lock; a claimant
  // that opened the old file just before then holds a lock on a file that
  // is gone, so it checks that the name still leads to what it locked.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
      throw common::FileError(path + ": cannot make the lock file " + lock_path_ + " beside it: " +
                              std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      const std::string holder = Holder(fd);
      ::close(fd);
      if (e == EWOULDBLOCK)
        throw common::FileError(path + ": another korvel heo is saving to this file" + holder +
                                "; wait until it has ended, or save under another name");
      throw common::FileError(path + ": cannot lock " + lock_path_ + ": " + std::strerror(e));
    }
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(lock_path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        static_cast<void>(written);  // the number only makes the message clearer
      }
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
  throw common::FileError(path + ": cannot lock " + lock_path_ + ": it keeps being replaced");
}

SaveLock::~SaveLock() {
  if (fd_ < 0) return;
  ::unlink(lock_path_.c_str());
  ::close(fd_);
}

}  // namespace heo
