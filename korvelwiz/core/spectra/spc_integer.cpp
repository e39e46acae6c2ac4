// The older ".spc" layout of ESP and EMX spectrometers: 4-byte big-endian
// signed integers to the end of the file, each one sixteen times the value,
// with the conditions of the recording in the ".par" beside it.
#include <cstdint>
#include <optional>
#include <string>

#include "common/excerpt.h"
#include "spectra/par_file.h"
#include "spectra/spectral_values.h"
#include "spectra/spectrum_io.h"
#include "spectra/text_numbers.h"

namespace korvel {

SpectralValues ReadIntegerSpcFile(const std::string& path, const std::string& par_path) {
  std::optional<spectra_detail::ParFile> par;
  if (!par_path.empty()) par = spectra_detail::ReadParFile(par_path);
  const std::string bytes = spectra_detail::ReadBytes(path);
  const std::string where = spectra_detail::Where(path);
  // A partial last record means a damaged file (or another format), not a
  // value; taking the whole records only would hide that.
  if (bytes.size() % 4 != 0)
    throw SpectrumError(where + "size " + std::to_string(bytes.size()) +
                        " bytes is not a whole number of 4-byte records");
  const std::size_t count = bytes.size() / 4;
  if (count > kMaxFileValues)
    throw SpectrumError(where + std::to_string(count) + " values; a spectrum holds at most " +
                        std::to_string(kMaxFileValues));
  SpectralValues out;
  out.format = "spc";
  out.values.reserve(count);
  for (std::size_t r = 0; r < count; ++r) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + 4 * r);
    const std::uint32_t u = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                            (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    out.values.push_back(static_cast<std::int32_t>(u) / 16.0);
  }
  if (par) {
    // A point count ANZ that disagrees with the data means a damaged or
    // foreign pair, as for WinEPR. RES is the resolution the sweep was set
    // up with, which older files do not always keep equal to what was
    // stored: a difference is said, not refused.
    if (par->Has("ANZ")) {
      const double n = par->Number("ANZ");
      if (n != static_cast<double>(count))
        throw SpectrumError(where + "holds " + std::to_string(count) + " values, but ANZ of " + par_path +
                            " says " + common::Excerpt(par->keys.at("ANZ")) +
                            (n > static_cast<double>(count) ? " (the file is truncated)" : ""));
    }
    if (par->Has("RES") && par->Number("RES") != static_cast<double>(count))
      out.notes.push_back("RES of " + par_path + " says " + common::Excerpt(par->keys.at("RES")) + " points, the file holds " +
                          std::to_string(count) + "; the sweep is spread over the values held");
    out.format = "ESP";
    spectra_detail::ApplyParConditions(*par, count, out);
  }
  return out;
}

}  // namespace korvel
