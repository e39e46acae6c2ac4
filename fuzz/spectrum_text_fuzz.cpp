// The text layouts of spectral files; the first byte chooses the layout
// (asc, dat, fls, csv), the rest is the file.
#include <cmath>

#include "fuzz_input.h"
#include "spectra/spectral_values.h"

using namespace korvel;

void CheckValues(const SpectralValues& v);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"fuzz.asc", "fuzz.dat", "fuzz.fls", "fuzz.csv"};
  const std::string path = fuzz::ScratchFile(kNames[data[0] % 4], fuzz::Text(data + 1, size - 1));
  try {
    CheckValues(ReadSpectralValues(path));
  } catch (const SpectrumError&) {
  }
  return 0;
}

void CheckValues(const SpectralValues& v) {
  fuzz::Require(v.values.size() <= kMaxFileValues, "more values than a file may hold");
  fuzz::Require(v.field_axis.empty() || v.field_axis.size() == v.values.size(), "axis and values differ in length");
  for (double x : v.values) fuzz::Require(std::isfinite(x), "a value that is no number");
  for (double x : v.field_axis) fuzz::Require(std::isfinite(x), "a field that is no number");
}
