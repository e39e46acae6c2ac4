#include "common/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

// The kind of a non-regular file, for messages.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a pipe (FIFO)";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string ReadBytesUpTo(const std::string& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for
  // ever; what is opened is looked at before a byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    throw FileError(path + ": cannot open file (" + std::strerror(err) + ")");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw FileError(path + ": read error (" + std::strerror(errno) + ")");
  // A folder opens as a file descriptor here, and reading it fails with a
  // cause that names no file.
  if (S_ISDIR(st.st_mode)) throw FileError(path + ": is a folder, not a file");
  if (!S_ISREG(st.st_mode))
    throw FileError(path + ": is " + KindOf(st.st_mode) + ", not a regular file; not read");
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > max_bytes)
    throw FileError(path + ": " + std::to_string(size) + " bytes; at most " + std::to_string(max_bytes) +
                    " bytes are read");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(path + ": read error (" + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes)
      throw FileError(path + ": more than " + std::to_string(max_bytes) + " bytes; at most " +
                      std::to_string(max_bytes) + " bytes are read");
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  return ReadBytesUpTo(path, std::numeric_limits<std::size_t>::max());
}

std::string ReadFileBytes(const std::string& path, std::size_t max_bytes) { return ReadBytesUpTo(path, max_bytes); }

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  return SplitLines(ReadFileBytes(path));
}

void CheckOutputTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return;  // a new file; its folder is checked by creating the temporary file
    const int err = errno;
    throw FileError(path + ": cannot write there (" + std::strerror(err) + ")");
  }
  // Renaming over a folder fails anyway; name its real cause.
  if (S_ISDIR(st.st_mode)) throw FileError(path + ": cannot replace a folder (" + std::strerror(EISDIR) + ")");
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
    // The rename would replace the link itself and leave the file it points
    // to as it was, which is never what was meant.
    throw FileError(path + ": is a symbolic link" + (ec ? std::string() : " to " + to.string()) +
                    "; not replaced (name the file itself)");
  }
  if (!S_ISREG(st.st_mode)) throw FileError(path + ": is " + std::string(KindOf(st.st_mode)) + ", not a regular file; not replaced");
  if ((st.st_mode & 0222) == 0)
    throw FileError(path + ": is write-protected; not replaced (make it writable first to replace it)");
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  namespace fs = std::filesystem;
  CheckOutputTarget(path);
  const fs::path target(path);
  // A fresh name made and opened exclusively in the target's folder: a file
  // or link that someone placed at a predictable name is never followed.
  const fs::path pattern = target.parent_path() / ("." + target.filename().string() + ".XXXXXX");
  std::string temp = pattern.string();
  fd_ = ::mkstemp(temp.data());
  if (fd_ < 0) {
    const int err = errno;
    const std::string folder = target.parent_path().empty() ? std::string(".") : target.parent_path().string();
    throw FileError(path + ": cannot create a file in " + folder + " (" + std::strerror(err) + ")");
  }
  temp_ = temp;

  // The new file keeps the permission bits of the one it replaces; a new
  // file gets those of a plain create (0666 less the umask), not mkstemp's
  // private 0600.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) Fail("cannot set the permissions", errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void OutputFile::Fail(const char* what, int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  throw FileError(path_ + ": " + what + " (" + std::strerror(err) + ")");
}

void OutputFile::Commit(std::string_view bytes) {
  if (fd_ < 0) throw FileError(path_ + ": the output file was already written or abandoned");
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("write error", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // On disk before the rename, so that a crash never leaves an empty file
  // under the target's name.
  if (::fsync(fd_) != 0) Fail("write error", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("write error", errno);
  // The target may have changed since the constructor looked at it (the
  // work between can take long): look again just before replacing it.
  try {
    CheckOutputTarget(path_);
  } catch (...) {
    ::unlink(temp_.c_str());
    temp_.clear();
    throw;
  }
  if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail("cannot replace file", errno);
  temp_.clear();
  // The new name on disk too.
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  OutputFile out(path);
  out.Commit(bytes);
}

}  // namespace common
