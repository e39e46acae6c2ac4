#pragma once
// Text files exchanged between programs: lines end with CR LF when written,
// CR LF or LF are accepted when read; the text is taken as 8-bit bytes.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// An input or output failure with the file (and the line, when known).
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole file as bytes. Throws FileError naming the file (also for a
// folder). Only regular files are read: a device, pipe or socket (or a link
// to one) is refused without waiting for it, so a name such as /dev/zero or
// a FIFO can neither fill the memory nor block the program.
std::string ReadFileBytes(const std::string& path);

// The same, refusing a file of more than `max_bytes` bytes (checked before
// reading and again while reading, so a file that grows meanwhile is
// refused too).
std::string ReadFileBytes(const std::string& path, std::size_t max_bytes);

// Splits text into lines, dropping a trailing CR of each line. A final line
// without a line end is kept; an empty file gives no lines.
std::vector<std::string> SplitLines(std::string_view text);

// ReadFileBytes + SplitLines.
std::vector<std::string> ReadTextLines(const std::string& path);

// Collects CR LF-terminated lines for one file.
class CrLfText {
 public:
  void Line(std::string_view text) {
    text_.append(text);
    text_.append("\r\n");
  }
  void Append(std::string_view text) { text_.append(text); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Throws FileError naming `path` when an output file may not be written
// there: when it is a folder, a symbolic link, a device, a pipe or a socket
// (only regular files are ever replaced), or a regular file that nobody may
// write (a write-protected file is kept, whatever the program was asked).
// Nothing existing there, or a writable regular file, is fine.
void CheckOutputTarget(const std::string& path);

// One output file being made: the constructor checks the target
// (CheckOutputTarget) and creates the temporary file beside it, exclusively
// and under an unpredictable name, so a program can find out that it cannot
// write there before it does the work; Commit writes the bytes, flushes them
// to disk and renames the temporary file over the target. The temporary
// file is removed when Commit is not reached or fails. All failures throw
// FileError naming the target and the cause.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& Path() const { return path_; }
  void Commit(std::string_view bytes);

 private:
  [[noreturn]] void Fail(const char* what, int err);

  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// Writes bytes to `path` through OutputFile: a fresh temporary file beside
// it (created exclusively under an unpredictable name, flushed to disk) and
// a rename, so that a failed write never leaves a truncated file in place
// of an existing one, and nothing but a writable regular file is replaced.
// The file keeps the permission bits of the one it replaces. Throws
// FileError naming the file and the cause; the temporary file is removed.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace common
