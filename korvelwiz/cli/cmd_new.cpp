// korvel new: make a project from spectral files as the grouping dialog
// does (file sets, components, copies, the defaults file, the conditions of
// each spectrum position), write it, then open it as `korvel open` does.
#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "commands.h"
#include "common/file_name.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"
#include "project/value_rules.h"
#include "project_json.h"
#include "session/new_project.h"
#include "spectra/spectral_values.h"
#include "session/result_file_guard.h"
#include "session/session.h"

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;

// Options of `korvel new`, filled by CLI11 while parsing and read only by RunNew; the per-position
// lists (spectra, bc, sw, freq, angle) are matched by index, so entry p of each belongs to the
// same spectrum position.
struct NewOptions {
  std::string out;
  std::vector<std::string> spectra;  // one comma list per position
  std::vector<std::string> types;
  int copies = 1;
  bool copies_created = false;
  std::vector<double> bc, sw, freq, angle;  // one per position, in order
  bool force = false;
  bool no_open = false;
  std::string column;      // the spectrum column(s) of multi-column text files
  std::string field_unit;  // of text files' field column
  ParameterOptions parameters;
};

// Keeps empty pieces, so callers can refuse them: "a.spc,b.spc" gives {"a.spc", "b.spc"}, "a.spc,"
// gives {"a.spc", ""}, and "" gives {""}. The result therefore always has at least one element.
std::vector<std::string> SplitCommas(const std::string& list) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    parts.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// The program's own folder, where the shipped defaults file lies.
std::string ProgramFolder() {
  // The error_code overloads never throw; on any failure, such as no /proc filesystem, the current
  // directory "." is used instead.
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Value i of a per-position list; 0 (or a missing entry) leaves the
// position's value to its files.
std::optional<double> At(const std::vector<double>& values, std::size_t i) {
  // 0 counts as "not given": with bc = {3400, 0}, position 0 gets 3400, while positions 1 and 2
  // get nothing and take their field from the file.
  if (i < values.size() && values[i] != 0) return values[i];
  return std::nullopt;
}

// Progress callback for OpenProject; the void* context is unused.
void ShowProgress(int done, int total, void*) {
  ProgressLine(fmt::format("opening: experiment {}/{}", done, total));
}

// The conditions given on the command line: a field, sweep or frequency is
// positive, or 0 for "from the file"; an angle lies within +-pi. Anything
// else is refused here rather than left out silently.
void CheckGivenConditions(const NewOptions& o) {
  // NaN and infinities fail isfinite, negatives fail v < 0 and values above kLargestNumber are
  // refused; exactly 0 passes and means "from the file".
  auto check = [](const char* option, const char* what, const std::vector<double>& values) {
    for (double v : values)
      if (!std::isfinite(v) || v < 0 || v > kLargestNumber)
        throw std::invalid_argument(fmt::format("{} {}: the {} must be a positive number (0: from the file)", option,
                                                v, what));
  };
  check("--bc", "centre field [G]", o.bc);
  check("--sw", "sweep width [G]", o.sw);
  check("--freq", "frequency [GHz]", o.freq);
  // Angles may be negative or 0, since 0 is a real angle here; only a non-finite value or one
  // whose magnitude reaches kAngleBound is refused.
  for (double v : o.angle)
    if (!std::isfinite(v) || std::fabs(v) >= kAngleBound)
      throw std::invalid_argument(fmt::format("--angle {}: the sample angle must lie within -pi..pi rad", v));
}

// Everything that can be refused on the command line (conditions, field unit, parameter edit, an
// existing OUT, missing files, types, folders) is refused before the defaults file is touched or a
// project is made, so a refused call writes nothing.
void RunNew(const NewOptions& o) {
  CheckGivenConditions(o);
  NewProjectRequest request;
  std::optional<FieldUnit> unit;
  // An empty --field-unit leaves unit unset, and that is passed on to the column expansion and the
  // recorded conditions as "no unit chosen".
  if (!o.field_unit.empty()) {
    unit = ParseFieldUnit(o.field_unit);
    if (!unit) throw std::invalid_argument("--field-unit " + o.field_unit + ": not G, mT or T");
  }
  // Built here, before any file work, so that a malformed NAME=VALUE or NAME=LOW:HIGH throws
  // early.
  const ParameterEdit edit = MakeParameterEdit(o.parameters);
  std::vector<std::string> notes;
  // Made absolute and normalised like the spectra below, so that the folder comparisons match:
  // "./p.mtp" and "p.mtp" give the same folder.
  const std::string out = fs::absolute(o.out).lexically_normal().string();
  if (fs::exists(out) && !o.force)
    throw std::invalid_argument(o.out + " exists; give --force to replace it");
  // Each --spectra option is one spectrum position. Its names are checked as given (relative to
  // the current directory) and are stored as absolute, normalised paths.
  for (const std::string& list : o.spectra) {
    std::vector<std::string> files;
    for (const std::string& f : SplitCommas(list)) {
      if (f.empty()) throw std::invalid_argument("an empty file name in --spectra " + list);
      if (!fs::is_regular_file(f)) throw std::invalid_argument("no spectral file " + f);
      files.push_back(fs::absolute(f).lexically_normal().string());
    }
    request.files.push_back(std::move(files));
  }
  // Several --types options and comma lists all join one sequence of types, in the order given.
  for (const std::string& list : o.types)
    for (const std::string& word : SplitCommas(list)) {
      const auto type = TypeFromKeyword(word);
      if (!type)
        throw std::invalid_argument("unknown component type \"" + word +
                                    "\" (iso, mem, lle, lbe, mes, psd, oms, obs, trp)");
      request.types.push_back(*type);
    }
  request.copies = o.copies;
  request.copies_created = o.copies_created;
  // Checked before the column expansion and again after it, so that the request as expanded must
  // pass the same checks as the request as given.
  CheckNewProjectRequest(request);
  ExpandChosenColumns(request, o.column, unit, o.force, notes);
  CheckNewProjectRequest(request);

  // Opening looks the spectra up in the project file's folder, so all of
  // them and the project have to share one.
  const std::string folder = FolderOfPath(request.files.front().front());
  for (const auto& position : request.files)
    for (const std::string& f : position)
      if (FolderOfPath(f) != folder)
        throw std::invalid_argument("all spectral files must be in one folder: " + f + " is not in " + folder);
  if (FolderOfPath(out) != folder)
    throw std::invalid_argument("the project " + o.out + " must be written into the folder of its spectra (" +
                                folder + "), where opening looks them up");
  // The defaults file is ensured in this same folder, so a project of that name would take its
  // place.
  if (common::FileNameOnly(out) == kDefaultsFileName)
    throw std::invalid_argument("the project must not be named " + std::string(kDefaultsFileName));

  // Conditions are keyed by the 0-based position. An angle is taken whenever one is given, 0
  // included; with --angle 0,1.57 and three positions, the angles are 0, 1.57 and "from the file".
  for (std::size_t p = 0; p < request.files.size(); ++p)
    request.conditions[p] = {At(o.bc, p), At(o.sw, p), At(o.freq, p),
                             p < o.angle.size() ? std::optional<double>(o.angle[p]) : std::nullopt};

  // The returned path is what MakeNewProject reads the defaults from, and it is reported in the
  // summary.
  const std::string defaults = EnsureDefaultsFile(folder, ProgramFolder());
  auto session = MakeSession();
  MakeNewProject(session->project, request, defaults);
  Project& project = session->project;
  ApplyRecordedConditions(project, request, unit, notes);
  // Experiments are 1-based. An experiment with the same GroupNumber as the one before it is
  // skipped, so adjacent copies are reported once: groups 1, 1, 2 report experiments 1 and 3.
  for (int e = 1; e <= project.ExperimentCount; ++e) {
    const Tspcmf& exp = project.Experiment(e);
    if (e > 1 && exp.GroupNumber == project.Experiment(e - 1).GroupNumber) continue;
    for (int p = 1; p <= exp.SpectrumCount; ++p) {
      const Tspcsf& s = exp.Spectra[p];
      notes.push_back(fmt::format("group {} {}: centre field {:.3f} G, sweep {:.2f} G, frequency {:.5f} GHz, "
                                  "angle {:.3f} rad",
                                  exp.GroupNumber, s.FileName, s.CenterField, s.Sweep, s.Frequency, s.Angle));
    }
  }
  // The parameter edit comes after the recorded conditions, so the values written are the edited
  // ones.
  if (!EmptyEdit(edit))
    for (const std::string& line : ApplyParameterEdit(project, edit)) notes.push_back(line);
  // The spectra are read from the project's folder: the file written must
  // not be one of them.
  project.ProjectDir = folder;
  // Every experiment is marked for saving before the file is written.
  SelectAllForSave(project);
  SaveProjectFile(project, out);
  // The group count printed is the number of files in the first position, that is, the number of
  // file sets. The copies clause appears only when the project will write the copies declaration.
  std::cerr << fmt::format("wrote {}: {} experiment(s) in {} group(s){}; defaults from {}\n", o.out,
                           project.ExperimentCount, request.files.front().size(),
                           project.WriteCopiesLine
                               ? fmt::format(", declaring {} copies", project.CopiesPending)
                               : std::string(),
                           defaults);
  // Notes go to standard error beside the summary; standard output carries only the table of the
  // opened project.
  for (const std::string& n : notes) std::cerr << "  " << n << "\n";
  if (o.no_open) return;

  // A fresh session reads the file just written, so the table shows the project as the file gives
  // it rather than as it stands in memory. false asks for file order, not sorting by fitness.
  auto opened = MakeSession();
  OpenProject(*opened, out, false, ShowProgress);
  EndProgressLine();
  std::cout << ProjectTable(opened->project);
}

}  // namespace

// The options live in a shared_ptr captured by the callback, so they outlive this function; CLI11
// fills them during parse and then runs the callback.
void AddNewCommand(CLI::App& app) {
  auto o = std::make_shared<NewOptions>();
  CLI::App* cmd = app.add_subcommand(
      "new",
      "Make a project from spectral files: one experiment per file set (file i of every --spectra), "
      "components of the given types with the defaults of def_par2.mtp, then open it as `open` does.");
  cmd->add_option("OUT", o->out, "the .mtp project to write, in the folder of the spectra")->required();
  cmd->add_option("--spectra", o->spectra,
                  "the files of one spectrum position, comma separated; repeat for each joined spectrum "
                  "(multi-frequency or multi-angle), every list of the same length")
      ->required();
  cmd->add_option("--types", o->types, "component types, comma separated (iso mem lle lbe mes psd oms obs trp)")
      ->required();
  // Returning an empty string accepts the value. stoll refuses text without a leading number and
  // values out of range by throwing, which is caught here; used == text.size() refuses "3x" or
  // "2.5", and n >= 1 refuses 0 and negatives.
  cmd->add_option("--copies", o->copies, "copies of every experiment for independent optimization runs")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // The upper bound depends on the file sets and is checked with
            // the request; here only what is never a count of copies.
            try {
              std::size_t used = 0;
              const long long n = std::stoll(text, &used);
              if (used == text.size() && n >= 1) return std::string();
            } catch (const std::exception&) {
            }
            return "the number of copies " + text + " is not a whole number of at least 1";
          },
          "N>=1"));
  cmd->add_flag("--copies-created", o->copies_created,
                "make the copies now as separate experiments (otherwise the file declares them)");
  // With ',' as the delimiter, "--bc 3400,0" gives two entries, and repeating the option appends
  // more.
  cmd->add_option("--bc", o->bc, "centre field [G] of each position, comma separated (0: from the file)")->delimiter(',');
  cmd->add_option("--sw", o->sw, "sweep width [G] of each position, comma separated (0: from the file)")->delimiter(',');
  cmd->add_option("--freq", o->freq, "microwave frequency [GHz] of each position, comma separated (0: from the file)")
      ->delimiter(',');
  cmd->add_option("--angle", o->angle, "sample angle [rad] of each position, comma separated")->delimiter(',');
  cmd->add_option("--column", o->column,
                  "the spectrum column of text files with several: a number, a header name, a range 2-31, "
                  "a comma list or all; each chosen column is written to a file of its own and makes an experiment");
  cmd->add_option("--field-unit", o->field_unit, "the unit of text files' field column: G, mT or T (else the header's, else G)");
  // false: `new` gets no --experiment or --all, since the project it makes has no experiments to
  // choose from yet.
  AddParameterOptions(cmd, o->parameters, false);
  cmd->add_flag("--force", o->force, "replace OUT (and files written for --column) when it exists");
  cmd->add_flag("--no-open", o->no_open, "only write the project");
  // Only SpectrumError is reworded with the --column hint; every exception, this one included,
  // reaches main, which prints it and exits with 1.
  cmd->callback([o] {
    try {
      RunNew(*o);
    } catch (const SpectrumError& e) {
      throw std::runtime_error(WithColumnHint(e.what()));
    }
  });
}

}  // namespace korvel::cli
