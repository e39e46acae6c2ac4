#include "common/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

std::string ReadFileBytes(const std::string& path) {
  // A folder opens as a stream here, and reading it throws the library's
  // own failure, which names no file.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw FileError(path + ": is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(path + ": cannot open file (" + std::strerror(errno) + ")");
  std::string bytes;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception& e) {
    throw FileError(path + ": read error (" + e.what() + ")");
  }
  if (in.bad()) throw FileError(path + ": read error");
  return bytes;
}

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

namespace {

// Removes the temporary file and reports `what` with the cause errno gives.
[[noreturn]] void FailWrite(const std::string& path, const std::string& temp, int fd, const char* what, int err) {
  if (fd >= 0) ::close(fd);
  if (!temp.empty()) ::unlink(temp.c_str());
  throw FileError(path + ": " + what + " (" + std::strerror(err) + ")");
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // A fresh name made and opened exclusively in the target's folder: a file
  // or link that someone placed at a predictable name is never followed.
  fs::path pattern = target.parent_path() / ("." + target.filename().string() + ".XXXXXX");
  std::string temp = pattern.string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) FailWrite(path, {}, -1, "cannot create file", errno);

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
  if (::fchmod(fd, mode) != 0) FailWrite(path, temp, fd, "cannot set the permissions", errno);

  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWrite(path, temp, fd, "write error", errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  // On disk before the rename, so that a crash never leaves an empty file
  // under the target's name.
  if (::fsync(fd) != 0) FailWrite(path, temp, fd, "write error", errno);
  if (::close(fd) != 0) FailWrite(path, temp, -1, "write error", errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) FailWrite(path, temp, -1, "cannot replace file", errno);
}

}  // namespace common
