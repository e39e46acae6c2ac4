// Text spectra as users export them (".txt", ".csv"): a field and a value
// per line, or a single value per line, separated by blanks, tabs, commas or
// semicolons, often below a few header or comment lines.
#include <charconv>
#include <string>

#include "spectra/spectral_values.h"
#include "spectra/spectrum_io.h"
#include "spectra/text_numbers.h"

namespace korvel {
namespace {

using spectra_detail::ParseNumber;
using spectra_detail::Where;

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
  while (i < line.size()) {
    while (i < line.size() && separator(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !separator(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool IsComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && (line[first] == '#' || line[first] == '%');
}

bool IsNumber(std::string_view token) {
  double v = 0;
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  return ec == std::errc() && end == token.data() + token.size();
}

}  // namespace

SpectralValues ReadUserTextFile(const std::string& path) {
  const std::string text = spectra_detail::ReadBytes(path);
  SpectralValues out;
  out.format = SpectralExtension(path);
  std::size_t line_no = 0, skipped = 0, columns = 0;
  for (std::string_view line : spectra_detail::SplitAnyLineEnds(text)) {
    ++line_no;
    if (IsComment(line)) {
      ++skipped;
      continue;
    }
    const auto fields = Fields(line);
    if (fields.empty()) continue;
    // Lines before the first one that starts with a number are a header
    // (column names, instrument settings).
    if (columns == 0 && !IsNumber(fields[0])) {
      ++skipped;
      continue;
    }
    if (columns == 0) columns = fields.size() >= 2 ? 2 : 1;
    if (columns == 2 && fields.size() < 2)
      throw SpectrumError(Where(path, line_no) + "expected two numbers (field and value), found one");
    if (out.values.size() >= kMaxFileValues)
      throw SpectrumError(Where(path, line_no) + "more than " + std::to_string(kMaxFileValues) +
                          " values; a spectrum holds at most that many");
    if (columns == 2) {
      out.field_axis.push_back(ParseNumber(fields[0], path, line_no));
      out.values.push_back(ParseNumber(fields[1], path, line_no));
    } else {
      out.values.push_back(ParseNumber(fields[0], path, line_no));
    }
  }
  if (skipped > 0)
    out.notes.push_back("skipped " + std::to_string(skipped) + " header or comment line" +
                        (skipped == 1 ? "" : "s"));
  if (columns == 2 && out.values.size() > 0)
    out.notes.push_back("read as two columns: field [G], value");
  return out;
}

}  // namespace korvel
