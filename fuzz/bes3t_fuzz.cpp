// A BES3T pair: the ".DSC" descriptor before the split line, the ".DTA"
// data after it.
#include <cmath>

#include "fuzz_input.h"
#include "spectra/spectral_values.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::TwoFiles in = fuzz::SplitTwoFiles(fuzz::Text(data, size));
  fuzz::ScratchFile("bes3t.DSC", in.companion);
  const std::string dta = fuzz::ScratchFile("bes3t.DTA", in.data);
  try {
    const SpectralValues v = ReadBes3tFile(dta);
    fuzz::Require(v.values.size() <= kMaxFileValues, "more values than a file may hold");
    fuzz::Require(v.field_axis.empty() || v.field_axis.size() == v.values.size(), "axis and values differ in length");
    for (double x : v.values) fuzz::Require(std::isfinite(x), "a value that is no number");
    for (double x : v.field_axis) fuzz::Require(std::isfinite(x), "a field that is no number");
  } catch (const SpectrumError&) {
  }
  return 0;
}
