#pragma once
// The ".par" parameter text that ESP, EMX and WinEPR write beside an
// ".spc": "KEY value" lines (WinEPR ends them with CR alone).
#include <cstddef>
#include <map>
#include <string>

#include "spectra/spectral_values.h"

namespace korvel::spectra_detail {

struct ParFile {
  std::string path;
  bool dos_format = false;                  // the "DOS  Format" line: WinEPR float32 data
  std::map<std::string, std::string> keys;  // first occurrence of each key: its first word
  std::map<std::string, std::string> rest;  // ... and the whole rest of its line
  std::map<std::string, std::size_t> lines;

  bool Has(const std::string& key) const { return keys.count(key) != 0; }
  // The key's value as a number; throws SpectrumError naming file and line.
  double Number(const std::string& key) const;
};

ParFile ReadParFile(const std::string& path);

// Fills the field axis of `count` points and the recorded conditions of
// `out` from the parameters: the axis from GST/GSI, HCF/HSW or XXLB/XXWI
// (in JUN, G unless it says mT), the frequency MF [GHz], the modulation
// amplitude RMA [G], the temperature TE [K] and the comment JCO. A
// parameter file without an axis gets a note.
void ApplyParConditions(const ParFile& p, std::size_t count, SpectralValues& out);

}  // namespace korvel::spectra_detail
