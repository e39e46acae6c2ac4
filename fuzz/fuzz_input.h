#pragma once
// What the fuzz targets share: inputs that stand for two files, scratch
// files for readers that take a path, and the check that stops a run when
// an invariant breaks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::fuzz {

// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// An input for a pair of files: the companion (a parameter or descriptor
// text) before the first line "@@SPLIT@@", the data file after it. Without
// that line the whole input is the data file and the companion is empty.
struct TwoFiles {
  std::string_view companion;
  std::string_view data;
};
TwoFiles SplitTwoFiles(std::string_view input);

// Writes `bytes` to `name` in a folder of this process under the system's
// temporary folder and returns the path.
std::string ScratchFile(const std::string& name, std::string_view bytes);

// Ends the run with `what` on standard error when `ok` is false, so the
// fuzzer keeps the input that did it.
void Require(bool ok, const char* what);

}  // namespace korvel::fuzz
