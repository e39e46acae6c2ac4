/*
 * Parses text assignments of a value (NAME=VALUE) or of limits (NAME=LOW:HIGH) and applies a
 * ParameterEdit to a project. ApplyParameterEdit works on a copy and moves it into the project
 * only after every step succeeded, so any invalid_argument it throws leaves the project unchanged.
 * It applies the limits first, then the values, then rechecks every experiment's values against
 * the limits it changed, then the vary and fix switches, collecting one line of text per change,
 * which it returns.
 */
#include "project/parameter_edit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "common/excerpt.h"
#include "common/fixed_format.h"
#include "project/value_rules.h"
#include "project/weights.h"

namespace korvel {
namespace {

// from_chars takes no leading '+', so one is dropped unless it is the whole text; the number must
// use up the whole text and be finite, e.g. "+2.5" gives 2.5 while "2.5x", "+" and "++1" are
// refused, and NumberProblem then applies the value rules.
double ParseReal(std::string_view text, const std::string& whole) {
  std::string_view t = text;
  if (t.size() > 1 && t[0] == '+') t.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
    throw std::invalid_argument(common::QuotedExcerpt(whole) + ": " + common::QuotedExcerpt(text) +
                                " is not a number");
  const std::string problem = NumberProblem(v);
  if (!problem.empty()) throw std::invalid_argument(common::QuotedExcerpt(whole) + ": " + problem);
  return v;
}

// Palette row (1..n) of the parameter `name` in `type`, 0 when the type has none.
int RowOf(DomainType type, const std::string& name) {
  // Rows count from 1 so that 0 can mean "not found"; targets uses the result directly as a
  // condition.
  for (int k = 0; k < ParamCount(type); ++k)
    if (Param(type, k).name == name) return k + 1;
  return 0;
}

std::string Fixed(double v, int decimals) { return common::FormatFixed(v, 0, decimals); }

// The value as the file keeps it: written with the parameter's decimals and
// read back.
double AsWritten(double v, int decimals) { return std::stod(Fixed(v, decimals)); }

// Row is 1-based like RowOf; gives e.g. "1.00 to 3.00" with both ends in the parameter's decimals,
// plus the unit when the parameter has one.
std::string LimitsText(const ProjectSettings& s, DomainType type, int row) {
  const int d = Param(type, row - 1).decimals;
  const std::string_view unit = Param(type, row - 1).unit;
  return Fixed(s.LimitMin[type][static_cast<std::size_t>(row - 1)], d) + " to " +
         Fixed(s.LimitMax[type][static_cast<std::size_t>(row - 1)], d) + (unit.empty() ? "" : " " + std::string(unit));
}

// Comma-separated parameter names of the type, listed in the error when no component has the
// requested name.
std::string NamesOf(DomainType type) {
  std::string out;
  for (int k = 0; k < ParamCount(type); ++k) out += (k ? ", " : "") + std::string(Param(type, k).name);
  return out;
}

}  // namespace

// Splits at the first '='; an empty name ("=5") is refused, and "a=b=c" fails because "b=c" is not
// a number.
ParameterEdit::Value ParseValueAssignment(const std::string& text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0)
    throw std::invalid_argument(common::QuotedExcerpt(text) + " is not NAME=VALUE");
  return {text.substr(0, eq), ParseReal(std::string_view(text).substr(eq + 1), text)};
}

ParameterEdit::Limits ParseLimitsAssignment(const std::string& text) {
  const std::size_t eq = text.find('=');
  // The colon is searched for only from the '=' onward, so "g=1.5:2.5" yields name g, low 1.5 and
  // high 2.5.
  const std::size_t colon = text.find(':', eq == std::string::npos ? 0 : eq);
  if (eq == std::string::npos || eq == 0 || colon == std::string::npos)
    throw std::invalid_argument(common::QuotedExcerpt(text) + " is not NAME=LOW:HIGH");
  const std::string_view t(text);
  return {text.substr(0, eq), ParseReal(t.substr(eq + 1, colon - eq - 1), text), ParseReal(t.substr(colon + 1), text)};
}

// Only the four change lists count; the chosen experiments and domain alone make no edit.
bool EmptyEdit(const ParameterEdit& e) {
  return e.values.empty() && e.vary.empty() && e.fix.empty() && e.limits.empty();
}

std::vector<std::string> ApplyParameterEdit(Project& project, const ParameterEdit& edit) {
  // All changes go to this copy; the caller's project is replaced only at the very end.
  auto fresh = std::make_unique<Project>(project);
  Project& p = *fresh;
  ProjectSettings& s = p.vreca.settings;
  std::vector<std::string> done;

  // No experiments given means every experiment of the project.
  std::vector<int> experiments = edit.experiments;
  if (experiments.empty())
    for (int i = 1; i <= p.ExperimentCount; ++i) experiments.push_back(i);
  for (int i : experiments)
    if (i < 1 || i > p.ExperimentCount)
      throw std::invalid_argument("there is no experiment " + std::to_string(i) + "; the project has " +
                                  std::to_string(p.ExperimentCount));
  // Domain 0 means every component of each chosen experiment.
  if (edit.domain < 0 || edit.domain > kMaxDomains)
    throw std::invalid_argument("there is no component " + std::to_string(edit.domain) + " (1 to 5)");

  // The components an edit of `name` reaches, as (experiment, domain, row).
  struct Target {
    int experiment, domain, row;
  };
  // Any chosen experiment with fewer components than the requested domain fails the whole edit.
  // Types without the name are noted once each, with their parameter names, so an empty result can
  // say which names exist.
  auto targets = [&](const std::string& name) {
    std::vector<Target> out;
    std::string seen;
    for (int i : experiments) {
      const Tspcmf& e = p.Experiment(i);
      if (edit.domain > e.DomainCount)
        throw std::invalid_argument("experiment " + std::to_string(i) + " has no component " +
                                    std::to_string(edit.domain) + " (it has " + std::to_string(e.DomainCount) + ")");
      for (int k = 1; k <= e.DomainCount; ++k) {
        if (edit.domain != 0 && k != edit.domain) continue;
        const DomainType t = e.Domains[k].type;
        if (const int row = RowOf(t, name)) {
          out.push_back({i, k, row});
        } else if (seen.find(std::string(TypeKeyword(t))) == std::string::npos) {
          seen += (seen.empty() ? "" : "; ") + std::string(TypeKeyword(t)) + ": " + NamesOf(t);
        }
      }
    }
    if (out.empty())
      throw std::invalid_argument("no chosen component has a parameter \"" + name + "\" (" + seen + ")");
    return out;
  };

  // Limits first, so that a value and its new limits can be given together.
  for (const auto& l : edit.limits) {
    // Limits live in the settings per domain type, so each type hit is changed once however many
    // components share it.
    std::vector<DomainType> types;
    for (const Target& t : targets(l.name)) {
      const DomainType type = p.Experiment(t.experiment).Domains[t.domain].type;
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
    for (DomainType type : types) {
      const int row = RowOf(type, l.name);
      const int d = Param(type, row - 1).decimals;
      // Both ends are rounded to the parameter's decimals before comparing, so with 2 decimals
      // 1.001 and 1.004 both become 1.00 and are refused as not low below high.
      const double lo = AsWritten(l.low, d), hi = AsWritten(l.high, d);
      if (!(lo < hi))
        throw std::invalid_argument("limits of " + l.name + " (" + std::string(TypeKeyword(type)) + "): the low " +
                                    Fixed(lo, d) + " must be below the high " + Fixed(hi, d));
      s.LimitMin[type][static_cast<std::size_t>(row - 1)] = lo;
      s.LimitMax[type][static_cast<std::size_t>(row - 1)] = hi;
      done.push_back("limits of " + l.name + " (" + std::string(TypeKeyword(type)) + "): " +
                     LimitsText(s, type, row));
    }
  }

  for (const auto& v : edit.values) {
    const std::vector<Target> ts = targets(v.name);
    // Checked after targets, so an unknown name is reported before this rule.
    if (v.name == "d" && edit.domain == 0)
      throw std::invalid_argument("d=" + common::Excerpt(std::to_string(v.value)) +
                                  ": a weight belongs to one component; choose it with --domain");
    for (const Target& t : ts) {
      Tspcmf& e = p.Experiment(t.experiment);
      Domain& dom = e.Domains[t.domain];
      const int n = ParamCount(dom.type);
      const int d = Param(dom.type, t.row - 1).decimals;
      // The value is rounded the way the file keeps it and tested against the limits, which the
      // step above may just have changed.
      const double value = AsWritten(v.value, d);
      const double lo = s.LimitMin[dom.type][static_cast<std::size_t>(t.row - 1)];
      const double hi = s.LimitMax[dom.type][static_cast<std::size_t>(t.row - 1)];
      if (value < lo || value > hi)
        throw std::invalid_argument(v.name + "=" + Fixed(value, d) + " is outside the limits of " + v.name + " (" +
                                    std::string(TypeKeyword(dom.type)) + "): " + LimitsText(s, dom.type, t.row) +
                                    "; widen them with --limits " + v.name + "=LOW:HIGH");
      // Row n is the weight d. Example with absolute weights 0.5, 0.3, 0.2: setting component 1 to
      // 0.6 makes the others sum 0.9 and leaves 0.1 for the last; setting 0.8 sums 1.1 and is
      // refused.
      if (t.row == n) {
        // The absolute weight: the last component takes what the others leave.
        if (t.domain == e.DomainCount)
          throw std::invalid_argument("experiment " + std::to_string(t.experiment) + ": the weight d of the last component " +
                                      std::to_string(t.domain) + " is what the others leave; set theirs");
        ConditionalToAbsolute(e);
        dom.AbsoluteWeight() = value;
        double others = 0;
        for (int k = 1; k < e.DomainCount; ++k) others += e.Domains[k].AbsoluteWeight();
        if (others > 1 + 1e-9)
          throw std::invalid_argument("experiment " + std::to_string(t.experiment) + ": d=" + Fixed(value, d) +
                                      " for component " + std::to_string(t.domain) + " makes the weights add up to " +
                                      Fixed(others, 3) + ", more than 1");
        e.Domains[e.DomainCount].AbsoluteWeight() = std::max(0.0, 1 - others);
        AbsoluteToConditional(e);
      } else {
        dom.Values[static_cast<std::size_t>(t.row)] = value;
      }
      // The stored errors no longer match the parameters, so a later save writes a failed error
      // calculation for this experiment.
      e.ErrorsValid = false;
    }
    // The summary uses the decimals of the first target; the count covers components in every
    // chosen experiment.
    const Target& first = ts.front();
    const int decimals = Param(p.Experiment(first.experiment).Domains[first.domain].type, first.row - 1).decimals;
    done.push_back(v.name + " = " + Fixed(AsWritten(v.value, decimals), decimals) + " in " + std::to_string(ts.size()) +
                   " component" + (ts.size() == 1 ? "" : "s"));
  }

  // A limit that now leaves a value outside is refused, so the project
  // never holds a start value its optimizers cannot reach. Limits belong to
  // the whole project: every experiment is checked, chosen or not.
  for (int i = 1; i <= p.ExperimentCount; ++i) {
    const Tspcmf& e = p.Experiment(i);
    for (int k = 1; k <= e.DomainCount; ++k) {
      const Domain& dom = e.Domains[k];
      const int n = ParamCount(dom.type);
      // The weight row n is skipped, and only parameters whose names appear among the limits of
      // this edit are checked, so a value already outside untouched limits is not refused here.
      for (int row = 1; row < n; ++row) {
        const double v = dom.Values[static_cast<std::size_t>(row)];
        const double lo = s.LimitMin[dom.type][static_cast<std::size_t>(row - 1)];
        const double hi = s.LimitMax[dom.type][static_cast<std::size_t>(row - 1)];
        bool touched = false;
        for (const auto& l : edit.limits) touched = touched || l.name == Param(dom.type, row - 1).name;
        if (touched && (v < lo || v > hi))
          throw std::invalid_argument("the limits of " + std::string(Param(dom.type, row - 1).name) + " (" +
                                      std::string(TypeKeyword(dom.type)) + "), " + LimitsText(s, dom.type, row) +
                                      ", leave the value " + Fixed(v, Param(dom.type, row - 1).decimals) +
                                      " of experiment " + std::to_string(i) + ", component " + std::to_string(k) +
                                      " outside; give a value inside as well");
      }
    }
  }

  // Vary is applied before fix, so a name given in both ends up fixed.
  for (const auto& [names, on] : {std::pair{&edit.vary, true}, std::pair{&edit.fix, false}}) {
    for (const std::string& name : *names) {
      const std::vector<Target> ts = targets(name);
      for (const Target& t : ts) {
        Tspcmf& e = p.Experiment(t.experiment);
        const int n = ParamCount(e.Domains[t.domain].type);
        // The last component's weight can't be varied: with an explicit domain that is an error,
        // while with domain 0 it is skipped and every other component's weight is still switched
        // on.
        if (on && t.row == n && t.domain == e.DomainCount) {
          if (edit.domain != 0)
            throw std::invalid_argument("experiment " + std::to_string(t.experiment) +
                                        ": the weight d of the last component is not varied (it is what the "
                                        "others leave)");
          continue;  // every other component's weight is switched on
        }
        e.Domains[t.domain].Switches[t.row] = on;
      }
      done.push_back(name + (on ? " varied" : " fixed") + " in " + std::to_string(ts.size()) + " component" +
                     (ts.size() == 1 ? "" : "s"));
    }
  }
  for (int i : experiments) ForceLastWeightSwitchOff(p.Experiment(i));
  // Reached only when no step threw; the edited copy replaces the project as a whole.
  project = std::move(p);
  return done;
}

}  // namespace korvel
