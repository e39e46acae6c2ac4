/*
 * Tests for the analysis steps, each on a fresh state from MemState, so no state passes from one
 * test to the next. They cover the report's number formatting, point colours and building points
 * from a sorted batch. They cover the load-time settings, which derive the sigma factor, slider
 * positions and minimum density from the signal-to-noise ratio, the settings file's sliders and
 * the spacing of the solutions, as well as the tenth-neighbour factor and the factor slider. The
 * chi-square statistics close the file. The slider test shows that UpdateSigmaFactor only acts
 * once ApplyLoadTimeSettings has run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "analysis/analysis_settings.h"
#include "analysis/chi_square.h"
#include "analysis/density.h"
#include "analysis/neighbour_bound.h"
#include "analysis/domain_solutions.h"
#include "analysis/plot_slots.h"
#include "analysis/points.h"
#include "analysis/slicing.h"
#include "analysis_fixture.h"
#include "format/general_format.h"
#include "report/velta_ini.h"
#include "velta_error.h"

namespace velta {
namespace {

using velta::testing::MemPoint;
using velta::testing::MemState;

constexpr double kTight = 1e-12;  // sigmas and factors of order 1, up to rounding

// Each case pairs a value and a count of significant digits with the expected text. Rounding can
// carry into a new digit: 199.6 at 2 digits gives 2E2, 99.96 at 3 gives 100. Trailing zeros are
// dropped (94.71013 at 4 gives 94.71). 0.0000123 is still written out, but 0.0000012345 switches
// to 1.23E-6.
TEST(GeneralFormat, KeepsSignificantDigitsAndSwitchesToExponentsLikeTheReport) {
  const struct {
    double value;
    int digits;
    const char* text;
  } cases[] = {{200, 2, "2E2"},   {199.6, 2, "2E2"},   {123, 2, "1.2E2"}, {12, 2, "12"},
               {99.96, 3, "100"}, {1.5, 4, "1.5"},     {0.1234, 2, "0.12"}, {-3.14159, 3, "-3.14"},
               {0, 4, "0"},       {0.000012345, 3, "0.0000123"}, {0.0000012345, 3, "1.23E-6"}, {94.71013, 4, "94.71"}, {1, 15, "1"},
               {0.035, 15, "0.035"}};
  for (const auto& c : cases) EXPECT_EQ(GeneralFormat(c.value, c.digits), c.text) << c.value;
}

// The colour packs red in the low byte, green times 256 and blue times 65536; a point at the
// middle of every axis gives 191 in all three. The red byte follows tc.
TEST(BrightColour, MapsTheMiddleOfEveryAxisTo191) {
  auto state = MemState({{0.5, 1.5, 2.0, 1.0, 1.0}});
  EXPECT_EQ(BrightColour(state->Points[1], 1), 191u + 191u * 256u + 191u * 65536u);
  state->Points[1].Params[2] = 7.0;  // beyond the tc axis: held at full red
  EXPECT_EQ(BrightColour(state->Points[1], 1) & 0xFFu, 255u);
  state->Points[1].Params[2] = -1.0;
  EXPECT_EQ(BrightColour(state->Points[1], 1) & 0xFFu, 1u);  // Round(255 - (255/16)^2)
}

// Each of the 601 records has five domains, and 600 solutions give 3000 points, one per domain.
// 601 solutions would give 3005 points, so BuildPoints throws; the default of 200 gives 1000, the
// last being domain 5.
TEST(BuildPoints, RefusesMoreThanThreeThousandPoints) {
  RecordBatch batch;
  batch.Reset();
  for (int i = 0; i < 601; ++i) {
    SolutionRecord r;
    r.Fitness = 1.0f + 0.001f * static_cast<float>(i);
    r.DomainCount = 5;
    for (int j = 1; j <= 5; ++j) r.Domains[j].TypeCode = 2;
    batch.Records.push_back(r);
  }
  SortBatch(batch);
  auto state = std::make_unique<AnalysisState>();
  Notes notes;
  BuildPoints(*state, batch, notes, 600);
  EXPECT_EQ(state->PointCount, 3000);
  EXPECT_THROW(BuildPoints(*state, batch, notes, 601), VeltaError);
  BuildPoints(*state, batch, notes);  // the usual 200 solutions
  EXPECT_EQ(state->PointCount, 1000);
  EXPECT_EQ(state->Points[1000].DomainNumber, 5);
  EXPECT_TRUE(notes.empty());
}

// One row of the signal-to-noise table: the expected factor, its slider position (the factor times
// 10) and the minimum density as shown.
struct SnCase {
  int sn;
  double factor;
  int position;
  const char* min_density_text;
};

class LoadTimeSettings : public ::testing::TestWithParam<SnCase> {};

// No settings-file sliders are given, so the S/N alone sets the factor. The axis-1 sigma is its
// default 0.04 times the factor, and a note is expected only from S/N 943 on.
TEST_P(LoadTimeSettings, FollowTheSignalToNoiseRatio) {
  auto state = MemState({{0.5, 1.5, 2.0, 1.0, 1.0}});
  state->Settings.SignalToNoise = GetParam().sn;
  Notes notes;
  ApplyLoadTimeSettings(*state, std::nullopt, notes);
  EXPECT_NEAR(state->Settings.SigmaFactor, GetParam().factor, kTight);
  EXPECT_EQ(state->Settings.FactorPosition, GetParam().position);
  EXPECT_EQ(state->Settings.MinDensityText, GetParam().min_density_text);
  EXPECT_EQ(state->Settings.LevelPosition, 90);
  EXPECT_NEAR(state->ActiveSigma[1], 0.04f * GetParam().factor, 1e-9);
  EXPECT_EQ(notes.size(), GetParam().sn >= 943 ? 1u : 0u);
  EXPECT_TRUE(state->Settings.SettingsReady);
}

// The rows fit a factor of 1.7 − 0.00175 × S/N, rounded to a step of 0.1, and a minimum density of
// 1 + 0.02 × S/N. For S/N 300 that is 1.175, step 1.2, and density 7; for S/N 914 it is 0.1005,
// step 0.1, and density 19.28, shown as 19.
INSTANTIATE_TEST_SUITE_P(Ratios, LoadTimeSettings,
                         // From S/N 943 on the rule would give 0 or less: one step of
                         // the slider, and the minimum density of S/N 914, whose rule
                         // gives that step.
                         ::testing::Values(SnCase{0, 1.7, 17, "1"}, SnCase{100, 1.5, 15, "3"},
                                           SnCase{300, 1.2, 12, "7"}, SnCase{943, 0.1, 1, "19"},
                                           SnCase{2000, 0.1, 1, "19"}),
                         [](const ::testing::TestParamInfo<SnCase>& c) {
                           // Names each instance after its ratio, such as SignalToNoise943, since
                           // gtest names allow only letters, digits and underscores.
                           return "SignalToNoise" + std::to_string(c.param.sn);
                         });

TEST(LoadTimeSettings, TakeTheSigmaSlidersFromTheSettingsFile) {
  const VeltaMakerIni ini = ParseVeltaIni(
      "[FormVELTA]\r\nTrackBar1Position=0.02\r\nTrackBar2Position=0.04\r\nTrackBar3Position=0.035\r\n"
      "TrackBar4Position=0.035\r\nTrackBar5Position=0.02\r\n");
  auto state = MemState({{0.5, 1.5, 2.0, 1.0, 1.0}});
  state->Settings.SigmaPositions = {1, 1, 1, 1, 1};
  Notes notes;
  ApplyLoadTimeSettings(*state, ini.TrackBars, notes);
  EXPECT_EQ(state->Settings.SigmaPositions, (std::array<std::int32_t, 5>{4, 8, 7, 7, 4}));
  const char* labels[] = {"2 %", "4 %", "3.5 %", "3.5 %", "2 %"};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(SigmaLabel(state->Settings.SigmaPositions[k]), labels[k]);
  EXPECT_NEAR(state->ActiveSigma[2], 7 * 1.7 / 200, kTight);
  EXPECT_NEAR(state->ActiveSigma[4], 4 * 1.7 / 200, kTight);
}

// 21 solutions 0.01 apart in S, equal in the other parameters. At factor 1
// the S kernel is 0.02 wide and the distance averages over 4 dimensions, so
// n steps of S lie n x 0.01 / 0.02 / 2 apart. The middle eleven points have
// their tenth neighbour 5 steps away, the others farther: the median is 1.25.
std::unique_ptr<AnalysisState> SpacedInS() {
  std::vector<MemPoint> points;
  for (int m = 0; m <= 20; ++m) points.push_back({0.3 + 0.01 * m, 1.5, 2.0, 1.0, 1.0});
  return MemState(points);
}

// Widths are indexed from axis 0 (S). Doubling the S width to 0.04 halves every distance along S,
// so the median falls from 1.25 to 0.625.
TEST(NeighbourFactor, IsTheMedianDistanceToTheTenthNeighbour) {
  auto state = SpacedInS();
  std::array<double, kMaxDims + 1> widths{0.02, 0.04, 0.035, 0.035, 0.02};
  EXPECT_NEAR(NeighbourFactor(*state, widths), 1.25, 1e-6);
  widths[0] = 0.04;
  EXPECT_NEAR(NeighbourFactor(*state, widths), 0.625, 1e-6);
  // Too few points to have ten neighbours: no bound.
  auto few = MemState({{0.3, 1.5, 2, 1, 1}, {0.5, 1.5, 2, 1, 1}});
  EXPECT_EQ(NeighbourFactor(*few, widths), 0);
}

// At S/N 2000 the rule gives 1.7 − 0.00175 × 2000 = −1.8, far below the 1.25 that the spacing of
// SpacedInS asks for.
TEST(LoadTimeSettings, KeepTheKernelsWideEnoughForTheSpacingOfTheSolutions) {
  auto state = SpacedInS();
  state->Settings.SignalToNoise = 2000;
  Notes notes;
  ApplyLoadTimeSettings(*state, std::nullopt, notes);
  // The rule would give -1.8; the spacing asks for 1.25, in slider steps 1.3.
  EXPECT_NEAR(state->Settings.SigmaFactor, 1.3, kTight);
  EXPECT_EQ(state->Settings.FactorPosition, 13);
  EXPECT_NEAR(state->ActiveSigma[0], 0.02f * 1.3, 1e-9);
  // The minimum density of S/N 229, whose rule gives 1.3: 1 + 0.02 x 228.6.
  EXPECT_NEAR(state->Settings.MinDensity, 1 + 0.02 * (1.7 - 1.3) / 0.00175, 1e-9);
  // The stored density is 1 + 0.02 × 228.6 = 5.57, and it is shown rounded as 6.
  EXPECT_EQ(state->Settings.MinDensityText, "6");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("would make the sigma multiplication factor -1.8"), std::string::npos) << notes[0];
  EXPECT_NE(notes[0].find("the factor is set to 1.3 and the minimum density to that of S/N 229"), std::string::npos)
      << notes[0];

  // Where the rule already gives wider kernels it holds.
  state->Settings.SignalToNoise = 100;
  notes.clear();
  ApplyLoadTimeSettings(*state, std::nullopt, notes);
  EXPECT_NEAR(state->Settings.SigmaFactor, 1.5, kTight);
  EXPECT_EQ(state->Settings.MinDensityText, "3");
  EXPECT_TRUE(notes.empty());
}

// Only TrackBar2 is present, so axis 1 becomes 0.05 × 200 = 10 and the other four keep their 3.
TEST(LoadTimeSettings, LeaveSlidersWithoutAKeyWhereTheyAre) {
  const VeltaMakerIni ini = ParseVeltaIni("[FormVELTA]\nTrackBar2Position=0.05\n");
  auto state = MemState({{0.5, 1.5, 2.0, 1.0, 1.0}});
  state->Settings.SigmaPositions = {3, 3, 3, 3, 3};
  Notes notes;
  ApplyLoadTimeSettings(*state, ini.TrackBars, notes);
  EXPECT_EQ(state->Settings.SigmaPositions, (std::array<std::int32_t, 5>{3, 10, 3, 3, 3}));
}

// Before ApplyLoadTimeSettings, moving the slider to 5 leaves FactorPosition at 10. Afterwards
// position 5 reads as 0.5, and the axis-1 sigma becomes its position 8 × 0.5 / 200.
TEST(SigmaFactorSlider, TakesEffectOnlyAfterTheLoadTimeSettings) {
  auto state = MemState({{0.5, 1.5, 2.0, 1.0, 1.0}});
  UpdateSigmaFactor(*state, 5);
  EXPECT_EQ(state->Settings.FactorPosition, 10);
  Notes notes;
  ApplyLoadTimeSettings(*state, std::nullopt, notes);
  UpdateSigmaFactor(*state, 5);
  EXPECT_EQ(FactorLabel(state->Settings), "0.5");
  EXPECT_NEAR(state->ActiveSigma[1], 8 * 0.5 / 200, kTight);
}

// The best chi-square, 0.5, is below 1, so all of them are divided by it. Points 1, 2 and 3 become
// 2, 1.5 and 1, and Chi2Min reads 1. Point 1 lies 1 above the best with sigma 0.5 and gets weight
// exp(-2).
TEST(ChiSquareStatistics, RescalesABestChiSquareBelowOne) {
  auto state = MemState({{0.5, 1.5, 2, 1, 1, 1.0f}, {0.5, 1.5, 2, 1, 1, 0.75f}, {0.5, 1.5, 2, 1, 1, 0.5f},
                          {0.5, 1.5, 2, 1, 1, 1.0f}, {0.5, 1.5, 2, 1, 1, 1.0f}});
  ChiSquareStatistics(*state);
  EXPECT_EQ(state->Chi2Min, 1.0);
  EXPECT_EQ(state->Points[3].Chi2, 1.0f);
  EXPECT_EQ(state->Points[1].Chi2, 2.0f);
  EXPECT_EQ(state->Points[3].Chi2Weight, 1.0f);
  // The 2nd of 5 in chi-square order (Round(0.4 x 5)) lies 0.5 above the best.
  EXPECT_EQ(state->Chi2Sigma, 0.5);
  EXPECT_FLOAT_EQ(state->Points[1].Chi2Weight, static_cast<float>(std::exp(-2.0)));
}

// With equal chi-squares the 2nd in order lies 0 above the best, and sigma falls back to 1. Every
// weight is then 1, and a best value of 3 is left unscaled.
TEST(ChiSquareStatistics, EqualChiSquaresGiveSigmaOneAndFullWeights) {
  auto state = MemState({{0.5, 1.5, 2, 1, 1, 3.0f}, {0.4, 1.5, 2, 1, 1, 3.0f}, {0.3, 1.5, 2, 1, 1, 3.0f}});
  ChiSquareStatistics(*state);
  EXPECT_EQ(state->Chi2Sigma, 1.0);
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(state->Points[m].Chi2Weight, 1.0f);
  EXPECT_EQ(state->Chi2MinText, "3");
}

// A best chi-square of 0 makes ChiSquareStatistics throw VeltaError instead of going on.
TEST(ChiSquareStatistics, RefusesANonPositiveBestChiSquare) {
  auto state = MemState({{0.5, 1.5, 2, 1, 1, 0.0f}, {0.4, 1.5, 2, 1, 1, 3.0f}});
  EXPECT_THROW(ChiSquareStatistics(*state), VeltaError);
}

}  // namespace
}  // namespace velta
