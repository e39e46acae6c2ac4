#pragma once
// A synthetic two-domain experiment for the optimizer: a fast (tc 0.2 ns)
// and a slow (tc 2.5 ns) iso component with weights 0.3 and 0.7, its
// spectrum made by the engine with noise of S/N 100 (chi^2 near 1 at the
// truth), and a start from which the local simplex does not get out: both
// components fast and narrow. The simplex then ends with one component at
// tc 0 and the other soaking up the slow part (chi^2 near 8).
#include <memory>

#include "experiment_problem.h"
#include "fitting_fixture.h"

namespace heo::testing {

inline korvel::Tvrecica TwoDomainTruth() { return korvel::testing::TwoIsoExperiment(0.3); }

// The start: tc 0.05 and 0.1 ns, W 0.1 and 0.2 G, equal weights; tc, W and
// the free weight switched on.
inline korvel::Tvrecica TwoDomainStart() {
  korvel::Tvrecica w = TwoDomainTruth();
  w.exp.Domains[1].Values[2] = 0.05;
  w.exp.Domains[1].Values[3] = 0.1;
  w.exp.Domains[2].Values[2] = 0.1;
  w.exp.Domains[2].Values[3] = 0.2;
  w.exp.Domains[1].Values[0] = 0.5;
  w.exp.Domains[2].Values[0] = 0.5;
  korvel::AbsoluteToConditional(w.exp);
  korvel::testing::SwitchOn(w, 1, {2, 3, 6});
  korvel::testing::SwitchOn(w, 2, {2, 3});
  return w;
}

inline ExperimentInput TwoDomainInput() {
  auto buf = korvel::MakeSimBuffers();
  korvel::testing::MakeExperimentalSpectra(TwoDomainTruth(), *buf, 0.01);
  return {TwoDomainStart(), CopySpectra(*buf)};
}

}  // namespace heo::testing
