/*
 * Turns a Project into the text of an .mtp file and writes it. ProjectFileText drives the work: it
 * checks the settings, walks the experiments in index order, refuses any selected one that
 * CheckWritable rejects, writes the header just before the first selected block and then one block
 * per selected experiment numbered from 1. It then parses the whole text again with
 * ReadProjectText, so nothing the reader would refuse reaches a file. WriteProject puts the path
 * in front of any error, writes the text in one step and marks the written experiments
 * SaveWritten, so repeating the same save finds nothing selected and writes nothing.
 */
#include "project/mtp_writer.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <memory>
#include <string_view>

#include "common/fixed_format.h"
#include "common/text_file.h"
#include "project/format_error.h"
#include "project/mtp_reader.h"
#include "project/value_rules.h"
#include "project/weights.h"

namespace korvel {
namespace {

using common::FormatBool;
using common::FormatFixed;
using common::FormatInt;

// A parameter value, error, limit or grid: the parameter's decimals in a
// field of decimals + 1, i.e. no leading blanks in practice.
std::string ParamText(double value, DomainType type, int index) {
  const int decimals = Param(type, index).decimals;
  return FormatFixed(value, decimals + 1, decimals);
}

// Sections go out in the fixed order the reader searches forward through, each keyword line
// followed by its value lines, so reordering them would make the reader skip sections.
void WriteHeader(common::CrLfText& out, const Project& p) {
  const ProjectSettings& s = p.vreca.settings;
  out.Line("Tensors:");
  out.Line(FormatFixed(s.gxx, 5, 4) + " " + FormatFixed(s.gyy, 5, 4) + " " + FormatFixed(s.gzz, 5, 4) + " " +
           FormatFixed(s.Axx, 5, 3) + " " + FormatFixed(s.Ayy, 5, 3) + " " + FormatFixed(s.Azz, 5, 3) + " " +
           FormatFixed(s.AC13iso, 4, 3) + " " + FormatFixed(s.AbundanceC13, 5, 4));
  out.Line("Noise:");
  out.Line(FormatFixed(s.NoiseAmplitude, 4, 3));
  out.Line("Asimetric distribution:");
  out.Line(FormatFixed(s.AsymDist1, 4, 2) + " " + FormatFixed(s.AsymDist2, 6, 4));
  out.Line("Limits:");
  // One line per domain type from index 0 up to DomainTypeCount - 1, holding a min and max pair
  // for each parameter in turn, each with that parameter's decimals and a trailing blank.
  for (int t = 0; t < p.DomainTypeCount; ++t) {
    const DomainType type = static_cast<DomainType>(t);
    std::string line;
    for (int i = 0; i < ParamCount(type); ++i)
      line += ParamText(s.LimitMin[t][i], type, i) + " " + ParamText(s.LimitMax[t][i], type, i) + " ";
    out.Line(line);
  }
  out.Line("Grids:");
  for (int t = 0; t < p.DomainTypeCount; ++t) {
    const DomainType type = static_cast<DomainType>(t);
    std::string line;
    for (int i = 0; i < ParamCount(type); ++i) line += ParamText(s.Grid[t][i], type, i) + " ";
    out.Line(line);
  }
  out.Line("Optimization used:");
  // Only kind 1 is written as HEA; any other value is written as DSO.
  out.Line(s.OptimizerKind == 1 ? "HEA" : "DSO");
  out.Line("Downhill Simplex:");
  out.Line(FormatFixed(s.DsoInitialStep, 3, 2));
  out.Line(FormatInt(s.DsoMaxGenPerParam));
  out.Line("Hybrid Evolutionary Algorithm:");
  out.Line(FormatInt(s.HeoPopulation));
  out.Line(FormatFixed(s.HeoMutation, 3, 3));
  out.Line(FormatBool(s.HeoAutoTune));
  out.Line("  Elite");
  out.Line(FormatBool(s.HeoElitism));
  out.Line(FormatFixed(s.HeoEliteSize, 4, 3));
  out.Line("  Crossover");
  out.Line(FormatFixed(s.HeoCrossProb, 3, 3));
  // Both argument lines are always present; the one that does not belong to
  // the chosen kind carries a fixed placeholder.
  if (s.HeoCrossKind == 1) {
    out.Line("MP");
    out.Line("0.5");
    out.Line(FormatInt(s.HeoCrossArgPoints));
  } else {
    out.Line("UNI");
    out.Line(FormatFixed(s.HeoCrossArgUniform, 3, 3));
    out.Line("3");
  }
  out.Line("  Hybridization with DS during HEA");
  out.Line(FormatBool(s.HeoDsoDuring));
  out.Line(FormatFixed(s.HeoDsoDuringProb, 3, 3));
  out.Line("  Hybridization with DS after HEA");
  out.Line(FormatBool(s.HeoDsoAfter));
  out.Line(FormatFixed(s.HeoDsoAfterPart, 2, 2));
  out.Line("  knowledge-based operators");
  out.Line(FormatBool(s.HeoKboTcD));
  out.Line(FormatFixed(s.HeoKboTcDProb, 3, 3));
  out.Line(FormatBool(s.HeoKboWD));
  out.Line(FormatFixed(s.HeoKboWDProb, 3, 3));
  out.Line(FormatBool(s.HeoKboPolarity));
  out.Line(FormatFixed(s.HeoKboPolarityProb, 3, 3));
  out.Line("Multiple:");
  out.Line(FormatBool(s.MultipleFlag1));
  out.Line(FormatBool(s.MultipleFlag2));
  out.Line("Error analysis:");
  out.Line(FormatInt(s.ErrorMethod));
  out.Line(FormatBool(s.ErrorFlag1));
  out.Line(FormatBool(s.ErrorFlag2));
  // The reader clears WriteCopiesLine after expanding the copies, so a project that was opened and
  // saved again leaves this line out.
  if (p.WriteCopiesLine) {
    out.Line("Number of copies:");
    out.Line(FormatInt(p.CopiesPending));
  }
}

// The reader takes the domain number, the group code and the fitness type as
// single characters, so a block is refused before it could be written in a
// form that reads back differently.
// A number as the reader takes the fixed-point text written for it ("."
// whatever the locale).
double ReadBack(const std::string& text) {
  // Leading blanks are skipped; blank text, or text from_chars cannot parse, yields 0, e.g. "
  // 0.00" gives 0.
  const std::size_t start = text.find_first_not_of(' ');
  double value = 0;
  if (start != std::string::npos) std::from_chars(text.data() + start, text.data() + text.size(), value);
  return value;
}

// The counts are checked first because the domain and spectrum loops below index 1..count; the
// name list is clamped to kMaxSpectra so a bad count cannot index past the spectra. Every refusal
// throws FileError starting with the experiment number and its file names.
void CheckWritable(const Tspcmf& e, int index) {
  std::string where = "experiment " + std::to_string(index) + " (";
  for (int s = 1; s <= std::min(e.SpectrumCount, kMaxSpectra); ++s)
    where += (s > 1 ? ", " : "") + e.Spectra[s].FileName;
  where += ")";
  auto refuse = [&](const std::string& what) { throw common::FileError(where + ": " + what); };
  if (e.SpectrumCount < 1 || e.SpectrumCount > kMaxSpectra) refuse("needs 1 to 5 spectra");
  if (e.DomainCount < 1 || e.DomainCount > kMaxDomains) refuse("needs 1 to 5 domains");
  if (e.FitnessType < 0 || e.FitnessType > 9) refuse("fitness type must be a single digit");
  for (int k = 1; k <= e.DomainCount; ++k) {
    const Domain& d = e.Domains[k];
    if (ParamCount(d.type) == 0) refuse("domain " + std::to_string(k) + " has no valid type");
    if (d.GroupCode > 9) refuse("domain " + std::to_string(k) + " group code must be a single digit");
  }
  if (const std::string problem = ExperimentProblem(e); !problem.empty()) refuse(problem);
  for (int j = 1; j <= e.SpectrumCount; ++j)
    if (const std::string problem = SpectrumAsWrittenProblem(e.Spectra[j]); !problem.empty())
      refuse("spectrum " + std::to_string(j) + " (" + e.Spectra[j].FileName + "): " + problem);
}

// The project that `text` reads back as must be one the reader takes: what
// the writer writes is always read again.
void CheckReadsBack(const std::string& text) {
  // The text is parsed into a fresh Project, so the project being saved is never touched; only
  // FormatError is turned into a FileError here.
  auto back = std::make_unique<Project>();
  try {
    ReadProjectText(*back, "the written project", text);
  } catch (const FormatError& e) {
    throw common::FileError("the text to be written would not read back (" + std::string(e.what()) + ")");
  }
}

// Errors are written but not read back; ones that are not numbers mean the
// analysis did not succeed, and are written as such.
bool ErrorsWritable(const Tspcmf& e) {
  // One non-finite error in any domain makes the whole block fall back to the failure text for
  // every domain.
  if (!e.ErrorsValid) return false;
  for (int k = 1; k <= e.DomainCount; ++k) {
    const Domain& d = e.Domains[k];
    for (int row = 1; row <= ParamCount(d.type); ++row)
      if (!std::isfinite(d.Errors[row])) return false;
  }
  return true;
}

// The signal-to-noise ratio of a spectrum; 0 stands for a noise level that
// was never measured (NoiseWeight 0), so the line stays a plain number.
double SignalToNoise(double noise_weight) {
  // The negated test also sends NaN and negative weights to 0; e.g. 0.01 gives sqrt(100) = 10, and
  // a weight so small that the root overflows gives 0 as well.
  if (!(noise_weight > 0)) return 0;
  const double sn = std::sqrt(1.0 / noise_weight);
  return std::isfinite(sn) ? sn : 0;
}

// Taken by value so the conversion to absolute weights leaves the project's experiment unchanged.
void WriteBlock(common::CrLfText& out, Tspcmf e, int block) {
  // Files carry absolute weights; the conversion works on this copy.
  ConditionalToAbsolute(e);
  out.Line("");
  out.Line("Spectrum characteristics-" + FormatInt(block) + ":");
  out.Line(FormatInt(e.SpectrumCount));
  for (int j = 1; j <= e.SpectrumCount; ++j) {
    const Tspcsf& s = e.Spectra[j];
    out.Line(s.FileName);
    out.Line(FormatFixed(s.CenterField, 7, 3) + " " + FormatFixed(s.Sweep, 5, 2) + " " +
             FormatFixed(s.Frequency, 7, 5) + " " + FormatFixed(s.Angle, 4, 3));
  }
  out.Line("Domains - types, parameters, errors, switches, group number:");
  out.Line(FormatInt(e.DomainCount));
  auto lead = [&](int k) {
    const Domain& d = e.Domains[k];
    return FormatInt(k) + " " + FormatInt(d.GroupCode) + " " + std::string(TypeKeyword(d.type));
  };
  for (int k = 1; k <= e.DomainCount; ++k) {
    const Domain& d = e.Domains[k];
    const int n = ParamCount(d.type);
    std::string line = lead(k);
    // The type's last parameter is kept in slot 0 and written last; the others sit in slots
    // 1..n-1. For n = 4 the line holds slots 1, 2, 3, then 0.
    for (int slot = 1; slot <= n - 1; ++slot) line += " " + ParamText(d.Values[slot], d.type, slot - 1);
    line += " " + ParamText(d.Values[0], d.type, n - 1);
    out.Line(line);
  }
  const bool errors = ErrorsWritable(e);
  for (int k = 1; k <= e.DomainCount; ++k) {
    const Domain& d = e.Domains[k];
    if (!errors) {
      out.Line(lead(k) + " Error calculation not successful");
      continue;
    }
    std::string line = lead(k) + " ";
    // Errors and Switches, unlike Values, are indexed by row 1..n in parameter order.
    for (int row = 1; row <= ParamCount(d.type); ++row)
      line += ParamText(d.Errors[row], d.type, row - 1) + " ";
    out.Line(line);
  }
  for (int k = 1; k <= e.DomainCount; ++k) {
    const Domain& d = e.Domains[k];
    std::string line = lead(k) + " ";
    for (int row = 1; row <= ParamCount(d.type); ++row) line += d.Switches[row] ? "T " : "F ";
    out.Line(line);
  }
  out.Line(FormatInt(e.GroupNumber));
  out.Line("Hi2 (tip: " + FormatInt(e.FitnessType) + "):");
  // For example "12.345 (S/N=10,25)": the fitness with three decimals, then one whole-number ratio
  // per spectrum, comma separated.
  std::string fitness = FormatFixed(e.Fitness, 6, 3) + " (S/N=";
  for (int j = 1; j <= e.SpectrumCount; ++j) {
    if (j > 1) fitness += ",";
    fitness += FormatFixed(SignalToNoise(e.Spectra[j].NoiseWeight), 3, 0);
  }
  out.Line(fitness + ")");
  // With the blank line that opens every block, two blank lines separate blocks, which the reader
  // accepts since only blank lines may stand between them.
  out.Line("");
}

bool Selected(const Tspcmf& e) { return e.SaveSelected && !e.SaveWritten; }

}  // namespace

// Each of the four values goes through the same text the block uses and is parsed back before the
// rules are applied, so e.g. a sweep of 0.001 becomes "0.00", then 0, and is refused; the message
// then shows the values with the decimals used.
std::string SpectrumAsWrittenProblem(const Tspcsf& s) {
  // A value can keep the rules and still be written as one that breaks them:
  // a sweep of 0.001 G written with two decimals reads back as 0.
  Tspcsf written = s;
  written.CenterField = ReadBack(FormatFixed(s.CenterField, 7, 3));
  written.Sweep = ReadBack(FormatFixed(s.Sweep, 5, 2));
  written.Frequency = ReadBack(FormatFixed(s.Frequency, 7, 5));
  written.Angle = ReadBack(FormatFixed(s.Angle, 4, 3));
  const std::string problem = SpectrumSettingsProblem(written);
  if (problem.empty()) return problem;
  return problem + " as written (center field, sweep and frequency are written with 3, 2 and 5 decimals: " +
         FormatFixed(s.CenterField, 0, 3) + " G, " + FormatFixed(s.Sweep, 0, 2) + " G, " +
         FormatFixed(s.Frequency, 0, 5) + " GHz)";
}

void SelectAllForSave(Project& project) {
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    project.Experiment(i).SaveSelected = true;
    project.Experiment(i).SaveWritten = false;
  }
}

std::string ProjectFileText(const Project& project) {
  // The settings are checked even when no experiment is selected, so invalid settings fail a save
  // that would write nothing.
  if (const std::string problem = SettingsProblem(project.vreca.settings); !problem.empty())
    throw common::FileError("project settings: " + problem);
  common::CrLfText out;
  int block = 0;
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    const Tspcmf& e = project.Experiment(i);
    if (!Selected(e)) continue;
    CheckWritable(e, i);
    // The header is written only with the first block, which is why no selection gives an empty
    // text.
    if (++block == 1) WriteHeader(out, project);
    WriteBlock(out, e, block);
  }
  // Read-back runs only when something was written; an empty text is never parsed.
  if (block > 0) CheckReadsBack(out.str());
  return out.str();
}

void WriteProject(Project& project, const std::string& path) {
  std::string text;
  try {
    text = ProjectFileText(project);
  } catch (const common::FileError& e) {
    // Both own refusals and read-back failures arrive as FileError and get the target path in
    // front.
    throw common::FileError(path + ": " + e.what());
  }
  // An empty text touches no file and leaves SaveWritten and MtpFileName as they were.
  if (text.empty()) return;
  common::WriteFileAtomically(path, text);
  // Reached only when the atomic write did not throw, so a failed write marks nothing as written.
  for (int i = 1; i <= project.ExperimentCount; ++i)
    if (Selected(project.Experiment(i))) project.Experiment(i).SaveWritten = true;
  project.MtpFileName = path;
}

}  // namespace korvel
