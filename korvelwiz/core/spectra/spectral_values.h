#pragma once
// Reading the values of one spectral data file, in file order, before any
// of the loader's processing. The format is chosen by the last three
// characters of the file name, compared without regard to case and whether
// or not a dot precedes them:
//   "asc"         text, one number per line
//   "dat", "dsp"  text, two numbers per line: field [G], value
//   "fls"         text, 5 header lines, then two numbers per line
//   "spc"         binary 4-byte big-endian signed integers, value = n / 16
//                 (ESP and EMX), with the conditions of a companion ".par"
//                 when there is one; when that ".par" holds the line
//                 "DOS  Format", a WinEPR file of little-endian float32
//                 values instead
//   "dta", "dsc"  the BES3T pair stem.DSC (descriptor) + stem.DTA (data)
//   "xml"         the benchtop spectrometers' (Magnettech) XML export
//   "txt", "csv"  text as users export it: field and value, or one value, per
//                 line, separated by blanks, tabs, commas or semicolons;
//                 leading header lines and "#" or "%" comments are skipped
// Text is read tolerantly (CR LF, LF or CR line ends, blanks or tabs
// between numbers, blank lines skipped) but never by guessing: every data
// line must have as many columns as the first one, a file with more columns
// than its layout holds is refused unless the column of the spectrum is
// chosen (TextChoice), and in "txt"/"csv" a comma is a decimal comma
// whenever semicolons, tabs or blanks separate the columns ("3288,650;19,6").
// A field unit in the header of the field column ("field_mT", "B [G]",
// "Field/T") or in the choice is applied; fields are returned in G.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spectra/spectrum_error.h"

namespace korvel {

// A file may hold at most this many values; more is refused (real
// spectrometers record a few thousand points).
inline constexpr std::size_t kMaxFileValues = 1u << 20;

// A file larger than this is refused before it is read: 64 bytes for each
// of kMaxFileValues values is more than any layout needs (a text line of a
// field and a value, or a complex double of BES3T).
inline constexpr std::size_t kMaxSpectralFileBytes = 64 * kMaxFileValues;

enum class FieldUnit { kGauss, kMilliTesla, kTesla };

// Gauss per unit (1, 10, 10000) and the unit's symbol ("G", "mT", "T").
double GaussPer(FieldUnit unit);
const char* UnitSymbol(FieldUnit unit);
// "G", "mT" or "T" (any case); nullopt for anything else.
std::optional<FieldUnit> ParseFieldUnit(std::string_view text);

// What the user chose for a text file.
struct TextChoice {
  // The column of the spectrum: a number 1.. or a header name; "" when not
  // chosen. With two or more columns, column 1 is the field.
  std::string column;
  // The unit of the field column; overrides what the header says.
  std::optional<FieldUnit> field_unit;
};

// The columns of a text file, from its first data line and the header
// above it.
struct TextColumns {
  std::size_t columns = 0;
  std::vector<std::string> names;  // empty when the header does not name every column
  bool field_column = false;       // column 1 is the field
  std::size_t first_data_line = 0;
};

// Throws SpectrumError for a file that is not text or has no data line.
TextColumns ReadTextColumns(const std::string& path);
// True for the text extensions (asc, dat, dsp, fls, txt, csv).
bool IsTextSpectralFile(const std::string& path);

struct SpectralValues {
  std::string format;              // "asc", "dat", "dsp", "fls", "spc", "ESP", "WinEPR", "BES3T", "Magnettech", "txt", "csv"
  std::vector<double> values;      // in file order
  std::vector<double> field_axis;  // [G], one per value; empty when the file has none
  // Recorded conditions, where the file carries them.
  std::optional<double> center_field;  // [G]
  std::optional<double> sweep;         // [G]
  std::optional<double> frequency;     // [GHz]
  // Further recorded conditions, for the user and the report.
  std::optional<double> modulation_amplitude;  // [G]
  std::optional<double> temperature;           // [K]
  std::string comment;
  // The precision the field axis was printed with [G] (text files: one
  // unit of its last decimal); 0 when it was stored in binary.
  double field_resolution = 0;
  // Text files: the number of columns and their header names (empty when
  // the header does not name every column).
  std::size_t columns = 0;
  std::vector<std::string> column_names;
  std::vector<std::string> notes;      // what a user should know (complex data, ...)
};

// The last three characters of a file name in lower case ("" when shorter).
std::string SpectralExtension(const std::string& file_name);

// Reads the file by its extension. Throws SpectrumError naming the file
// (and the line for text) for a missing or unreadable file, a bad number, an
// unknown extension, a truncated or inconsistent binary file, more than
// kMaxFileValues values, or a file larger than kMaxSpectralFileBytes. Does not check the count or the values otherwise.
SpectralValues ReadSpectralValues(const std::string& path);
// The same with the user's choice for text files (ignored by the binary
// formats). Also throws when the chosen column does not exist.
SpectralValues ReadSpectralValues(const std::string& path, const TextChoice& choice);

// The readers behind ReadSpectralValues, one per layout.
SpectralValues ReadAscFile(const std::string& path, const TextChoice& choice = {});
// `header_lines` lines are skipped first (0 for "dat"/"dsp", 5 for "fls").
SpectralValues ReadTwoColumnFile(const std::string& path, int header_lines,
                                 const TextChoice& choice = {});
// The big-endian integer ".spc" (ESP, EMX) with no WinEPR companion; the
// conditions of its ".par" `par_path` when that is not "".
SpectralValues ReadIntegerSpcFile(const std::string& path, const std::string& par_path = "");
// A WinEPR ".spc" read with its ".par" companion `par_path`.
SpectralValues ReadWinEprFile(const std::string& spc_path, const std::string& par_path);
// ".txt"/".csv": the number of fields of the first data line decides
// between two columns (field, value) and one (value); more need a chosen
// column. Skipped header and comment lines, a decimal comma and the field
// unit are reported in notes.
SpectralValues ReadUserTextFile(const std::string& path, const TextChoice& choice = {});
// `path` names either member of the BES3T pair.
SpectralValues ReadBes3tFile(const std::string& path);
// The Magnettech XML export: the curves of the signal and the field, the
// microwave frequency and the modulation amplitude.
SpectralValues ReadMagnettechFile(const std::string& path);

// The companion ".par" of an ".spc" that marks it as a WinEPR file, or ""
// when there is none (or it lacks the "DOS  Format" line).
std::string WinEprCompanion(const std::string& spc_path);

}  // namespace korvel
