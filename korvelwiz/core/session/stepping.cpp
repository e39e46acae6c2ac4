/*
 * Maps rows of a parameter palette to domains and parameters, and steps one parameter. Each domain
 * takes a header row followed by one row per parameter. With three parameters in domain 1, its
 * header is row 0, its parameters are rows 1 to 3, and domain 2's header is row 4.
 */
#include "session/stepping.h"

#include "project/weights.h"

namespace korvel {

int PaletteHeaderRow(const Tspcmf& exp, int k) {
  int row = 0;
  for (int j = 1; j < k && j <= kMaxDomains; ++j)
    row += ParamCount(exp.Domains[j].type) + 1;
  return row;
}

int PaletteParamRow(const Tspcmf& exp, int k, int p) { return PaletteHeaderRow(exp, k) + p; }

PaletteRow MapPaletteRow(const Tspcmf& exp, int row) {
  PaletteRow out;
  if (row < 0) return out;
  int header = 0;
  for (int k = 1; k <= exp.DomainCount && k <= kMaxDomains; ++k) {
    const int n = ParamCount(exp.Domains[k].type);
    if (row <= header + n) {
      out.domain = k;
      // A param of 0 is the domain's header row; rows past the last domain return the default
      // PaletteRow.
      out.param = row - header;
      return out;
    }
    header += n + 1;
  }
  return out;
}

bool StepParameter(Tspcmf& exp, const ProjectSettings& settings, int row, int direction,
                   double multiplier) {
  const PaletteRow at = MapPaletteRow(exp, row);
  if (!at.IsParameter()) return false;
  Domain& d = exp.Domains[at.domain];
  const int n = ParamCount(d.type);
  const auto t = static_cast<std::size_t>(d.type);
  const auto j = static_cast<std::size_t>(at.param - 1);
  double& value = d.Values[SlotOfRow(at.param, n)];
  const double step = multiplier * settings.Grid[t][j];
  if (direction > 0) {
    value += step;
    // A step past a limit stops at the limit instead of being refused.
    if (value > settings.LimitMax[t][j]) value = settings.LimitMax[t][j];
  } else {
    value -= step;
    if (value < settings.LimitMin[t][j]) value = settings.LimitMin[t][j];
  }
  // Stepping a domain's last row also runs AbsoluteToConditional over the whole experiment.
  if (at.param == n) AbsoluteToConditional(exp);
  return true;
}

}  // namespace korvel
