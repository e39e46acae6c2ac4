// The benchtop spectrometers' XML export.
#include <cmath>

#include "fuzz_input.h"
#include "spectra/spectral_values.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader takes a path, so the bytes are first written to a scratch file.
  const std::string path = fuzz::ScratchFile("fuzz.xml", fuzz::Text(data, size));
  try {
    // Whatever the parser accepts must keep the limits checked below. A SpectrumError is an
    // allowed refusal, while any other exception escapes and is reported as a crash.
    const SpectralValues v = ReadMagnettechFile(path);
    fuzz::Require(v.values.size() <= kMaxFileValues, "more values than a file may hold");
    fuzz::Require(v.field_axis.empty() || v.field_axis.size() == v.values.size(), "axis and values differ in length");
    for (double x : v.values) fuzz::Require(std::isfinite(x), "a value that is no number");
    for (double x : v.field_axis) fuzz::Require(std::isfinite(x), "a field that is no number");
    if (v.frequency) fuzz::Require(std::isfinite(*v.frequency), "a frequency that is no number");
  } catch (const SpectrumError&) {
  }
  return 0;
}
