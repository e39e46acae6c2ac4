// WinEPR spectra: a ".spc" of little-endian float32 values described by a
// ".par" text whose "DOS  Format" line sets them apart from the older
// big-endian integer ".spc" of the same name.
#include <cmath>
#include <string>

#include "common/excerpt.h"
#include "spectra/binary_values.h"
#include "spectra/par_file.h"
#include "spectra/spectral_values.h"
#include "spectra/spectrum_io.h"
#include "spectra/text_numbers.h"

namespace korvel {
namespace {

using spectra_detail::Where;

}  // namespace

std::string WinEprCompanion(const std::string& spc_path) {
  const std::string par = spectra_detail::FindCompanion(spc_path, "PAR");
  if (par.empty()) return "";
  return spectra_detail::ReadParFile(par).dos_format ? par : "";
}

SpectralValues ReadWinEprFile(const std::string& spc_path, const std::string& par_path) {
  const spectra_detail::ParFile p = spectra_detail::ReadParFile(par_path);
  const std::string bytes = spectra_detail::ReadBytes(spc_path);
  if (bytes.size() % 4 != 0)
    throw SpectrumError(Where(spc_path) + "size " + std::to_string(bytes.size()) +
                        " bytes is not a whole number of 4-byte values");
  const std::size_t count = bytes.size() / 4;
  // A count that disagrees with the data means a damaged or foreign pair:
  // reading fewer or more values would give a wrong spectrum silently.
  if (p.Has("ANZ")) {
    const double anz = p.Number("ANZ");
    if (anz != static_cast<double>(count))
      throw SpectrumError(Where(spc_path) + "holds " + std::to_string(count) +
                          " values, but ANZ of " + par_path + " says " + common::Excerpt(p.keys.at("ANZ")) +
                          (anz > static_cast<double>(count) ? " (the file is truncated)" : ""));
  }
  if (p.Has("SSY") && p.Number("SSY") > 1)
    throw SpectrumError(Where(spc_path) + "a 2-D dataset of " +
                        common::Excerpt(p.Has("SSX") ? p.keys.at("SSX") : std::string("?")) + " x " +
                        common::Excerpt(p.keys.at("SSY")) + " points (" + par_path +
                        "); only single spectra are read");
  if (count > kMaxFileValues)
    throw SpectrumError(Where(spc_path) + std::to_string(count) +
                        " values; a spectrum holds at most " + std::to_string(kMaxFileValues));

  SpectralValues out;
  out.format = "WinEPR";
  out.values.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    out.values[k] = spectra_detail::DecodeBinary(bytes.data() + 4 * k,
                                                 spectra_detail::BinaryType::kFloat32, false);
    if (!std::isfinite(out.values[k]))
      throw SpectrumError(Where(spc_path) + "point " + std::to_string(k + 1) +
                          " is not a finite number");
  }

  spectra_detail::ApplyParConditions(p, count, out);
  return out;
}

}  // namespace korvel
