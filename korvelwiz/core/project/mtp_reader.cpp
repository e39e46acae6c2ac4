/*
 * Reads a project file into a fresh copy of the project and moves that copy into the caller's
 * project only after the whole file has been read, so a FormatError leaves the original untouched.
 * Sections the file lacks keep the values the copy inherited. The header sections are located by
 * keyword in a fixed order. Then come either the experiment blocks or, for the defaults file, one
 * defaults block. Inside a block the layout is fixed: counts, file names, fixed-column domain and
 * switch lines, and caption lines skipped by position. ReadProject then creates one result folder
 * for each distinct spectral file name.
 */
#include "project/mtp_reader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "common/text_file.h"
#include "project/mtp_cursor.h"
#include "common/excerpt.h"
#include "project/value_rules.h"
#include "project/weights.h"
#include "common/file_name.h"

namespace korvel {
namespace {

using Match = MtpCursor::Match;

// Drops every blank and tab as well as uppercasing, so " dso " and "D SO" both give "DSO".
std::string Upper(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t') out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

std::string TrimBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// Narrows a value for settings stored as float.
float Single(double value) { return static_cast<float>(value); }

// The header sections, before the first experiment block.
void ReadTensors(MtpCursor& c, ProjectSettings& s) {
  // Without this section the tensor values inherited by the copy stay as they were.
  if (!c.FindSection("Tensors:")) return;
  s.gxx = c.ReadReal("gxx");
  s.gyy = c.ReadReal("gyy");
  s.gzz = c.ReadReal("gzz");
  s.Axx = c.ReadReal("Axx");
  s.Ayy = c.ReadReal("Ayy");
  s.Azz = c.ReadReal("Azz");
  s.AC13iso = c.ReadReal("the 13C coupling");
  s.AbundanceC13 = c.ReadReal("the 13C abundance");
  // Anything after the eighth value on the current line is ignored.
  c.SkipLine("the end of the tensor line");
}

void ReadNoiseAndAsymmetry(MtpCursor& c, ProjectSettings& s) {
  if (c.FindSection("Noise:")) {
    s.NoiseAmplitude = c.ReadReal("the noise amplitude");
    c.SkipLine("the end of the noise line");
  }
  if (c.FindSection("Asimetric distribution:")) {
    s.AsymDist1 = c.ReadReal("the first asymmetric-distribution value");
    s.AsymDist2 = c.ReadReal("the second asymmetric-distribution value");
    c.SkipLine("the end of the asymmetric-distribution line");
  }
}

std::string TypeLabel(int type, const char* what) {
  return std::string(what) + " of type " + std::string(TypeKeyword(static_cast<DomainType>(type)));
}

// The Limits section holds one line per domain type; the count of lines
// before "Grids:" (at most 9) is how many types the file describes, and all
// later per-type loops run over that count.
void ReadLimitsAndGrids(MtpCursor& c, Project& p) {
  ProjectSettings& s = p.vreca.settings;
  if (c.FindSection("Limits:", Match::kPrefix)) {
    const std::size_t first_line = c.LineIndex();
    int count = 0;
    bool grids = false;
    // At most ten lines are read, and counting stops at "Grids:". For example, nine limit lines
    // followed by "Grids:" give count 9. Without "Grids:" among those lines the count may reach 10
    // and is clamped below.
    for (int read = 0; read < 10 && !c.AtEnd(); ++read) {
      const std::string line = c.ReadLine("a limits line");
      if (TrimBlanks(line) == "Grids:") {
        grids = true;
        break;
      }
      ++count;
    }
    p.DomainTypeCount = static_cast<std::uint8_t>(grids ? count : std::min(count, kDomainTypeCount));
    // Going back to the first limits line lets the free-format reads take min/max pairs in table
    // order; NextToken lets those pairs run on across lines.
    c.SeekLine(first_line);
    for (int t = 0; t < p.DomainTypeCount; ++t) {
      const DomainType type = static_cast<DomainType>(t);
      for (int i = 0; i < ParamCount(type); ++i) {
        s.LimitMin[t][i] = c.ReadReal(TypeLabel(t, "a lower limit"));
        s.LimitMax[t][i] = c.ReadReal(TypeLabel(t, "an upper limit"));
      }
      c.SkipLine("the end of a limits line");
    }
  }
  // After the limits the cursor is normally on the "Grids:" line itself, so the search matches it
  // at once.
  if (c.FindSection("Grids:")) {
    for (int t = 0; t < p.DomainTypeCount; ++t) {
      const DomainType type = static_cast<DomainType>(t);
      for (int i = 0; i < ParamCount(type); ++i) s.Grid[t][i] = c.ReadReal(TypeLabel(t, "a grid value"));
      c.SkipLine("the end of a grids line");
    }
  }
}

void ReadOptimizers(MtpCursor& c, ProjectSettings& s) {
  if (c.FindSection("Optimization used:")) {
    const std::string kind = Upper(c.ReadLine("the optimizer (DSO or HEA)"));
    if (kind == "DSO") s.OptimizerKind = 0;
    // Any other keyword keeps the inherited optimizer, as the project checks also warn.
    if (kind == "HEA") s.OptimizerKind = 1;
  }
  if (c.FindSection("Downhill Simplex:")) {
    s.DsoInitialStep = Single(c.ReadReal("the initial simplex step"));
    s.DsoMaxGenPerParam = c.ReadInt("the simplex generations per parameter");
    c.SkipLine("the end of the simplex settings");
  }
  // Without this section every hybrid setting keeps its inherited value.
  if (!c.FindSection("Hybrid Evolutionary Algorithm:")) return;
  // The caption lines of this section are skipped by position.
  s.HeoPopulation = c.ReadInt("the population size");
  c.SkipLine("the end of the population line");
  s.HeoMutation = Single(c.ReadReal("the mutation probability"));
  c.SkipLine("the end of the mutation line");
  s.HeoAutoTune = c.ReadBoolLine("the resolution auto-tune flag");
  c.SkipLine("the elite caption");
  s.HeoElitism = c.ReadBoolLine("the elitism flag");
  s.HeoEliteSize = Single(c.ReadReal("the elite size"));
  c.SkipLine("the end of the elite size line");
  c.SkipLine("the crossover caption");
  s.HeoCrossProb = Single(c.ReadReal("the crossover probability"));
  c.SkipLine("the end of the crossover probability line");
  // The kind decides which of the next two argument lines holds a value. A uniform kind reads a
  // probability and skips the points line; "MP" does the opposite.
  const std::string cross = Upper(c.ReadLine("the crossover kind (UNI or MP)"));
  if (cross == "UNI") {
    s.HeoCrossKind = 0;
    s.HeoCrossArgUniform = Single(c.ReadReal("the uniform crossover probability"));
    c.SkipLine("the end of the uniform crossover line");
    c.SkipLine("the crossover points line");
  } else if (cross == "MP") {
    s.HeoCrossKind = 1;
    c.SkipLine("the uniform crossover line");
    s.HeoCrossArgPoints = c.ReadInt("the number of crossover points");
    c.SkipLine("the end of the crossover points line");
  } else {
    // An unknown kind keeps the settings; its two argument lines are passed
    // over so that the captions below stay in step.
    c.SkipLine("the uniform crossover line");
    c.SkipLine("the crossover points line");
  }
  c.SkipLine("the hybridization-during caption");
  s.HeoDsoDuring = c.ReadBoolLine("the hybridization-during flag");
  s.HeoDsoDuringProb = Single(c.ReadReal("the hybridization-during probability"));
  c.SkipLine("the end of the hybridization-during probability line");
  c.SkipLine("the hybridization-after caption");
  s.HeoDsoAfter = c.ReadBoolLine("the hybridization-after flag");
  s.HeoDsoAfterPart = Single(c.ReadReal("the hybridization-after part"));
  c.SkipLine("the end of the hybridization-after part line");
  c.SkipLine("the knowledge-based operators caption");
  s.HeoKboTcD = c.ReadBoolLine("the tc-d equilibrator flag");
  s.HeoKboTcDProb = Single(c.ReadReal("the tc-d equilibrator probability"));
  c.SkipLine("the end of the tc-d equilibrator line");
  s.HeoKboWD = c.ReadBoolLine("the W-d equilibrator flag");
  s.HeoKboWDProb = Single(c.ReadReal("the W-d equilibrator probability"));
  c.SkipLine("the end of the W-d equilibrator line");
  s.HeoKboPolarity = c.ReadBoolLine("the polarity sorter flag");
  s.HeoKboPolarityProb = Single(c.ReadReal("the polarity sorter probability"));
  c.SkipLine("the end of the polarity sorter line");
}

void ReadFlagsAndCopies(MtpCursor& c, Project& p) {
  ProjectSettings& s = p.vreca.settings;
  if (c.FindSection("Multiple:")) {
    s.MultipleFlag1 = c.ReadBoolLine("the first multiple flag");
    s.MultipleFlag2 = c.ReadBoolLine("the second multiple flag");
  }
  if (c.FindSection("Error analysis:")) {
    const std::int32_t method = c.ReadInt("the error method");
    // The range check comes first because the method is stored in 8 bits.
    if (method < 0 || method > 255) c.Fail(c.TokenLine(), "expected an error method 0..255");
    s.ErrorMethod = static_cast<std::uint8_t>(method);
    c.SkipLine("the end of the error method line");
    s.ErrorFlag1 = c.ReadBoolLine("the first error flag");
    s.ErrorFlag2 = c.ReadBoolLine("the second error flag");
  }
  if (c.FindSection("Number of copies:")) {
    const std::int32_t copies = c.ReadInt("the number of copies");
    // A count below 1 is an error. ReadExperiments treats any value below 2 as one copy.
    if (copies < 1) c.Fail(c.TokenLine(), "expected a number of copies of at least 1");
    p.CopiesRead = copies;
    p.CopiesReadPresent = true;
    c.SkipLine("the end of the copies line");
  }
}

// The order of these calls is the order in which sections are searched, each search starting where
// the previous one left the cursor.
void ReadHeader(MtpCursor& c, Project& p) {
  ProjectSettings& s = p.vreca.settings;
  ReadTensors(c, s);
  ReadNoiseAndAsymmetry(c, s);
  ReadLimitsAndGrids(c, p);
  ReadOptimizers(c, s);
  ReadFlagsAndCopies(c, p);
}

// The experiment blocks, each starting with "Spectrum characteristics".

// Center field, sweep and frequency; the angle only when the line goes on.
void ReadSpectrumSettings(MtpCursor& c, Tspcsf& spectrum) {
  // The line is noted before reading, so a settings problem is reported at the start of the
  // settings line even if the numbers run on across lines.
  const int line = c.LineNumber();
  spectrum.CenterField = c.ReadReal("the center field");
  spectrum.Sweep = c.ReadReal("the sweep width");
  spectrum.Frequency = c.ReadReal("the frequency");
  // When the line ends after the frequency, the angle keeps its inherited value.
  if (!c.RestOfLineBlank()) spectrum.Angle = c.ReadReal("the angle");
  if (const std::string problem = SpectrumSettingsProblem(spectrum); !problem.empty()) c.Fail(line, problem);
  c.SkipLine("the end of the spectrum settings line");
}

// For example, with a limit of 5, the values 0 and 6 fail and 3 passes; the rest of the count line
// is then dropped.
int ReadCount(MtpCursor& c, const char* what, int limit) {
  const std::int32_t count = c.ReadInt(what);
  if (count < 1 || count > limit)
    c.Fail(c.TokenLine(), std::string("expected ") + what + " 1.." + std::to_string(limit) + ", found " +
                              std::to_string(count) + " (an experiment holds at most " + std::to_string(limit) +
                              ")");
  c.SkipLine("the end of the count line");
  return count;
}

DomainType ReadKeyword(MtpCursor& c) {
  const int line = c.LineNumber();
  std::string keyword;
  // The keyword occupies three fixed columns. A line cut short yields '\n' characters, which match
  // no type and so fail.
  for (int i = 0; i < 3; ++i) keyword.push_back(c.ReadChar("a domain type keyword"));
  const auto type = TypeFromKeyword(keyword);
  if (!type) c.Fail(line, "expected a domain type keyword (iso, mem, lle, lbe, mes, psd, oms, obs or trp)");
  return *type;
}

void ReadDomainLine(MtpCursor& c, Domain& d) {
  const int line = c.LineNumber();
  // The domain number character is read only to keep the columns in step; its value is not
  // checked.
  c.ReadChar("the domain number");
  c.ReadChar("a blank");
  const char group = c.ReadChar("the group code");
  if (!std::isdigit(static_cast<unsigned char>(group))) c.Fail(line, "expected a one-digit group code");
  c.ReadChar("a blank");
  const DomainType type = ReadKeyword(c);
  c.ReadChar("a blank");
  d.GroupCode = static_cast<std::uint8_t>(group - '0');
  d.type = type;
  const int n = ParamCount(type);
  // A domain line holds all its values: a missing one is reported here, not
  // where the free-format read would find the next number.
  auto value = [&](int index) {
    const std::string name(Param(type, index).name);
    if (c.RestOfLineBlank())
      c.Fail(line, "expected the value of " + name + " (" + std::string(TypeKeyword(type)) + " has " +
                       std::to_string(n) + " values, the line " + std::to_string(index) + ")");
    return c.ReadReal("the value of " + name);
  };
  // The file lists parameters 0 to n-1. All but the last go to Values[1..n-1], and the last one,
  // d, goes to Values[0]. For iso, Lw, tc, W, pa and pg land in Values[1] to Values[5], and d
  // lands in Values[0].
  for (int slot = 1; slot <= n - 1; ++slot) d.Values[slot] = value(slot - 1);
  d.Values[0] = value(n - 1);
  c.SkipLine("the end of the domain line");
}

// "k g kw" then a blank and a flag per palette row; a missing flag reads as
// not switched.
void ReadSwitchLine(MtpCursor& c, Domain& d) {
  // The seven characters are the domain number, the group code, the three-letter keyword and two
  // blanks. Each row then takes a blank and a flag into Switches[1..n]. At the line end ReadChar
  // yields '\n', so any absent flag becomes false.
  for (int i = 0; i < 7; ++i) c.ReadChar("the switch line");
  const int n = ParamCount(d.type);
  for (int row = 1; row <= n; ++row) {
    c.ReadChar("a blank");
    const char flag = c.ReadChar("a switch (T or F)");
    d.Switches[row] = std::toupper(static_cast<unsigned char>(flag)) == 'T';
  }
  c.SkipLine("the end of the switch line");
}

// The line after "Hi2 (tip: N):" closes every block: the fitness and the
// signal-to-noise ratios in parentheses. Its value is not used (the fitness
// is computed anew), but a file cut inside it, or before it, is incomplete.
void ReadFitnessLine(MtpCursor& c) {
  c.ReadReal("the fitness value");
  const int line = c.TokenLine();
  const std::string rest = c.ReadLine("the end of the fitness line");
  const auto open = rest.find("(S/N=");
  // A ")" must follow the "(S/N=" somewhere later on the line.
  if (open == std::string::npos || rest.find(')', open) == std::string::npos)
    c.Fail(line, "expected the fitness line to end with \"(S/N=...)\" (the file may be cut short)");
}

void ReadBlock(MtpCursor& c, Tspcmf& e) {
  e.SpectrumCount = ReadCount(c, "a number of spectra", kMaxSpectra);
  for (int j = 1; j <= e.SpectrumCount; ++j) {
    Tspcsf& spectrum = e.Spectra[j];
    const int line = c.LineNumber();
    // Blanks are trimmed and directory parts are dropped before the name is checked.
    std::string name = FileNameOnly(TrimBlanks(c.ReadLine("a spectral file name")));
    if (name.empty()) c.Fail(line, "expected a spectral file name");
    if (const std::string problem = FileNameProblem(name); !problem.empty())
      c.Fail(line, "expected a spectral file name: " + problem);
    spectrum.FileName = std::move(name);
    ReadSpectrumSettings(c, spectrum);
  }
  c.SkipLine("the domains caption");
  e.DomainCount = ReadCount(c, "a number of domains", kMaxDomains);
  // Weight problems found after the whole block has been read are reported at the first domain
  // line.
  const int domains_line = c.LineNumber();
  for (int k = 1; k <= e.DomainCount; ++k) ReadDomainLine(c, e.Domains[k]);
  // The error lines are not read back: errors are valid only after the next
  // error analysis.
  for (int k = 1; k <= e.DomainCount; ++k) c.SkipLine("an error line");
  for (int k = 1; k <= e.DomainCount; ++k) ReadSwitchLine(c, e.Domains[k]);
  // The switches have to be read before the last weight switch can be forced off; otherwise the
  // file's flag would overwrite it.
  ForceLastWeightSwitchOff(e);
  e.GroupNumber = c.ReadInt("the group number");
  c.SkipLine("the end of the group number line");
  const int line = c.LineNumber();
  const std::string fitness = c.ReadLine("the line \"Hi2 (tip: N):\"");
  // Index 10 is where N stands in "Hi2 (tip: N):": H0 i1 2(2) blank3 (4 t5 i6 p7 :8 blank9 N10.
  if (fitness.size() < 11 || !std::isdigit(static_cast<unsigned char>(fitness[10])))
    c.Fail(line, "expected the line \"Hi2 (tip: N):\" with a one-digit fitness type N");
  e.FitnessType = fitness[10] - '0';
  ReadFitnessLine(c);
  AbsoluteToConditional(e);
  // Weights far from summing to 1 can give conditional weights, or absolute
  // weights when written again, that no file can hold.
  Tspcmf written = e;
  ConditionalToAbsolute(written);
  std::string problem = ExperimentProblem(e);
  if (problem.empty()) problem = ExperimentProblem(written);
  if (!problem.empty()) c.Fail(domains_line, "the weights of the domains cannot be kept: " + problem);
  // A freshly read experiment counts as neither selected for saving nor written.
  e.SaveSelected = false;
  e.SaveWritten = false;
  e.ErrorsValid = false;
}

constexpr std::string_view kBlockKeyword = "Spectrum characteristics";

// After a block only blank lines may come before the next block's keyword
// line or the end of the file: anything else is a damaged block header, and
// skipping it would silently drop that experiment. Returns the 1-based line
// of the next block's keyword line, 0 at the end of the file.
int NextBlock(MtpCursor& c) {
  while (!c.AtEnd()) {
    const int line = c.LineNumber();
    const std::string text = TrimBlanks(c.ReadLine("a block"));
    if (text.empty()) continue;
    // ReadLine has already consumed the keyword line, so the next ReadBlock starts on the line
    // after it.
    if (text.rfind(kBlockKeyword, 0) == 0) return line;
    c.Fail(line, "expected an experiment block (a line starting with \"Spectrum characteristics\"), found " +
                     common::QuotedExcerpt(text));
  }
  return 0;
}

void ReadExperiments(MtpCursor& c, Project& p) {
  // With no rewind, a file without any block fails at its end instead of searching again from the
  // top.
  if (!c.FindSection(kBlockKeyword, Match::kPrefix, false))
    c.FailHere("expected an experiment block (a line starting with \"Spectrum characteristics\")");
  // Every block is read once and then copied copies-1 more times. For example, with copies 3 and
  // blocks A and B, A fills experiments 1 to 3 and B fills 4 to 6, and ExperimentCount ends at 6.
  const int copies = p.CopiesReadPresent && p.CopiesRead >= 2 ? p.CopiesRead : 1;
  int index = 1;
  int block_line = c.SectionLine();
  for (;;) {
    // The limit is checked before reading, and the message names the keyword line of the block
    // that would not fit.
    if (index + copies - 1 > kMaxExperiments) {
      const std::string limit = "the limit of " + std::to_string(kMaxExperiments) + " experiments";
      if (copies > 1)
        c.Fail(block_line, std::to_string(copies) + " copies of this block would exceed " + limit);
      c.Fail(block_line, "this block would exceed " + limit);
    }
    Tspcmf& e = p.Experiment(index);
    ReadBlock(c, e);
    for (int copy = 1; copy < copies; ++copy) p.Experiment(index + copy) = e;
    index += copies - 1;
    p.ExperimentCount = index;
    block_line = NextBlock(c);
    if (block_line == 0) break;
    ++index;
  }
}

// The defaults file: one experiment block, then the default values and
// switches of each domain type and the default fitness type.
void ReadDefaults(MtpCursor& c, Project& p) {
  if (!c.FindSection(kBlockKeyword, Match::kPrefix, false))
    c.FailHere("expected the defaults block (a line starting with \"Spectrum characteristics\")");
  Tspcmf& e = p.Experiment(1);
  // All kMaxSpectra settings lines are read whatever the count says. This block has no file-name
  // lines.
  c.SkipLine("the spectrum count line");
  for (int j = 1; j <= kMaxSpectra; ++j) ReadSpectrumSettings(c, e.Spectra[j]);
  c.SkipLine("the domains caption");
  // The keyword on each line decides which type's row is filled, and DomainTypeCount lines are
  // read.
  for (int t = 0; t < p.DomainTypeCount; ++t) {
    const DomainType type = ReadKeyword(c);
    c.ReadChar("a blank");
    for (int i = 0; i < ParamCount(type); ++i)
      p.DefaultValues[type][i] = c.ReadReal("the default value of " + std::string(Param(type, i).name));
    c.SkipLine("the end of a default values line");
  }
  for (int t = 0; t < p.DomainTypeCount; ++t) {
    const DomainType type = ReadKeyword(c);
    for (int i = 0; i < ParamCount(type); ++i) {
      c.ReadChar("a blank");
      const char flag = c.ReadChar("a default switch (T or F)");
      p.DefaultSwitches[type][i] = std::toupper(static_cast<unsigned char>(flag)) == 'T';
    }
    c.SkipLine("the end of a default switches line");
  }
  c.SkipLine("the line before the fitness type");
  e.FitnessType = c.ReadInt("the default fitness type");
  p.DefaultsLoaded = true;

  // The domains the caller set up take the defaults of their types and share
  // the intensity equally.
  const int n_dom = std::clamp(e.DomainCount, 0, kMaxDomains);
  for (int k = 1; k <= n_dom; ++k) {
    Domain& d = e.Domains[k];
    const int n = ParamCount(d.type);
    if (n == 0) continue;
    // The same rotation as ReadDomainLine is used here, but the default d is replaced by an equal
    // share: four domains give each one Values[0] = 0.25.
    for (int slot = 1; slot <= n - 1; ++slot)
      d.Values[slot] = p.DefaultValues[d.type][slot - 1];
    d.Values[0] = 1.0 / n_dom;
    for (int row = 1; row <= n; ++row) d.Switches[row] = p.DefaultSwitches[d.type][row - 1];
  }
  ForceLastWeightSwitchOff(e);
  AbsoluteToConditional(e);
}

}  // namespace

// Names are sorted and deduplicated, so two spectra with the same file name produce one folder.
// Creation errors are collected in `ec` and then ignored.
void CreateResultFolders(const Project& project) {
  namespace fs = std::filesystem;
  std::vector<std::string> folders;
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    const Tspcmf& e = project.Experiment(i);
    for (int j = 1; j <= std::min(e.SpectrumCount, kMaxSpectra); ++j)
      folders.push_back(ResultFolderName(e.Spectra[j].FileName));
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  const fs::path base(project.ProjectDir);
  for (const std::string& name : folders) {
    std::error_code ec;
    fs::create_directory(base / name, ec);  // an existing or uncreatable folder is fine
  }
}

std::string FileNameOnly(std::string_view path) { return common::FileNameOnly(path); }

// The last four characters are dropped, so "run1.spc" gives "run1_POP". A name of four characters
// or fewer gives just "_POP".
std::string ResultFolderName(std::string_view file_name) {
  const std::size_t keep = file_name.size() > 4 ? file_name.size() - 4 : 0;
  return std::string(file_name.substr(0, keep)) + "_POP";
}

// If reading throws, no folders are created. The defaults file never gets result folders.
void ReadProject(Project& project, const std::string& path) {
  ReadProjectFile(project, path);
  if (FileNameOnly(path) != kDefaultsFileName) CreateResultFolders(project);
}

void ReadProjectFile(Project& project, const std::string& path) {
  ReadProjectText(project, path, common::ReadFileBytes(path));
}

void ReadProjectText(Project& project, const std::string& path, std::string_view bytes) {
  MtpCursor cursor(path, common::SplitLines(bytes));
  // The project is large (200 experiments); the fresh copy lives on the heap.
  auto fresh = std::make_unique<Project>(project);
  // Clearing the flag keeps a copies count left from an earlier file from applying to this one.
  fresh->CopiesReadPresent = false;
  const bool defaults = FileNameOnly(path) == kDefaultsFileName;
  ReadHeader(cursor, *fresh);
  if (defaults) {
    ReadDefaults(cursor, *fresh);
  } else {
    ReadExperiments(cursor, *fresh);
    fresh->CurrentExperiment = 1;
    // The copies count read is handed on in CopiesPending, and CopiesRead goes back to 1. The
    // defaults branch leaves these fields and CurrentExperiment as they were inherited.
    fresh->CopiesPending = fresh->CopiesReadPresent ? fresh->CopiesRead : 1;
    fresh->WriteCopiesLine = false;
    fresh->CopiesRead = 1;
  }
  fresh->MtpFileName = path;
  // This is the only write to `project`, and it happens only after every read has succeeded.
  project = std::move(*fresh);
}

}  // namespace korvel
