#pragma once
// The column reader behind every text layout ("asc", "dat", "dsp", "fls",
// "txt", "csv"): which column holds the field and which the spectrum is
// decided once, from the first data line and the header above it, and every
// later data line must have as many columns.
#include <string>

#include "spectra/spectral_values.h"

namespace korvel::spectra_detail {

enum class TextLayout {
  kOneColumn,   // "asc": one value per line
  kTwoColumns,  // "dat", "dsp", "fls": field and value per line, no header
  kUser,        // "txt", "csv": one or two columns below optional header and comment lines
};

// Reads `path` in `layout` after skipping `skip_lines` lines, with the
// user's choice of column and field unit. See spectral_values.h for what
// is accepted and refused.
// With `shape` given, only the columns are read: it is filled from the
// first data line and the header above it, and the values are left empty.
SpectralValues ReadTextTable(const std::string& path, TextLayout layout, int skip_lines,
                             const TextChoice& choice, TextColumns* shape = nullptr);

// The layout and skipped lines of a text extension; false for binary ones.
bool TextLayoutOf(const std::string& path, TextLayout& layout, int& skip_lines);

// The field unit a column name states ("field_mT", "Field [G]", "B/T"),
// if it states one.
std::optional<FieldUnit> UnitInName(std::string_view name);

}  // namespace korvel::spectra_detail
