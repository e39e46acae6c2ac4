/*
 * Parses the "KEY value" lines of a .par file into maps that keep only the first occurrence of
 * each key. ReadParFile stores each key's first word, the trimmed rest of its line and its 1-based
 * line number. Number uses the line number, so a bad value's error names the line.
 * ApplyParConditions only reads the finished ParFile.
 */
#include "spectra/par_file.h"

#include "spectra/spectrum_io.h"
#include "spectra/text_numbers.h"

namespace korvel::spectra_detail {

// map::at throws std::out_of_range for an absent key, so callers test Has first.
double ParFile::Number(const std::string& key) const { return ParseNumber(keys.at(key), path, lines.at(key)); }

ParFile ReadParFile(const std::string& path) {
  ParFile p;
  p.path = path;
  const std::string text = ReadBytes(path);
  std::size_t line_no = 0;
  for (std::string_view line : SplitAnyLineEnds(text)) {
    ++line_no;
    const auto tokens = Tokens(line);
    if (tokens.empty()) continue;
    // The "DOS Format" line sets a flag and is not stored as a key.
    if (tokens.size() == 2 && tokens[0] == "DOS" && tokens[1] == "Format") {
      p.dos_format = true;
      continue;
    }
    const std::string key(tokens[0]);
    // Later lines repeating a key are ignored entirely.
    if (p.keys.count(key)) continue;
    p.keys[key] = tokens.size() > 1 ? std::string(tokens[1]) : std::string();
    std::string rest;
    if (tokens.size() > 1) {
      // The start offset is taken from the second token's position within the line. The rest then
      // keeps inner spacing and drops trailing blanks. For example, "JCO  my run 2  " gives "my
      // run 2".
      const std::size_t start = static_cast<std::size_t>(tokens[1].data() - line.data());
      const std::size_t stop = line.find_last_not_of(" \t");
      rest = std::string(line.substr(start, stop - start + 1));
    }
    p.rest[key] = rest;
    p.lines[key] = line_no;
  }
  return p;
}

void ApplyParConditions(const ParFile& p, std::size_t count, SpectralValues& out) {
  // Fields are in the unit JUN (G unless it says mT).
  const double to_gauss = p.Has("JUN") && p.keys.at("JUN") == "mT" ? 10.0 : 1.0;
  double first = 0, width = 0;
  bool has_axis = true;
  // The pairs are tried in the order GST/GSI, HCF/HSW, XXLB/XXWI.
  if (p.Has("GST") && p.Has("GSI")) {
    first = p.Number("GST");
    width = p.Number("GSI");
  } else if (p.Has("HCF") && p.Has("HSW")) {
    // Example: HCF 3400 and HSW 100 give a first field of 3350 and a width of 100.
    first = p.Number("HCF") - p.Number("HSW") / 2;
    width = p.Number("HSW");
  } else if (p.Has("XXLB") && p.Has("XXWI")) {
    first = p.Number("XXLB");
    width = p.Number("XXWI");
  } else {
    has_axis = false;
    out.notes.push_back("no field axis in " + p.path + " (GST/GSI or HCF/HSW)");
  }
  if (has_axis && count > 0) {
    first *= to_gauss;
    width *= to_gauss;
    out.field_axis.resize(count);
    // The sweep spans the first to the last point.
    for (std::size_t k = 0; k < count; ++k)
      out.field_axis[k] =
          count > 1 ? first + width * static_cast<double>(k) / static_cast<double>(count - 1) : first;
  }
  // HCF and HSW, when present, set the centre and sweep even if the axis came from GST/GSI.
  if (p.Has("HCF")) {
    out.center_field = p.Number("HCF") * to_gauss;
  } else if (has_axis) {
    out.center_field = first + width / 2;
  }
  if (p.Has("HSW")) {
    out.sweep = p.Number("HSW") * to_gauss;
  } else if (has_axis) {
    out.sweep = width;
  }
  if (p.Has("MF")) out.frequency = p.Number("MF");
  if (p.Has("RMA")) out.modulation_amplitude = p.Number("RMA") * to_gauss;
  if (p.Has("TE")) out.temperature = p.Number("TE");
  if (p.Has("JCO")) {
    // A comment for the report: printable bytes only, and not a whole
    // damaged file of it.
    std::string c = p.rest.at("JCO").substr(0, 200);
    for (char& ch : c)
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    out.comment = c;
  }
}

}  // namespace korvel::spectra_detail
