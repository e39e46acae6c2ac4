/*
 * Tests how palette rows map to domains and parameters, how modifier flags choose the step
 * multiplier, and how StepParameter moves a parameter within its grid and limits. The experiment
 * used comes from TwoIsoExperiment in the fitting fixture. Each domain has a header row followed
 * by its parameter rows. StepParameter reports false and changes nothing on a header row or an
 * empty row.
 */
#include "session/stepping.h"

#include <gtest/gtest.h>

#include "fitting_fixture.h"

namespace korvel {
namespace {

constexpr double kTight = 1e-12;  // values of order 1 after a step and a rescaling

// An iso domain (6 rows) followed by a lbe domain (8 rows): headers at rows
// 0 and 7, parameter rows 1..6 and 8..15, empty rows from 16.
Tspcmf IsoThenLbe() {
  Tspcmf exp;
  exp.DomainCount = 2;
  exp.Domains[1].type = kIso;
  // Domains are numbered from 1. The number of rows each type takes comes from ParamCount.
  exp.Domains[2].type = kLbe;
  return exp;
}

TEST(PaletteRows, MapHeadersParametersAndEmptyRows) {
  const Tspcmf exp = IsoThenLbe();
  EXPECT_EQ(PaletteHeaderRow(exp, 1), 0);
  EXPECT_EQ(PaletteHeaderRow(exp, 2), 7);
  EXPECT_EQ(PaletteParamRow(exp, 2, 8), 15);
  struct Case {
    int row, domain, param;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{6, 1, 6}, Case{7, 2, 0}, Case{8, 2, 1},
                        Case{15, 2, 8}, Case{16, 0, 0}, Case{99, 0, 0}, Case{-1, 0, 0}}) {
    const PaletteRow r = MapPaletteRow(exp, c.row);
    EXPECT_EQ(r.domain, c.domain) << "row " << c.row;
    EXPECT_EQ(r.param, c.param) << "row " << c.row;
  }
  // This round trip checks that PaletteParamRow and MapPaletteRow are inverses for every parameter
  // of both types.
  for (int k = 1; k <= 2; ++k)
    for (int p = 1; p <= ParamCount(exp.Domains[k].type); ++p) {
      const PaletteRow r = MapPaletteRow(exp, PaletteParamRow(exp, k, p));
      EXPECT_EQ(r.domain, k);
      EXPECT_EQ(r.param, p);
    }
}

TEST(StepMultiplier, ControlWinsOverShift) {
  EXPECT_EQ(StepMultiplier(false, false), 1.0);
  EXPECT_EQ(StepMultiplier(true, false), 10.0);
  // The second flag alone decides 1e6, whatever the first flag is.
  EXPECT_EQ(StepMultiplier(true, true), 1'000'000.0);
  EXPECT_EQ(StepMultiplier(false, true), 1'000'000.0);
}

class SteppingTest : public ::testing::Test {
 protected:
  Tvrecica w = testing::TwoIsoExperiment(0.3);  // tc grid 0.01 in [0, 5]
  double& tc1() { return w.exp.Domains[1].Values[2]; }
};

TEST_F(SteppingTest, OneTenAndToTheLimitInEitherDirection) {
  struct Case {
    int direction;
    double multiplier, expected;
  };
  // Starting from 0.2 on the 0.01 grid: one step gives 0.21, ten steps give 0.3, and stepping to
  // the limit gives the bounds 5.0 and 0.0.
  for (const Case& c : {Case{+1, kStepOne, 0.21}, Case{+1, kStepTen, 0.3}, Case{+1, kStepToLimit, 5.0},
                        Case{-1, kStepOne, 0.19}, Case{-1, kStepTen, 0.1}, Case{-1, kStepToLimit, 0.0}}) {
    tc1() = 0.2;
    ASSERT_TRUE(StepParameter(w.exp, w.settings, 2, c.direction, c.multiplier));
    EXPECT_NEAR(tc1(), c.expected, kTight) << c.direction << " x" << c.multiplier;
  }
}

TEST_F(SteppingTest, HeaderAndEmptyRowsChangeNothing) {
  const Tspcmf before = w.exp;
  // With two iso domains of 6 rows each, rows 0 and 7 are headers and row 14 is the first empty
  // row.
  EXPECT_FALSE(StepParameter(w.exp, w.settings, 0, +1, kStepOne));
  EXPECT_FALSE(StepParameter(w.exp, w.settings, 7, +1, kStepOne));
  EXPECT_FALSE(StepParameter(w.exp, w.settings, 14, +1, kStepOne));
  for (int k = 1; k <= 2; ++k)
    EXPECT_TRUE(w.exp.Domains[k].Values == before.Domains[k].Values) << "domain " << k;
}

TEST_F(SteppingTest, TheWeightRowStepsTheAbsoluteWeightAndTheLastDomainTakesTheRest) {
  auto buf = MakeSimBuffers();
  testing::MakeExperimentalSpectra(w, *buf);
  // Ten steps of 0.01 take the weight from 0.3 to 0.4. Values[6] is expected to follow Values[0].
  ASSERT_TRUE(StepParameter(w.exp, w.settings, 6, +1, kStepTen));  // row 6: weight of domain 1
  EXPECT_NEAR(w.exp.Domains[1].Values[0], 0.4, kTight);
  EXPECT_NEAR(w.exp.Domains[1].Values[6], 0.4, kTight);  // conditional follows
  ParamVec v{};
  CollectParamVector(w.exp, v);
  // The second domain's weight is checked only after SimulateExperiment, where it is expected to
  // hold the remainder, 1 - 0.4.
  SimulateExperiment(w, v, *buf);
  EXPECT_NEAR(w.exp.Domains[2].Values[0], 0.6, kTight);
}

}  // namespace
}  // namespace korvel
