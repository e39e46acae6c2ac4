#include "spectra/text_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "common/excerpt.h"
#include "spectra/spectrum_io.h"
#include "spectra/text_numbers.h"

namespace korvel {

TextColumns ReadTextColumns(const std::string& path) {
  spectra_detail::TextLayout layout{};
  int skip = 0;
  if (!spectra_detail::TextLayoutOf(path, layout, skip))
    throw SpectrumError(spectra_detail::Where(path) + "not a text file: it has no columns to choose from");
  TextColumns shape;
  spectra_detail::ReadTextTable(path, layout, skip, {}, &shape);
  return shape;
}

bool IsTextSpectralFile(const std::string& path) {
  spectra_detail::TextLayout layout{};
  int skip = 0;
  return spectra_detail::TextLayoutOf(path, layout, skip);
}

double GaussPer(FieldUnit unit) {
  switch (unit) {
    case FieldUnit::kMilliTesla: return 10;
    case FieldUnit::kTesla: return 1e4;
    case FieldUnit::kGauss: break;
  }
  return 1;
}

const char* UnitSymbol(FieldUnit unit) {
  switch (unit) {
    case FieldUnit::kMilliTesla: return "mT";
    case FieldUnit::kTesla: return "T";
    case FieldUnit::kGauss: break;
  }
  return "G";
}

std::optional<FieldUnit> ParseFieldUnit(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "g") return FieldUnit::kGauss;
  if (lower == "mt") return FieldUnit::kMilliTesla;
  if (lower == "t") return FieldUnit::kTesla;
  return std::nullopt;
}

namespace spectra_detail {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first != std::string_view::npos && (line[first] == '#' || line[first] == '%');
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// How the columns of a file are separated, decided on its first data line.
struct Separators {
  bool semicolon = false;
  bool comma = false;          // the comma separates columns
  bool decimal_comma = false;  // the comma is a decimal comma
};

bool IsSeparator(char c, const Separators& s) {
  return c == ' ' || c == '\t' || (s.semicolon && c == ';') || (s.comma && c == ',');
}

std::vector<std::string_view> Split(std::string_view line, const Separators& s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i], s)) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsSeparator(line[i], s)) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// A number as written, with a decimal comma turned into a point when the
// file uses one. Only a token with one comma and no point is converted, so
// "1,234.5" stays what it is and is refused as no number.
std::string Normalised(std::string_view token, const Separators& s) {
  std::string t(token);
  if (s.decimal_comma && std::count(t.begin(), t.end(), ',') == 1 && t.find('.') == std::string::npos)
    t[t.find(',')] = '.';
  return t;
}

bool IsNumber(std::string_view token) {
  if (token.size() > 1 && token.front() == '+') token.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  return ec == std::errc() && end == token.data() + token.size();
}

// Decimals after the point (or comma) of a number without an exponent;
// -1 when it has an exponent (its precision is then not fixed).
int Decimals(std::string_view token) {
  if (token.find_first_of("eE") != std::string_view::npos) return -1;
  const std::size_t point = token.find_first_of(".,");
  return point == std::string_view::npos ? 0 : static_cast<int>(token.size() - point - 1);
}

// The separators of a user's text file, from its data lines (`data`, the
// text from the first data line on) and its first data line. A semicolon or
// a tab separates columns whenever present, and then a comma can only be a
// decimal comma; without them, blanks between numbers that each hold one
// comma ("3288,65 19,6") also mean decimal commas; otherwise the comma
// separates.
Separators DecideSeparators(std::string_view line, std::string_view data) {
  Separators s;
  if (data.find(';') != std::string_view::npos) {
    s.semicolon = true;
    s.decimal_comma = true;
    return s;
  }
  if (data.find('\t') != std::string_view::npos) {
    s.decimal_comma = true;
    return s;
  }
  if (line.find(',') == std::string_view::npos) return s;
  Separators blanks;
  blanks.decimal_comma = true;
  const auto tokens = Split(line, blanks);
  const bool each_one_comma =
      tokens.size() >= 2 && std::all_of(tokens.begin(), tokens.end(), [&](std::string_view t) {
        return std::count(t.begin(), t.end(), ',') == 1 && IsNumber(Normalised(t, blanks));
      });
  if (each_one_comma) return blanks;
  s.comma = true;
  return s;
}

// Column names of a header line: split where the data's columns are split,
// except that blanks inside a name ("Field [G]") are kept when a stronger
// separator (semicolon, comma, tab) is there.
std::vector<std::string> HeaderNames(std::string_view line, const Separators& s) {
  std::vector<std::string> names;
  const bool strong = (s.semicolon && line.find(';') != std::string_view::npos) ||
                      (s.comma && line.find(',') != std::string_view::npos) ||
                      line.find('\t') != std::string_view::npos;
  auto cut = [&](char c) {
    if (!strong) return c == ' ' || c == '\t';
    return c == '\t' || (s.semicolon && c == ';') || (s.comma && c == ',');
  };
  std::size_t i = 0;
  while (i <= line.size()) {
    std::size_t j = i;
    while (j < line.size() && !cut(line[j])) ++j;
    std::string_view name = line.substr(i, j - i);
    const std::size_t a = name.find_first_not_of(" \t\"'");
    const std::size_t b = name.find_last_not_of(" \t\"'");
    if (a != std::string_view::npos) names.emplace_back(name.substr(a, b - a + 1));
    i = j + 1;
  }
  return names;
}

std::string ListNames(const std::vector<std::string>& names) {
  std::string out;
  const std::size_t shown = std::min<std::size_t>(names.size(), 8);
  for (std::size_t k = 0; k < shown; ++k) out += (k ? ", " : "") + common::QuotedExcerpt(names[k]);
  if (names.size() > shown) out += ", ...";
  return out;
}

const char* LayoutWord(TextLayout layout) {
  return layout == TextLayout::kOneColumn ? "one value per line" : "a field and a value per line";
}

}  // namespace

std::optional<FieldUnit> UnitInName(std::string_view name) {
  // Words of the name: letters and digits, split at anything else
  // ("field_mT", "B [G]", "Field/T", "B (Gauss)").
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && !std::isalnum(static_cast<unsigned char>(name[i]))) ++i;
    const std::size_t start = i;
    while (i < name.size() && std::isalnum(static_cast<unsigned char>(name[i]))) ++i;
    const std::string word = Lower(name.substr(start, i - start));
    if (word == "g" || word == "gauss") return FieldUnit::kGauss;
    if (word == "mt" || word == "millitesla") return FieldUnit::kMilliTesla;
    if (word == "t" || word == "tesla") return FieldUnit::kTesla;
  }
  return std::nullopt;
}

bool TextLayoutOf(const std::string& path, TextLayout& layout, int& skip_lines) {
  const std::string ext = SpectralExtension(path);
  skip_lines = 0;
  if (ext == "asc") {
    layout = TextLayout::kOneColumn;
  } else if (ext == "dat" || ext == "dsp" || ext == "fls") {
    layout = TextLayout::kTwoColumns;
    if (ext == "fls") skip_lines = 5;
  } else if (ext == "txt" || ext == "csv") {
    layout = TextLayout::kUser;
  } else {
    return false;
  }
  return true;
}

SpectralValues ReadTextTable(const std::string& path, TextLayout layout, int skip_lines,
                             const TextChoice& choice, TextColumns* shape) {
  const std::string text = ReadBytes(path);
  SpectralValues out;
  std::size_t line_no = 0, skipped = 0, first_data_line = 0, columns = 0;
  std::size_t field_col = 0, value_col = 0;  // 1-based; field_col 0: none
  std::string header;
  Separators seps;
  int decimals = 0;  // of the field column; -1 once an exponent was seen
  for (std::string_view line : SplitAnyLineEnds(text)) {
    ++line_no;
    if (line_no <= static_cast<std::size_t>(skip_lines)) continue;
    if (IsBlank(line)) continue;
    if (layout == TextLayout::kUser && IsComment(line)) {
      ++skipped;
      continue;
    }
    if (columns == 0 && layout == TextLayout::kUser)
      seps = DecideSeparators(line, std::string_view(text).substr(static_cast<std::size_t>(line.data() - text.data())));
    const auto fields = Split(line, seps);
    if (fields.empty()) continue;  // separators only (";;;")
    if (columns == 0) {
      // Lines before the first one that starts with a number are a header
      // (column names, instrument settings); the last one names the columns.
      if (layout == TextLayout::kUser && !IsNumber(Normalised(fields[0], seps))) {
        ++skipped;
        header = std::string(line);
        continue;
      }
      columns = fields.size();
      first_data_line = line_no;
      if (!header.empty()) {
        out.column_names = HeaderNames(header, seps);
        if (out.column_names.size() != columns) out.column_names.clear();
      }
      if (shape) {
        shape->columns = columns;
        shape->names = out.column_names;
        shape->field_column = columns >= 2 && layout != TextLayout::kOneColumn;
        shape->first_data_line = line_no;
        return out;
      }
      const std::string where = Where(path, line_no);
      if (!choice.column.empty()) {
        const bool numeric = std::all_of(choice.column.begin(), choice.column.end(),
                                         [](char c) { return c >= '0' && c <= '9'; });
        if (numeric) {
          const std::size_t k = choice.column.size() > 6 ? 0 : std::stoul(choice.column);
          if (k < 1 || k > columns)
            throw SpectrumError(where + "there is no column " + common::Excerpt(choice.column) +
                                "; the file has " + std::to_string(columns));
          value_col = k;
        } else {
          const auto& names = out.column_names;
          auto it = std::find(names.begin(), names.end(), choice.column);
          if (it == names.end())
            it = std::find_if(names.begin(), names.end(),
                              [&](const std::string& n) { return Lower(n) == Lower(choice.column); });
          if (it == names.end())
            throw SpectrumError(where + "no column is named " + common::QuotedExcerpt(choice.column) +
                                (names.empty() ? std::string("; the header does not name the columns")
                                               : "; the columns are " + ListNames(names)));
          value_col = static_cast<std::size_t>(it - names.begin()) + 1;
        }
        if (columns >= 2 && layout != TextLayout::kOneColumn) {
          field_col = 1;
          if (value_col == 1)
            throw SpectrumError(where + "column 1 holds the field; choose a column from 2 to " +
                                std::to_string(columns));
        }
      } else {
        const std::size_t holds = layout == TextLayout::kOneColumn ? 1
                                  : layout == TextLayout::kTwoColumns ? 2
                                                                      : std::min<std::size_t>(columns, 2);
        if (columns < holds)
          throw SpectrumError(where + "expected two numbers (field and value), found one");
        if (columns > holds) {
          // Taking the second column of a table of many spectra would read
          // one of them, or a frequency or time column, as the spectrum.
          throw SpectrumError(
              where + std::to_string(columns) + " columns, but the file's layout is " +
              (layout == TextLayout::kUser ? std::string("a field and a value, or one value, per line")
                                           : std::string(LayoutWord(layout))) +
              ": choose the column of the spectrum (a number " +
              (layout == TextLayout::kOneColumn ? "1" : "2") + " to " + std::to_string(columns) +
              (out.column_names.empty() ? std::string() : " or a name: " + ListNames(out.column_names)) + ")");
        }
        value_col = holds;
        field_col = holds == 2 ? 1 : 0;
      }
      out.columns = columns;
    } else if (fields.size() != columns) {
      if (layout == TextLayout::kTwoColumns && choice.column.empty())
        throw SpectrumError(Where(path, line_no) + "expected two numbers (field and value), found " +
                            std::to_string(fields.size()));
      throw SpectrumError(Where(path, line_no) + std::to_string(fields.size()) +
                          (fields.size() == 1 ? " column" : " columns") + ", but the first data line (line " +
                          std::to_string(first_data_line) + ") has " + std::to_string(columns));
    }
    if (out.values.size() >= kMaxFileValues)
      throw SpectrumError(Where(path, line_no) + "more than " + std::to_string(kMaxFileValues) +
                          " values; a spectrum holds at most that many");
    if (field_col > 0) {
      const std::string field = Normalised(fields[field_col - 1], seps);
      out.field_axis.push_back(ParseNumber(field, path, line_no));
      const int d = Decimals(field);
      decimals = (d < 0 || decimals < 0) ? -1 : std::max(decimals, d);
    }
    out.values.push_back(ParseNumber(Normalised(fields[value_col - 1], seps), path, line_no));
    // The remaining columns must be numbers too: a word among them means
    // the columns are not what the first line made of them.
    for (std::size_t k = 0; k < fields.size(); ++k)
      if (k + 1 != field_col && k + 1 != value_col) ParseNumber(Normalised(fields[k], seps), path, line_no);
  }

  if (shape) throw SpectrumError(Where(path) + "no data line (a line starting with a number)");
  if (skipped > 0)
    out.notes.push_back("skipped " + std::to_string(skipped) + " header or comment line" +
                        (skipped == 1 ? "" : "s"));
  if (seps.decimal_comma && text.find(',') != std::string::npos && !out.values.empty())
    out.notes.push_back("decimal commas read as decimal points");

  // The field unit: the user's choice, else the field column's header name.
  FieldUnit unit = FieldUnit::kGauss;
  std::string unit_source;
  if (field_col > 0) {
    std::optional<FieldUnit> named;
    if (!out.column_names.empty()) {
      named = UnitInName(out.column_names[field_col - 1]);
    } else if (!header.empty()) {
      // Names with blanks in a blank-separated header ("B (mT) Signal") do
      // not line up with the columns; a single field unit in the line is
      // still the field's, but a bare "T" might be anything there.
      std::optional<FieldUnit> found;
      int units = 0;
      std::size_t i = 0;
      while (i < header.size()) {
        while (i < header.size() && !std::isalnum(static_cast<unsigned char>(header[i]))) ++i;
        const std::size_t start = i;
        while (i < header.size() && std::isalnum(static_cast<unsigned char>(header[i]))) ++i;
        const std::string word = Lower(std::string_view(header).substr(start, i - start));
        if (word == "t") continue;
        if (const auto u = UnitInName(word)) {
          found = u;
          ++units;
        }
      }
      if (units == 1) named = found;
    }
    if (choice.field_unit) {
      unit = *choice.field_unit;
      unit_source = "as given";
      if (named && *named != unit)
        out.notes.push_back(std::string("the header names the field unit ") + UnitSymbol(*named) +
                            "; read as " + UnitSymbol(unit) + " as given");
    } else if (named) {
      unit = *named;
      unit_source = "from the header";
    } else {
      unit_source = "no unit in the file";
    }
  }
  if (unit != FieldUnit::kGauss)
    for (double& b : out.field_axis) b *= GaussPer(unit);
  if (field_col > 0 && decimals >= 0) out.field_resolution = std::pow(10.0, -decimals) * GaussPer(unit);

  if (!out.values.empty() && (layout == TextLayout::kUser || !choice.column.empty())) {
    auto name_of = [&](std::size_t k) {
      std::string s = "column " + std::to_string(k);
      if (!out.column_names.empty()) s += " " + common::QuotedExcerpt(out.column_names[k - 1]);
      return s;
    };
    std::string what = "read " + name_of(value_col) + " as the spectrum";
    if (field_col > 0)
      what += ", " + name_of(field_col) + " as the field in " + UnitSymbol(unit) + " (" + unit_source +
              (unit == FieldUnit::kGauss ? ")" : ", converted to G)");
    const std::size_t others = columns - 1 - (field_col > 0 ? 1 : 0);
    if (others > 0) what += "; " + std::to_string(others) + " other column" + (others == 1 ? "" : "s") + " not read";
    out.notes.push_back(what);
  }
  return out;
}

}  // namespace spectra_detail
}  // namespace korvel
