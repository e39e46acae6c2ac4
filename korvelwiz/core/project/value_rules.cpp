/*
 * Implements the checks declared beside it, each returning an empty string when the value is fine
 * or a short text naming the problem. Named and Positive wrap NumberProblem so that every message
 * carries what was checked. The larger checks call the smaller ones in a fixed order and return
 * only the first problem found. ExperimentProblem adds "spectrum j:" or "domain k:" in front, so
 * the caller can report where the value sits.
 */
#include "project/value_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel {
namespace {

// An empty result passes through unchanged; otherwise the name is put in front, as in "the sweep
// inf is not a finite number".
std::string Named(std::string_view name, double value) {
  const std::string problem = NumberProblem(value);
  return problem.empty() ? problem : std::string(name) + " " + problem;
}

std::string Positive(std::string_view name, double value) {
  std::string problem = Named(name, value);
  // The sign test runs only after the number test has passed, so NaN and infinity get the
  // finiteness message. Zero and negatives get this one, for example "the sweep 0 is not
  // positive".
  if (problem.empty() && !(value > 0)) problem = fmt::format("{} {} is not positive", name, value);
  return problem;
}

}  // namespace

std::string NumberProblem(double value) {
  // Finiteness is tested first: a NaN compares false with the limit and would otherwise pass the
  // magnitude test.
  if (!std::isfinite(value)) return fmt::format("{} is not a finite number", value);
  if (std::fabs(value) > kLargestNumber) return fmt::format("{:g} exceeds {:g} in magnitude", value, kLargestNumber);
  return {};
}

std::string FileNameProblem(std::string_view name) {
  // The empty case must return here, because front() and back() below need at least one character.
  if (name.empty()) return "the file name is empty";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return fmt::format("the file name holds the control character 0x{:02X}", c);
  if (name.find_first_of("\\/:") != std::string_view::npos) return "the file name holds a directory part";
  if (name.front() == ' ' || name.back() == ' ') return "the file name begins or ends with a blank";
  return {};
}

std::string SpectrumSettingsProblem(const Tspcsf& s) {
  // The order fixes which problem is reported when several fail. The angle only has to be a finite
  // number; zero and negative angles pass.
  for (std::string problem : {Positive("the center field", s.CenterField), Positive("the sweep", s.Sweep),
                              Positive("the frequency", s.Frequency), Named("the angle", s.Angle)})
    if (!problem.empty()) return problem;
  return {};
}

std::string SettingsProblem(const ProjectSettings& s) {
  // The single-precision settings widen to double here, so the same magnitude limit applies to
  // them. Integer and boolean settings are not checked.
  const std::pair<const char*, double> plain[] = {
      {"gxx", s.gxx},
      {"gyy", s.gyy},
      {"gzz", s.gzz},
      {"Axx", s.Axx},
      {"Ayy", s.Ayy},
      {"Azz", s.Azz},
      {"the 13C coupling", s.AC13iso},
      {"the 13C abundance", s.AbundanceC13},
      {"the noise amplitude", s.NoiseAmplitude},
      {"the first asymmetric-distribution value", s.AsymDist1},
      {"the second asymmetric-distribution value", s.AsymDist2},
      {"the initial simplex step", s.DsoInitialStep},
      {"the mutation probability", s.HeoMutation},
      {"the elite size", s.HeoEliteSize},
      {"the crossover probability", s.HeoCrossProb},
      {"the uniform crossover probability", s.HeoCrossArgUniform},
      {"the hybridization-during probability", s.HeoDsoDuringProb},
      {"the hybridization-after part", s.HeoDsoAfterPart},
      {"the tc-d equilibrator probability", s.HeoKboTcDProb},
      {"the W-d equilibrator probability", s.HeoKboWDProb},
      {"the polarity sorter probability", s.HeoKboPolarityProb},
  };
  for (const auto& [name, value] : plain)
    if (std::string problem = Named(name, value); !problem.empty()) return problem;
  // Every type code is walked, not only the types in use. Only the first ParamCount(type) entries
  // of each row are checked.
  for (int t = 0; t < kDomainTypeCount; ++t) {
    const auto type = static_cast<DomainType>(t);
    for (int i = 0; i < ParamCount(type); ++i) {
      const std::string what = fmt::format("{} of {}", Param(type, i).name, TypeKeyword(type));
      for (const auto& [kind, value] : {std::pair{"the lower limit", s.LimitMin[t][i]},
                                        std::pair{"the upper limit", s.LimitMax[t][i]},
                                        std::pair{"the grid", s.Grid[t][i]}})
        if (std::string problem = Named(std::string(kind) + " " + what, value); !problem.empty()) return problem;
    }
  }
  return {};
}

std::string ExperimentProblem(const Tspcmf& e) {
  // The count is capped at the capacity so that a stored count larger than the arrays cannot index
  // past them. A zero or negative count checks nothing.
  for (int j = 1; j <= std::min(e.SpectrumCount, kMaxSpectra); ++j) {
    const Tspcsf& s = e.Spectra[j];
    std::string problem = FileNameProblem(s.FileName);
    if (problem.empty()) problem = SpectrumSettingsProblem(s);
    if (!problem.empty()) return fmt::format("spectrum {}: {}", j, problem);
  }
  for (int k = 1; k <= std::min(e.DomainCount, kMaxDomains); ++k) {
    const Domain& d = e.Domains[k];
    const int n = ParamCount(d.type);
    // The range 0..n covers the weight d, the parameters and the conditional weight. When n is 0,
    // only slot 0 is checked, and it is named as the weight d, because that test comes first.
    for (int slot = 0; slot <= n; ++slot) {
      const std::string_view name = slot == 0   ? std::string_view("the weight d")
                                    : slot == n ? std::string_view("the conditional weight")
                                                : Param(d.type, slot - 1).name;
      if (std::string problem = Named(name, d.Values[slot]); !problem.empty())
        return fmt::format("domain {}: {}", k, problem);
    }
  }
  // The fitness is written but never read back, and a failed simulation's
  // fallback may be large: it only has to be a number.
  if (!std::isfinite(e.Fitness)) return fmt::format("the fitness {} is not a finite number", e.Fitness);
  return {};
}

}  // namespace korvel
