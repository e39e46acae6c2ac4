/*
 * Turns a delivered optimized-parameters text into a checked working copy of the experiment it
 * names, and commits it. ParseOptimizedParameters reads a 3-digit index and copies that
 * experiment's state with WorkingCopy. ParseFields then overwrites the copy from the ";"-separated
 * fields in a fixed order through Fields. Inside the parser, NeedMore becomes kIncomplete and
 * Malformed becomes kMalformed. For a complete parse, DeliveryProblem checks its structure against
 * the project and the order of its limits, and CommitOptimizedParameters copies it into the
 * project.
 */
#include "link/optimized_parameters.h"

#include <fmt/format.h>

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "project/mtp_writer.h"
#include "project/value_rules.h"
#include "project/weights.h"
#include "common/excerpt.h"
#include "common/file_name.h"

namespace korvel {
namespace {

// Thrown inside the parser: the message has not fully arrived yet.
struct NeedMore {};

// Thrown inside the parser: the message cannot be taken.
struct Malformed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Trim drops blanks at both ends but line ends only at the back.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsEnd(char c) { return c == '\r' || c == '\n' || c == '\0'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || IsEnd(s.back()))) s.remove_suffix(1);
  return s;
}

// The ";"-separated fields after the 3-digit index, numbered from 1 in
// problem reports.
class Fields {
 public:
  // pos_ starts at 3 to skip the index digits; at_end_ means no more bytes will come for this
  // buffer.
  Fields(std::string_view text, bool at_end) : text_(text), at_end_(at_end), pos_(3) {}

  // When no ";" is left, the message is not all here and NeedMore is thrown even when at_end_ is
  // set. An unterminated field before the last one is therefore incomplete, never malformed.
  std::string_view Next() {
    const std::size_t semi = text_.find(';', pos_);
    if (semi == std::string_view::npos) throw NeedMore{};
    std::string_view f = text_.substr(pos_, semi - pos_);
    pos_ = semi + 1;
    ++number_;
    return f;
  }

  // The last field: everything up to a CR, LF or NUL, or to the end of the
  // buffer when nothing more is coming. Sets `length`.
  std::string_view Rest(std::size_t& length) {
    ++number_;
    std::size_t end = pos_;
    while (end < text_.size() && !IsEnd(text_[end])) ++end;
    if (end < text_.size()) {
      length = end + 1;
    } else if (at_end_) {
      length = text_.size();
    } else {
      throw NeedMore{};
    }
    return text_.substr(pos_, end - pos_);
  }

  // number_ already counts the field just taken, so the report names that field; the text is cut
  // by Shorten.
  [[noreturn]] void Fail(std::string_view name, std::string_view field, std::string_view expected) const {
    throw Malformed(fmt::format("field {} ({}): \"{}\" is not {}", number_, name, Shorten(field), expected));
  }

  double Real(std::string_view name) { return ToReal(name, Next()); }

  // A leading '+' is removed first. The whole trimmed field must then parse as a finite number:
  // "1e5" passes, while "", "1.5x" and "inf" fail.
  double ToReal(std::string_view name, std::string_view raw) const {
    std::string_view s = Trim(raw);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
      Fail(name, raw, "a number");
    return v;
  }

  // Values beyond the float range fail here rather than turning into infinity on the cast.
  float Single(std::string_view name) {
    const std::string_view raw = Next();
    const double v = ToReal(name, raw);
    if (std::fabs(v) > std::numeric_limits<float>::max()) Fail(name, raw, "a single-precision number");
    return static_cast<float>(v);
  }

  // Every character must be part of the integer, so "3.0" and "3 4" fail; the value must also lie
  // in lo..hi.
  long long ToInt(std::string_view name, std::string_view raw, long long lo, long long hi) const {
    std::string_view s = Trim(raw);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) Fail(name, raw, "an integer");
    if (v < lo || v > hi) Fail(name, raw, fmt::format("an integer in {}..{}", lo, hi));
    return v;
  }

  // By default the range is that of a 32-bit signed integer.
  long long Int(std::string_view name, long long lo = std::numeric_limits<std::int32_t>::min(),
                long long hi = std::numeric_limits<std::int32_t>::max()) {
    return ToInt(name, Next(), lo, hi);
  }

  // "TRUE" sets, "FALSE" clears, anything else leaves the flag.
  void Flag(bool& flag) {
    // The field is compared exactly, without trimming.
    const std::string_view f = Next();
    if (f == "TRUE") flag = true;
    if (f == "FALSE") flag = false;
  }

 private:
  // Keeps the first 40 characters with control characters replaced by '?', and adds "..." when the
  // field was longer.
  static std::string Shorten(std::string_view s) {
    std::string out(s.substr(0, 40));
    for (char& c : out)
      if (static_cast<unsigned char>(c) < 0x20) c = '?';
    if (s.size() > 40) out += "...";
    return out;
  }

  std::string_view text_;
  bool at_end_;
  std::size_t pos_;
  int number_ = 0;
};

void ReadTypeTable(Fields& f, TypeParamTable& table, std::string_view what) {
  for (int t = 0; t < kDomainTypeCount; ++t) {
    const auto type = static_cast<DomainType>(t);
    for (int i = 0; i < ParamCount(type); ++i)
      table[t][i] = f.Real(fmt::format("{} of {} {}", what, TypeKeyword(type), Param(type, i).name));
  }
}

// A remote side names files, never paths: whatever directory (or drive)
// comes with a name is dropped, as the project reader does.
std::string WithoutDirectory(std::string_view path) { return common::FileNameOnly(path); }

// w starts as the project's working copy, so flags, switches and the optimizer kind keep their
// values when their text is not recognized.
void ParseFields(Fields& f, Tvrecica& w, std::size_t& length) {
  ProjectSettings& s = w.settings;
  Tspcmf& e = w.exp;

  s.gxx = f.Real("gxx");
  s.gyy = f.Real("gyy");
  s.gzz = f.Real("gzz");
  s.Axx = f.Real("Axx");
  s.Ayy = f.Real("Ayy");
  s.Azz = f.Real("Azz");
  s.AC13iso = f.Real("AC13iso");
  s.AbundanceC13 = f.Real("AbundanceC13");
  s.NoiseAmplitude = f.Real("NoiseAmplitude");
  s.AsymDist1 = f.Real("AsymDist1");
  s.AsymDist2 = f.Real("AsymDist2");

  ReadTypeTable(f, s.LimitMin, "minimum");
  ReadTypeTable(f, s.LimitMax, "maximum");
  ReadTypeTable(f, s.Grid, "grid");

  // Text other than "DSO" or "HEA" leaves OptimizerKind as it was.
  const std::string_view optimizer = f.Next();
  if (optimizer == "DSO") s.OptimizerKind = 0;
  if (optimizer == "HEA") s.OptimizerKind = 1;

  s.DsoInitialStep = f.Single("DsoInitialStep");
  s.DsoMaxGenPerParam = static_cast<std::int32_t>(f.Int("DsoMaxGenPerParam"));
  s.HeoPopulation = static_cast<std::int32_t>(f.Int("HeoPopulation"));
  s.HeoMutation = f.Single("HeoMutation");
  f.Flag(s.HeoAutoTune);
  f.Flag(s.HeoElitism);
  s.HeoEliteSize = f.Single("HeoEliteSize");
  s.HeoCrossProb = f.Single("HeoCrossProb");

  // Unlike the optimizer, the crossover kind must be recognized. "MP" reads HeoCrossProb again,
  // overwriting the value read just above.
  const std::string_view cross = f.Next();
  if (cross == "UNI") {
    s.HeoCrossKind = 0;
    s.HeoCrossArgUniform = f.Single("HeoCrossArg");
  } else if (cross == "MP") {
    s.HeoCrossKind = 1;
    s.HeoCrossProb = f.Single("HeoCrossProb");
    s.HeoCrossArgPoints = static_cast<std::int32_t>(f.Int("HeoCrossArg"));
  } else {
    f.Fail("crossover", cross, "UNI or MP");
  }

  f.Flag(s.HeoDsoDuring);
  s.HeoDsoDuringProb = f.Single("HeoDsoDuringProb");
  f.Flag(s.HeoDsoAfter);
  s.HeoDsoAfterPart = f.Single("HeoDsoAfterPart");
  f.Flag(s.HeoKboTcD);
  s.HeoKboTcDProb = f.Single("HeoKboTcDProb");
  f.Flag(s.HeoKboWD);
  s.HeoKboWDProb = f.Single("HeoKboWDProb");
  f.Flag(s.HeoKboPolarity);
  s.HeoKboPolarityProb = f.Single("HeoKboPolarityProb");

  f.Flag(s.MultipleFlag1);
  f.Flag(s.MultipleFlag2);
  s.ErrorMethod = static_cast<std::uint8_t>(f.Int("ErrorMethod", 0, 255));
  f.Flag(s.ErrorFlag1);
  f.Flag(s.ErrorFlag2);

  // The count is limited to 1..kMaxSpectra before it bounds the loop, so Spectra[j] stays within
  // the array.
  e.SpectrumCount = static_cast<std::int32_t>(f.Int("SpectrumCount", 1, kMaxSpectra));
  for (int j = 1; j <= e.SpectrumCount; ++j) {
    Tspcsf& sp = e.Spectra[j];
    const std::string_view name = f.Next();
    // The name is trimmed and stripped of any directory; a name that is empty after this fails.
    sp.FileName = WithoutDirectory(Trim(name));
    if (sp.FileName.empty()) f.Fail("FileName", name, "a file name");
    sp.CenterField = f.Real("CenterField");
    sp.Sweep = f.Real("Sweep");
    sp.Frequency = f.Real("Frequency");
    sp.Angle = f.Real("Angle");
  }

  e.DomainCount = static_cast<std::int32_t>(f.Int("DomainCount", 1, kMaxDomains));
  for (int k = 1; k <= e.DomainCount; ++k) {
    Domain& d = e.Domains[k];
    // The domain number field is read but not checked.
    f.Next();  // the domain number
    // A group code is written as one digit in project files.
    d.GroupCode = static_cast<std::uint8_t>(f.Int("GroupCode", 0, 9));
    const std::string_view keyword = f.Next();
    // The keyword is compared with every type's keyword, and a match sets d.type.
    for (int t = 0; t < kDomainTypeCount; ++t)
      if (keyword == TypeKeyword(static_cast<DomainType>(t))) d.type = static_cast<DomainType>(t);
    const int n = ParamCount(d.type);
    // Fails when the domain's type has no parameters.
    if (n == 0) f.Fail("type", keyword, "a domain type");
    // Slots 1..n-1 are named after the table's parameters and slot n is named "weight".
    for (int slot = 1; slot <= n; ++slot)
      d.Values[slot] =
          f.Real(fmt::format("domain {} {}", k, slot < n ? Param(d.type, slot - 1).name : "weight"));
  }
  for (int k = 1; k <= e.DomainCount; ++k) {
    Domain& d = e.Domains[k];
    f.Next();  // number, group code and keyword are not read again
    f.Next();
    f.Next();
    // "T" sets a switch, "F" clears it, and any other text leaves it.
    for (int p = 1; p <= ParamCount(d.type); ++p) {
      const std::string_view flag = f.Next();
      if (flag == "T") d.Switches[p] = true;
      if (flag == "F") d.Switches[p] = false;
    }
  }

  f.Next();  // skipped
  // The final field runs to a line end or, once nothing more is coming, to the end of the buffer;
  // it is stored as GroupNumber over the full 32-bit range.
  const std::string_view group = f.Rest(length);
  e.GroupNumber = static_cast<std::int32_t>(
      f.ToInt("GroupNumber", group, std::numeric_limits<std::int32_t>::min(),
              std::numeric_limits<std::int32_t>::max()));

  // These calls run inside the parse, so the checks in ParseOptimizedParameters see the experiment
  // as they leave it.
  ForceLastWeightSwitchOff(e);
  ConditionalToAbsolute(e);
  e.ErrorsValid = false;
}

// A delivery brings new values, switches and settings for an experiment;
// what the experiment is made of stays: the spectra it reads (their count
// and file names) and its domains (their count and types). A delivery that
// changed them would make the project read other files, or none.
std::string StructureProblem(const Tspcmf& now, const Tspcmf& delivered) {
  // Checked in order: spectrum count, each file name, domain count, each domain type. Only the
  // first difference is reported.
  if (delivered.SpectrumCount != now.SpectrumCount)
    return fmt::format("{} spectra delivered for an experiment of {}", delivered.SpectrumCount, now.SpectrumCount);
  for (int j = 1; j <= now.SpectrumCount; ++j)
    if (delivered.Spectra[j].FileName != now.Spectra[j].FileName)
      return fmt::format("spectrum {} is {} in the project, not {}", j, common::QuotedExcerpt(now.Spectra[j].FileName),
                         common::QuotedExcerpt(delivered.Spectra[j].FileName));
  if (delivered.DomainCount != now.DomainCount)
    return fmt::format("{} domains delivered for an experiment of {}", delivered.DomainCount, now.DomainCount);
  for (int k = 1; k <= now.DomainCount; ++k)
    if (delivered.Domains[k].type != now.Domains[k].type)
      return fmt::format("domain {} is of type {} in the project, not {}", k, TypeKeyword(now.Domains[k].type),
                         TypeKeyword(delivered.Domains[k].type));
  return {};
}

// Every lower limit lies at or below its upper limit.
std::string LimitOrderProblem(const ProjectSettings& s) {
  for (int t = 0; t < kDomainTypeCount; ++t) {
    const auto type = static_cast<DomainType>(t);
    // The negated form also reports a pair in which either value is NaN.
    for (int i = 0; i < ParamCount(type); ++i)
      if (!(s.LimitMin[t][i] <= s.LimitMax[t][i]))
        return fmt::format("the limits of {} of {} are reversed: minimum {} above maximum {}", Param(type, i).name,
                           TypeKeyword(type), s.LimitMin[t][i], s.LimitMax[t][i]);
  }
  return {};
}

}  // namespace

OptimizedParse ParseOptimizedParameters(std::string_view buffer, bool at_end, const Project& project) {
  OptimizedParse result;
  int index = 0;
  // While fewer than three characters have arrived, the result is returned untouched. Any
  // non-digit is malformed; "012;..." gives index 12.
  for (std::size_t i = 0; i < 3; ++i) {
    if (i >= buffer.size()) return result;
    const char c = buffer[i];
    if (c < '0' || c > '9') {
      result.status = OptimizedStatus::kMalformed;
      result.problem = "the message does not start with a 3-digit experiment index";
      return result;
    }
    index = index * 10 + (c - '0');
  }
  result.index = index;
  // Index 0 or one beyond ExperimentCount is malformed, not incomplete, so FeedOptimized drops the
  // input.
  if (index < 1 || index > project.ExperimentCount) {
    result.status = OptimizedStatus::kMalformed;
    result.problem = fmt::format("experiment {} is outside 1..{}", index, project.ExperimentCount);
    return result;
  }
  // Starting from the project's own copy means fields that are not recognized keep the project's
  // values.
  result.work = WorkingCopy(project, index);
  Fields fields(buffer, at_end);
  try {
    ParseFields(fields, result.work, result.length);
    // The delivered values must be ones the project file can hold, or the
    // next save would write a file that no longer opens.
    std::string problem = SettingsProblem(result.work.settings);
    if (problem.empty()) problem = ExperimentProblem(result.work.exp);
    // Spectra are checked one by one until the first problem, which is prefixed with the spectrum
    // number.
    for (int j = 1; problem.empty() && j <= result.work.exp.SpectrumCount; ++j)
      if (std::string written = SpectrumAsWrittenProblem(result.work.exp.Spectra[j]); !written.empty())
        problem = fmt::format("spectrum {}: {}", j, written);
    if (!problem.empty()) throw Malformed(problem);
    result.status = OptimizedStatus::kComplete;
  } catch (const NeedMore&) {
    result.status = OptimizedStatus::kIncomplete;
  } catch (const Malformed& m) {
    result.status = OptimizedStatus::kMalformed;
    result.problem = m.what();
  }
  return result;
}

std::string DeliveryProblem(const Project& project, const OptimizedParse& parse) {
  // Only complete parses may be checked or committed.
  assert(parse.status == OptimizedStatus::kComplete);
  std::string problem = StructureProblem(project.Experiment(parse.index), parse.work.exp);
  if (problem.empty()) problem = LimitOrderProblem(parse.work.settings);
  // The problem is prefixed with the experiment, as in "experiment 2: 3 spectra delivered for an
  // experiment of 2"; an empty result means the delivery may be taken.
  return problem.empty() ? problem : fmt::format("experiment {}: {}", parse.index, problem);
}

// Performs no checks of its own; TakeOptimized runs DeliveryProblem before calling it. It also
// makes the delivered experiment current.
void CommitOptimizedParameters(Project& project, const OptimizedParse& parse) {
  assert(parse.status == OptimizedStatus::kComplete);
  project.vreca.settings = parse.work.settings;
  project.Experiment(parse.index) = parse.work.exp;
  project.CurrentExperiment = parse.index;
}

}  // namespace korvel
