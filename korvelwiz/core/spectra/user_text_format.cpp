// Text spectra as users export them (".txt", ".csv"): a field and a value
// per line, or a single value per line, separated by blanks, tabs, commas or
// semicolons, often below a few header or comment lines.
#include <string>

#include "spectra/spectral_values.h"
#include "spectra/text_table.h"

namespace korvel {

SpectralValues ReadUserTextFile(const std::string& path, const TextChoice& choice) {
  SpectralValues out = spectra_detail::ReadTextTable(path, spectra_detail::TextLayout::kUser, 0, choice);
  out.format = SpectralExtension(path);
  return out;
}

}  // namespace korvel
