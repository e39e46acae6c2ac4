/*
 * Builds a new project from spectrum files arranged as positions (spectra of one experiment) times
 * sets (one file per position and experiment group). A request is checked by shape and capacity.
 * Chosen text columns can be split into files of their own beside their source, and field, sweep
 * and frequency are taken from what the files record unless the user gave them. MakeNewProject
 * makes the experiments set by set, reads the defaults file into them and gives every experiment
 * the start values of experiment 1. RetypeComponents carries a domain's values across a change of
 * type by parameter name.
 */
#include "session/new_project.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "common/file_name.h"
#include "common/text_file.h"
#include "project/mtp_reader.h"
#include "project/weights.h"
#include "session/session.h"
#include "spectra/spectrum_info.h"
#include "common/excerpt.h"
#include "common/fixed_format.h"

namespace korvel {
namespace {

// The window is centre ± sweep/2 with both ends inside. With centre 3400 G and sweep 100 G, a
// resonance field of 3450 G is inside and 3451 G is outside.
bool ResonanceOutside(double frequency, double center, double sweep) {
  const double field = frequency * kFieldPerFrequency;
  return field < center - sweep / 2 || field > center + sweep / 2;
}

// Copies all kMaxSpectra slots whatever SpectrumCount is, plus values and switches of the source's
// domains and its fitness type. File names, group numbers and domain types stay the target's own.
void CopyStartValues(const Tspcmf& from, Tspcmf& to) {
  for (int s = 1; s <= kMaxSpectra; ++s) {
    const Tspcsf& a = from.Spectra[s];
    Tspcsf& b = to.Spectra[s];
    b.CenterField = a.CenterField;
    b.Frequency = a.Frequency;
    b.Sweep = a.Sweep;
    b.Angle = a.Angle;
    b.NoiseWeight = a.NoiseWeight;
  }
  to.DomainCount = from.DomainCount;
  for (int k = 1; k <= from.DomainCount; ++k) {
    to.Domains[k].Values = from.Domains[k].Values;
    to.Domains[k].Switches = from.Domains[k].Switches;
  }
  to.FitnessType = from.FitnessType;
}

// Value slots 1..n-1 and switches 1..n from the defaults of the domain's type.
void FillFromDefaults(const Project& project, Domain& d) {
  const int n = ParamCount(d.type);
  // Domain slots are one-based and the default tables zero-based. For n = 8, values 1..7 come from
  // defaults 0..6 and switches 1..8 from 0..7, so value slot n is left as it was.
  for (int k = 1; k < n; ++k) d.Values[k] = project.DefaultValues[d.type][k - 1];
  for (int k = 1; k <= n; ++k) d.Switches[k] = project.DefaultSwitches[d.type][k - 1];
}

}  // namespace

// Returns only the values the user did not give, filled from the file, and appends a note,
// prefixed by the file name, for each value found or missing.
SpectrumConditions RecordedConditions(const std::string& path, std::vector<std::string>& notes,
                                      const SpectrumConditions& given, const TextChoice& choice) {
  using common::FormatFixed;
  const SpectrumInfo info = DescribeSpectralFile(path, choice);
  const std::string name = common::FileNameOnly(path);
  // Counts as given only when both are given. With just one given, the file's pair is still read
  // and the given value overrides it later, in ApplyConditions.
  const bool field_given = given.center_field && given.sweep;
  SpectrumConditions c;
  if (field_given) {
    // The user's centre field and sweep stand; nothing to look up.
  } else if (info.center_field && info.sweep) {
    c.center_field = info.center_field;
    c.sweep = info.sweep;
    notes.push_back(name + ": centre field " + FormatFixed(*c.center_field, 0, 3) + " G and sweep " +
                    FormatFixed(*c.sweep, 0, 3) + " G as the file records them");
  } else if (info.field_first && info.field_last && info.points >= 2 &&
             *info.field_last != *info.field_first) {
    // The loader puts the first value on point 1 and the last on point
    // 1024, the ends of the sweep (as the result files write the axis).
    const double sweep = std::fabs(*info.field_last - *info.field_first);
    // Example: a column from 3300 to 3400 G gives sweep 100 G and centre 3350 G, and so does 3400
    // down to 3300 thanks to fabs. Equal ends or a single point would give a zero sweep, so they
    // are excluded.
    c.sweep = sweep;
    c.center_field = (*info.field_first + *info.field_last) / 2;
    notes.push_back(name + ": centre field " + FormatFixed(*c.center_field, 0, 3) + " G and sweep " +
                    FormatFixed(sweep, 0, 3) + " G from the field column (" +
                    FormatFixed(*info.field_first, 0, 3) + " .. " + FormatFixed(*info.field_last, 0, 3) +
                    " G)");
    if (*info.field_last < *info.field_first)
      notes.push_back(name + ": the field column runs downwards; the spectrum is read in file order, so "
                             "check that it is not reversed");
  } else if (!given.center_field && !given.sweep) {
    // Reached when the file gives neither pair nor axis. The note names what the user still has to
    // check.
    notes.push_back(name + ": the file records no field axis; check the centre field and sweep");
  } else {
    // Exactly one of the two was given, so the note names the other one.
    notes.push_back(name + std::string(": the file records no field axis; check the ") +
                    (given.center_field ? "sweep" : "centre field"));
  }
  if (given.frequency) {
    // Given by the user.
  } else if (info.frequency) {
    c.frequency = info.frequency;
    notes.push_back(name + ": frequency " + FormatFixed(*c.frequency, 0, 5) + " GHz as the file records it");
  } else {
    notes.push_back(name + ": the file records no frequency; check it");
  }
  // Modulation, temperature and comment are joined into one note with ", " only between the parts
  // present.
  if (info.modulation_amplitude || info.temperature || !info.comment.empty()) {
    std::string more;
    if (info.modulation_amplitude) more += "modulation " + FormatFixed(*info.modulation_amplitude, 0, 3) + " G";
    if (info.temperature) more += (more.empty() ? "" : ", ") + std::string("temperature ") + FormatFixed(*info.temperature, 0, 1) + " K";
    if (!info.comment.empty()) more += (more.empty() ? "" : ", ") + std::string("comment \"") + info.comment + "\"";
    notes.push_back(name + ": recorded with " + more);
  }
  // The describer's own notes are passed on with the file name in front.
  for (const std::string& note : info.notes) notes.push_back(name + ": " + note);
  return c;
}

// Reads a comma-separated choice whose items are "all", a one-based column number, a range "a-b"
// or a header name. Example: "2,4-5" on a five-column file with a field column gives 2, 4, 5.
// Order is kept and duplicates stay.
std::vector<std::size_t> ChosenColumns(const std::string& path, const std::string& choice) {
  const TextColumns shape = ReadTextColumns(path);
  // With a field column, column 1 is the field, and spectra start at column 2.
  const std::size_t first = shape.field_column ? 2 : 1;
  const std::string name = common::FileNameOnly(path);
  std::vector<std::size_t> out;
  auto check = [&](std::size_t k, const std::string& item) {
    if (k < first || k > shape.columns)
      throw std::invalid_argument(name + ": column " + item + " is not a spectrum column (the file has " +
                                  std::to_string(shape.columns) + " columns" +
                                  (shape.field_column ? ", column 1 is the field" : "") + ")");
    out.push_back(k);
  };
  auto number = [](const std::string& t) -> std::optional<std::size_t> {
    // Only 1 to 6 plain digits count as a number, so stoul cannot throw here. "+3", " 3" and "" go
    // on to the other forms.
    if (t.empty() || t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return static_cast<std::size_t>(std::stoul(t));
  };
  std::size_t start = 0;
  // Using <= reads the item after the last comma as well. An empty item, as from a trailing comma,
  // falls through to the name lookup.
  while (start <= choice.size()) {
    const std::size_t comma = choice.find(',', start);
    const std::string item = choice.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // With no comma left, start jumps past the end, so this item is the last.
    start = comma == std::string::npos ? choice.size() + 1 : comma + 1;
    if (item == "all") {
      // "all" needs no check: the loop stays within first..columns, and it adds nothing when the
      // file has no spectrum column.
      for (std::size_t k = first; k <= shape.columns; ++k) out.push_back(k);
      continue;
    }
    if (const auto k = number(item)) {
      check(*k, item);
      continue;
    }
    const std::size_t dash = item.find('-');
    if (dash != std::string::npos) {
      const auto a = number(item.substr(0, dash)), b = number(item.substr(dash + 1));
      // A reversed range such as "5-3", or a side that is not a number, falls through to the name
      // lookup. This lets a header name containing "-" still match.
      if (a && b && *a <= *b) {
        // Every column of the range is checked, so the first one out of bounds throws.
        for (std::size_t k = *a; k <= *b; ++k) check(k, std::to_string(k));
        continue;
      }
    }
    const auto it = std::find(shape.names.begin(), shape.names.end(), item);
    if (it == shape.names.end())
      throw std::invalid_argument(name + ": no column " + common::QuotedExcerpt(item) +
                                  (shape.names.empty() ? std::string(" (the header does not name the columns)")
                                                       : std::string(" among the header's names")));
    // The header position becomes a one-based column, so naming the field column fails the check.
    check(static_cast<std::size_t>(it - shape.names.begin()) + 1, item);
  }
  // Only reachable when "all" found no spectrum column, since every other item either adds a
  // column or throws.
  if (out.empty()) throw std::invalid_argument(name + ": no column chosen");
  return out;
}

bool ColumnIsTheFilesOwn(const std::string& path, std::size_t column) {
  const TextColumns shape = ReadTextColumns(path);
  // True only for a file of one or two columns whose last column is chosen, such as column 2 of a
  // field-and-intensity file.
  return shape.columns <= 2 && column == shape.columns;
}

std::string ExtractColumn(const std::string& path, std::size_t column, std::optional<FieldUnit> unit, bool replace) {
  const TextColumns shape = ReadTextColumns(path);
  const SpectralValues v = ReadSpectralValues(path, TextChoice{std::to_string(column), unit});
  // Without header names the label is "col" plus the number, such as "col3".
  std::string label = shape.names.empty() ? "col" + std::to_string(column) : shape.names[column - 1];
  // Characters other than letters, digits, "-" and "." become "_": "dI/dB (a.u.)" gives
  // "dI_dB__a.u._". The label is then cut to 40 characters.
  for (char& ch : label)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '.') ch = '_';
  if (label.size() > 40) label.resize(40);
  namespace fs = std::filesystem;
  const fs::path source(path);
  // The file goes in the source's folder as stem_label, with ".dat" when a field axis is written
  // and ".asc" otherwise.
  const std::string target = (source.parent_path() / (source.stem().string() + "_" + label + (v.field_axis.empty() ? ".asc" : ".dat"))).string();
  // Shortest round-trip numbers: the values keep every digit the file gave.
  std::string text;
  auto number = [&text](double x) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    text.append(buf, r.ptr);
  };
  // Fields converted to G keep the precision they were printed with (a
  // three-decimal mT column gives two decimals in G), so the written axis
  // is as even as the source's.
  int field_decimals = -1;
  if (v.field_resolution > 0)
    field_decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(v.field_resolution) - 1e-9)));
  for (std::size_t k = 0; k < v.values.size(); ++k) {
    if (!v.field_axis.empty()) {
      if (field_decimals >= 0)
        text += common::FormatFixed(v.field_axis[k], 0, field_decimals);
      else
        number(v.field_axis[k]);
      text += ' ';
    }
    number(v.values[k]);
    // Every line, the last one included, ends with CRLF.
    text += "\r\n";
  }
  std::error_code ec;
  // An existing file with the same bytes is reused, so running this again changes nothing. An
  // unreadable one compares as empty content and counts as different.
  if (fs::exists(target, ec)) {
    std::string old;
    try {
      old = common::ReadFileBytes(target);
    } catch (const common::FileError&) {
    }
    if (old == text) return target;
    if (!replace)
      throw std::invalid_argument(target + " exists with other content; give --force to replace it");
  }
  // Reached for a new target, or for a differing one when replace is set.
  common::WriteFileAtomically(target, text);
  return target;
}

// An empty column choice leaves the request untouched, and non-text files pass through. A text
// file may turn into several files, so positions can end with different file counts, which
// CheckNewProjectRequest rejects.
void ExpandChosenColumns(NewProjectRequest& r, const std::string& column, std::optional<FieldUnit> unit,
                         bool replace, std::vector<std::string>& notes) {
  if (column.empty()) return;
  for (auto& position : r.files) {
    std::vector<std::string> files;
    for (const std::string& path : position) {
      if (!IsTextSpectralFile(path)) {
        files.push_back(path);
        continue;
      }
      // A project names one file per spectrum: a column other than the
      // file's own becomes a file of its own beside it.
      const std::vector<std::size_t> columns = ChosenColumns(path, column);
      // One chosen column that is the file's own keeps the original, and no copy is written.
      if (columns.size() == 1 && ColumnIsTheFilesOwn(path, columns.front())) {
        files.push_back(path);
        continue;
      }
      for (std::size_t c : columns) {
        const std::string made = ExtractColumn(path, c, unit, replace);
        notes.push_back(common::FileNameOnly(path) + ": column " + std::to_string(c) + " written to " +
                        common::FileNameOnly(made));
        files.push_back(made);
      }
    }
    // Replaces the position's list in place, with the order of files and columns kept.
    position = std::move(files);
  }
}

// Expects at least one position, as CheckNewProjectRequest ensures, and experiments whose
// GroupNumber is their one-based file set. Recorded values are set first, then given ones are
// applied over them.
void ApplyRecordedConditions(Project& project, const NewProjectRequest& r, std::optional<FieldUnit> unit,
                             std::vector<std::string>& notes) {
  const std::size_t positions = r.files.size();
  const std::size_t sets = r.files.front().size();
  // A value the user gave counts only where ApplyConditions would use it.
  std::vector<SpectrumConditions> given(positions);
  for (std::size_t p = 0; p < positions; ++p) {
    const SpectrumConditions& c = r.conditions[p];
    // Non-positive given values count as not given, matching the > 0 tests of ApplyConditions. The
    // angle is passed on as it is.
    auto positive = [](const std::optional<double>& v) { return v && *v > 0 ? v : std::nullopt; };
    given[p] = {positive(c.center_field), positive(c.sweep), positive(c.frequency), c.angle};
  }
  std::vector<std::vector<SpectrumConditions>> recorded(sets, std::vector<SpectrumConditions>(positions));
  for (std::size_t i = 0; i < sets; ++i)
    for (std::size_t p = 0; p < positions; ++p) {
      // With all three given, the file is not read and its recorded entry stays empty.
      if (given[p].center_field && given[p].sweep && given[p].frequency) continue;
      std::vector<std::string> found;
      recorded[i][p] = RecordedConditions(r.files[p][i], found, given[p], TextChoice{"", unit});
      for (const std::string& n : found) notes.push_back("position " + std::to_string(p + 1) + ": " + n);
    }
  for (int e = 1; e <= project.ExperimentCount; ++e) {
    Tspcmf& exp = project.Experiment(e);
    const auto set = static_cast<std::size_t>(exp.GroupNumber - 1);
    // Copies of a set share its recorded values. A GroupNumber of 0 wraps to a large size_t and is
    // skipped like one beyond the sets.
    if (set >= sets) continue;
    for (int p = 1; p <= exp.SpectrumCount && p <= static_cast<int>(positions); ++p) {
      const auto at = static_cast<std::size_t>(p - 1);
      const SpectrumConditions& file = recorded[set][at];
      Tspcsf& s = exp.Spectra[p];
      // Only what a spectrum can have: a file whose axis runs through 0
      // or records a frequency of 0 leaves the defaults (its notes said
      // what it records).
      if (file.center_field && *file.center_field > 0) s.CenterField = *file.center_field;
      if (file.sweep && *file.sweep > 0) s.Sweep = *file.sweep;
      if (file.frequency && *file.frequency > 0) s.Frequency = *file.frequency;
      // The snapshot holds the recorded values, so the comparisons below see only what the given
      // values changed.
      const Tspcsf before = s;
      ApplyConditions(s, given[at]);
      // Say when a given value moved what the file records, so that the
      // notes above do not stand for the result.
      const bool first_of_set = e == 1 || project.Experiment(e - 1).GroupNumber != exp.GroupNumber;
      // Example: the file records centre 3350 G and the user gives only a frequency whose
      // resonance falls outside 3300..3400. ApplyConditions then moves the centre onto that
      // resonance, and this note says so.
      if (first_of_set && file.center_field && given[at].frequency && !given[at].center_field &&
          s.CenterField != before.CenterField)
        notes.push_back("position " + std::to_string(p) + ": " + s.FileName + ": the centre field moves to " +
                        common::FormatFixed(s.CenterField, 0, 3) + " G, the resonance of the given frequency, which lies "
                        "outside the recorded sweep");
      if (first_of_set && file.frequency && given[at].center_field && !given[at].frequency &&
          s.Frequency != before.Frequency)
        notes.push_back("position " + std::to_string(p) + ": " + s.FileName + ": the frequency moves to " +
                        common::FormatFixed(s.Frequency, 0, 5) + " GHz, the resonance of the given centre field");
    }
  }
}

// Checks the shape before anything is built: 1..kMaxSpectra positions with equal file counts,
// 1..kMaxDomains known types, at least one copy, and sets × copies within kMaxExperiments.
void CheckNewProjectRequest(const NewProjectRequest& r) {
  const auto positions = r.files.size();
  if (positions < 1 || positions > static_cast<std::size_t>(kMaxSpectra))
    throw std::invalid_argument("a project needs 1 to 5 spectrum positions, not " +
                                std::to_string(positions));
  const std::size_t sets = r.files.front().size();
  for (std::size_t p = 0; p < positions; ++p) {
    if (r.files[p].empty())
      throw std::invalid_argument("spectrum position " + std::to_string(p + 1) + " has no files");
    if (r.files[p].size() != sets)
      throw std::invalid_argument("numbers of files do not match: position 1 has " +
                                  std::to_string(sets) + ", position " + std::to_string(p + 1) +
                                  " has " + std::to_string(r.files[p].size()));
  }
  if (r.types.empty() || r.types.size() > static_cast<std::size_t>(kMaxDomains))
    throw std::invalid_argument("a project needs 1 to 5 components, not " +
                                std::to_string(r.types.size()));
  for (DomainType t : r.types)
    if (ParamCount(t) == 0)
      throw std::invalid_argument("unknown component type code " + std::to_string(t));
  if (r.copies < 1) throw std::invalid_argument("the number of copies must be at least 1");
  // Copies that are only declared are made when the saved file is opened,
  // so they count against the capacity all the same.
  const long long made = static_cast<long long>(sets) * r.copies;
  if (made > kMaxExperiments)
    throw std::invalid_argument(std::to_string(sets) + " file sets x " + std::to_string(r.copies) +
                                " copies would make " + std::to_string(made) +
                                " experiments; a project holds at most " +
                                std::to_string(kMaxExperiments));
}

// Each value counts only when positive, and the angle only strictly within ±kAngleBound. When both
// centre and frequency are given and disagree, the frequency, applied last, wins and the centre
// moves to its resonance.
void ApplyConditions(Tspcsf& s, const SpectrumConditions& c) {
  // The sweep goes first, so that the centre-field and frequency rules test
  // the resonance against the window the spectrum will have.
  if (c.sweep && *c.sweep > 0) s.Sweep = *c.sweep;
  if (c.center_field && *c.center_field > 0) {
    s.CenterField = *c.center_field;
    // Example: sweep 100 G and a given centre of 3500 G make the window 3450..3550. A frequency
    // resonating at 3350 G lies outside it, so it is reset to the centre's resonance.
    if (ResonanceOutside(s.Frequency, s.CenterField, s.Sweep))
      s.Frequency = s.CenterField / kFieldPerFrequency;
  }
  if (c.frequency && *c.frequency > 0) {
    s.Frequency = *c.frequency;
    if (ResonanceOutside(s.Frequency, s.CenterField, s.Sweep))
      s.CenterField = s.Frequency * kFieldPerFrequency;
  }
  if (c.angle && *c.angle > -kAngleBound && *c.angle < kAngleBound) s.Angle = *c.angle;
}

// Builds in a scratch project and assigns it only at the end, so an exception before then leaves
// the caller's project as it was. Experiments are numbered set by set, with a set's copies
// adjacent, and GroupNumber is the one-based set.
void MakeNewProject(Project& project, const NewProjectRequest& r, const std::string& defaults_path) {
  CheckNewProjectRequest(r);
  auto fresh = std::make_unique<Project>();
  Project& p = *fresh;
  p.DomainTypeCount = kDomainTypeCount;
  const int positions = static_cast<int>(r.files.size());
  const int sets = static_cast<int>(r.files.front().size());
  // Copies not created here are only recorded, through CopiesPending, in the project.
  const int per_set = r.copies_created ? r.copies : 1;
  int count = 0;
  for (int i = 0; i < sets; ++i) {
    for (int c = 0; c < per_set; ++c) {
      Tspcmf& e = p.Experiment(++count);
      e.DomainCount = static_cast<int>(r.types.size());
      e.GroupNumber = i + 1;
      e.SpectrumCount = positions;
      for (int k = 1; k <= positions; ++k)
        e.Spectra[k].FileName = common::FileNameOnly(r.files[k - 1][i]);
      for (int k = 1; k <= e.DomainCount; ++k) {
        e.Domains[k].type = r.types[k - 1];
        e.Domains[k].GroupCode = 2;
      }
    }
  }
  p.ExperimentCount = count;
  // The project folder is the folder of the first file of position 1.
  p.ProjectDir = FolderOfPath(r.files.front().front());
  p.CurrentExperiment = 1;

  ReadProject(p, defaults_path);
  // The new project has no file yet; keeping the defaults file's name would
  // let a save without a name overwrite the defaults.
  p.MtpFileName.clear();

  Tspcmf& first = p.Experiment(1);
  // Only experiment 1 receives the given conditions, one entry of r.conditions per position. The
  // others take its values in the next line, so every experiment starts equal.
  for (int s = 1; s <= first.SpectrumCount; ++s) ApplyConditions(first.Spectra[s], r.conditions[s - 1]);
  for (int i = 2; i <= p.ExperimentCount; ++i) CopyStartValues(first, p.Experiment(i));

  if (r.copies_created) {
    p.CopiesPending = 1;
    p.WriteCopiesLine = false;
  } else {
    p.CopiesPending = r.copies;
    // A copies line is written only for two or more pending copies.
    p.WriteCopiesLine = r.copies >= 2;
  }
  p.CopiesRead = 1;
  p.CurrentExperiment = 1;
  project = std::move(p);
}

// An empty folder or program folder means ".". An existing defaults file in the folder wins;
// otherwise the program's copy is copied there, and the path returned either way.
std::string EnsureDefaultsFile(const std::string& folder, const std::string& program_folder) {
  namespace fs = std::filesystem;
  const fs::path target = fs::path(folder.empty() ? "." : folder) / std::string(kDefaultsFileName);
  if (fs::exists(target)) return target.string();
  const fs::path source = fs::path(program_folder.empty() ? "." : program_folder) /
                          std::string(kDefaultsFileName);
  if (!fs::exists(source))
    throw common::FileError("no defaults file " + std::string(kDefaultsFileName) + " in " +
                            target.parent_path().string() + " nor beside the program in " +
                            source.parent_path().string());
  std::error_code ec;
  fs::copy_file(source, target, ec);
  // copy_file reports errors through ec, which become a FileError with the system message.
  if (ec)
    throw common::FileError("cannot copy " + source.string() + " to " + target.string() + ": " +
                            ec.message());
  return target.string();
}

// Reads the defaults file into a one-domain scratch project and keeps only its default tables.
// Everything else read is discarded.
void LoadDefaults(Project& project, const std::string& defaults_path) {
  auto scratch = std::make_unique<Project>();
  scratch->Experiment(1).DomainCount = 1;
  ReadProject(*scratch, defaults_path);
  project.DefaultValues = scratch->DefaultValues;
  project.DefaultSwitches = scratch->DefaultSwitches;
  project.DefaultsLoaded = true;
}

// Domains present before and after keep their values, except where the type changed: parameters of
// the new type then take the old value of the same name, else the default. Added domains start
// from defaults with conditional weight 0.5.
void RetypeComponents(const Project& project, const Tspcmf& former, Tspcmf& exp) {
  const int n0 = former.DomainCount;
  const int n1 = exp.DomainCount;
  for (int j = 1; j <= std::min(n0, n1); ++j) {
    const Domain& old = former.Domains[j];
    Domain& d = exp.Domains[j];
    if (d.type == old.type) continue;
    const int n_old = ParamCount(old.type);
    const int n_new = ParamCount(d.type);
    // Built on a copy, so the type and the slots beyond n_new stay as they are.
    Domain next = d;
    for (int k = 1; k <= n_new; ++k) {
      const std::string_view name = Param(d.type, k - 1).name;
      int g = 0;
      // The first old parameter with the same name is used.
      for (int q = 1; q <= n_old && g == 0; ++q)
        if (Param(old.type, q - 1).name == name) g = q;
      if (g > 0) {
        next.Values[k] = old.Values[g];
        next.Switches[k] = old.Switches[g];
      } else {
        next.Values[k] = project.DefaultValues[d.type][k - 1];
        next.Switches[k] = project.DefaultSwitches[d.type][k - 1];
      }
    }
    d = next;
  }
  // When domains are added, the former last domain gets its last switch on and weight 0.5.
  // Example: 2 domains becoming 3 gives domains 2 and 3 weight 0.5 each.
  if (n1 > n0 && n0 >= 1) {
    Domain& last = exp.Domains[n0];
    last.Switches[ParamCount(last.type)] = true;
    last.ConditionalWeight() = 0.5;
  }
  for (int j = n0 + 1; j <= n1; ++j) {
    Domain& d = exp.Domains[j];
    d.GroupCode = 2;
    FillFromDefaults(project, d);
    d.ConditionalWeight() = 0.5;
  }
  // The last weight switch is forced off before the conditional weights are turned into absolute
  // ones.
  ForceLastWeightSwitchOff(exp);
  ConditionalToAbsolute(exp);
}

}  // namespace korvel
