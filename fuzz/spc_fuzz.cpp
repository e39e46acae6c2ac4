// The big-endian integer ".spc" layout (no WinEPR companion).
#include <cmath>

#include "fuzz_input.h"
#include "spectra/spectral_values.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::ScratchFile("fuzz.spc", fuzz::Text(data, size));
  try {
    // Any file the reader accepts must stay within kMaxFileValues and hold only finite values.
    const SpectralValues v = ReadIntegerSpcFile(path);
    fuzz::Require(v.values.size() <= kMaxFileValues, "more values than a file may hold");
    for (double x : v.values) fuzz::Require(std::isfinite(x), "a value that is no number");
  } catch (const SpectrumError&) {
  }
  return 0;
}
