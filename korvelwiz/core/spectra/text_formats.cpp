// The text layouts: one number per line ("asc"), or a field and a value per
// line ("dat", "dsp", and "fls" after its five header lines).
#include <string>

#include "spectra/spectral_values.h"
#include "spectra/text_table.h"

namespace korvel {

SpectralValues ReadAscFile(const std::string& path, const TextChoice& choice) {
  SpectralValues out = spectra_detail::ReadTextTable(path, spectra_detail::TextLayout::kOneColumn, 0, choice);
  out.format = "asc";
  return out;
}

SpectralValues ReadTwoColumnFile(const std::string& path, int header_lines, const TextChoice& choice) {
  SpectralValues out =
      spectra_detail::ReadTextTable(path, spectra_detail::TextLayout::kTwoColumns, header_lines, choice);
  out.format = header_lines > 0 ? "fls" : SpectralExtension(path);
  return out;
}

}  // namespace korvel
