/*
 * Converts an experiment's domain weights between absolute shares d and conditional shares r,
 * where r is the share of what the earlier domains leave. For example, d = 0.5, 0.3, 0.2 gives r1
 * = 0.5 and r2 = 0.3/0.5 = 0.6. Going back, the last domain receives the remainder 0.2.
 */
#include "project/weights.h"

namespace korvel {

void AbsoluteToConditional(Tspcmf& exp) {
  const int n_dom = exp.DomainCount;
  double used = 0;
  for (int k = 1; k <= n_dom - 1; ++k) {
    Domain& d = exp.Domains[k];
    const int n = ParamCount(d.type);
    // A type without parameters has no weight slots, so it is skipped and adds nothing to used.
    if (n == 0) continue;
    const double rest = 1.0 - used;
    // A domain after others that already took everything keeps r = 0.
    d.ConditionalWeight() = k == 1 ? d.AbsoluteWeight() : (rest != 0 ? d.AbsoluteWeight() / rest : 0.0);
    used += d.AbsoluteWeight();
  }
}

void ConditionalToAbsolute(Tspcmf& exp) {
  const int n_dom = exp.DomainCount;
  if (n_dom < 1) return;
  if (n_dom < 2) {
    exp.Domains[1].AbsoluteWeight() = 1.0;
    return;
  }
  double a = 1.0;
  for (int k = 1; k <= n_dom - 1; ++k) {
    Domain& d = exp.Domains[k];
    const double r = d.ConditionalWeight();
    d.AbsoluteWeight() = a * r;
    a *= 1.0 - r;
  }
  exp.Domains[n_dom].AbsoluteWeight() = a;
}

void ForceLastWeightSwitchOff(Tspcmf& exp) {
  if (exp.DomainCount < 1) return;
  Domain& last = exp.Domains[exp.DomainCount];
  const int n = ParamCount(last.type);
  if (n > 0) last.Switches[n] = false;
}

}  // namespace korvel
