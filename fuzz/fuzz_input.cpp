/*
 * Supports the fuzz targets: it splits an input into companion and data at the first marker,
 * writes scratch files into one folder per process, and aborts with a message when an invariant
 * fails. The folder is made on the first scratch write and removed when the process ends normally.
 */
#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korvel::fuzz {

TwoFiles SplitTwoFiles(std::string_view input) {
  // The marker includes its newline, so "@@SPLIT@@" at the very end of an input without a line end
  // does not split it.
  static constexpr std::string_view kSplit = "@@SPLIT@@\n";
  const std::size_t at = input.find(kSplit);
  if (at == std::string_view::npos) return {{}, input};
  return {input.substr(0, at), input.substr(at + kSplit.size())};
}

namespace {

// The scratch folder of this process, removed when the process ends.
struct ScratchFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("korvel_fuzz_" + std::to_string(::getpid()));
  ScratchFolder() { std::filesystem::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

std::string ScratchFile(const std::string& name, std::string_view bytes) {
  // A function-local static, so the folder is made on the first call and its destructor runs at
  // normal process exit.
  static const ScratchFolder dir;
  const std::string path = (dir.path / name).string();
  // Truncating lets each new input overwrite the previous file of the same name.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

}  // namespace korvel::fuzz
