/*
 * Tests of the error analysis: confidence quantiles from the two tables, propagation of
 * conditional-weight errors to absolute weights through stick-breaking, and ErrorAnalysis on
 * synthetic spectra. For the last, MakeExperimentalSpectra fills ExpRaw and SwitchOn picks the
 * rows. ErrorAnalysis then writes Errors into the domains and fills the workspace's np,
 * correlation, second_pass and kept. On a singular matrix it returns false, falls back to errors
 * from the grid steps, and writes a diagnostic beside the project path that SetUp hands to the
 * buffers.
 */
#include "fitting/error_analysis.h"
#include "session/gauss_diagnostic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "common/text_file.h"
#include "fitting/local_optimization.h"
#include "fitting_fixture.h"
#include "temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::IsoFitExperiment;
using testing::MakeExperimentalSpectra;
using testing::SwitchOn;
using testing::TwoIsoExperiment;

// Errors of order 0.01 against their formula: equal up to rounding.
constexpr double kRounding = 1e-15;

// Table entries come back exactly, 3.84 for one parameter under method 1 and 1.07 under method 0;
// a count of 0 gives 0, and beyond the last tabulated count 31 the value keeps rising instead of
// stopping at the table's end.
TEST(ConfidenceQuantile, ReadsBothTablesAndContinuesThemSmoothly) {
  EXPECT_EQ(ConfidenceQuantile(1, 1), 3.84);
  EXPECT_EQ(ConfidenceQuantile(1, 31), 45.0);
  EXPECT_EQ(ConfidenceQuantile(0, 1), 1.07);
  EXPECT_EQ(ConfidenceQuantile(0, 2), 2.41);
  EXPECT_EQ(ConfidenceQuantile(7, 2), 2.41);  // any other method takes the 70 % table
  EXPECT_EQ(ConfidenceQuantile(1, 0), 0.0);
  EXPECT_NEAR(ConfidenceQuantile(1, 32), 46.19, 0.05);  // chi^2 95 % point for 32
  EXPECT_GT(ConfidenceQuantile(0, 32), ConfidenceQuantile(0, 31));
}

// Weight errors from chosen conditional-weight errors and correlations.
class WeightErrorTest : public ::testing::Test {
 protected:
  Tspcmf exp;
  WeightCorrelation rho{};
  // Each value in r becomes the conditional weight (row 6) of one iso domain and each value in s
  // its error; rho starts all zero, so correlations count only where a test sets them.
  void Domains(std::initializer_list<double> r, std::initializer_list<double> s) {
    exp.DomainCount = static_cast<int>(r.size());
    int k = 1;
    for (double v : r) {
      exp.Domains[k].type = kIso;
      exp.Domains[k++].Values[6] = v;
    }
    k = 1;
    for (double v : s) exp.Domains[k++].Errors[6] = v;
  }
  double E(int k) { return exp.Domains[k].Errors[6]; }
};

// The lone domain's weight error is expected to be 0 even though its conditional weight carried
// 0.05.
TEST_F(WeightErrorTest, OneDomainHasNoWeightError) {
  Domains({0.4}, {0.05});
  PropagateWeightErrors(exp, rho);
  EXPECT_EQ(E(1), 0.0);
}

// With two domains d1 = r1 and d2 = 1 - r1, so both absolute weights share r1's error 0.02.
TEST_F(WeightErrorTest, TwoDomainsBothTakeTheConditionalWeightError) {
  Domains({0.3, 0.0}, {0.02, 0.0});
  PropagateWeightErrors(exp, rho);
  EXPECT_DOUBLE_EQ(E(1), 0.02);
  EXPECT_DOUBLE_EQ(E(2), 0.02);
}

TEST_F(WeightErrorTest, ThreeDomainsPropagateThroughTheStickBreaking) {
  // d2 = r2 (1 - r1), d3 = (1 - r1)(1 - r2), with r1 = 0.5, r2 = 0.6.
  Domains({0.5, 0.6, 0.0}, {0.02, 0.03, 0.0});
  PropagateWeightErrors(exp, rho);
  const double d2 = 0.3, d3 = 0.2;
  // a2 is r2's relative error and b1, b2 those of 1 - r1 and 1 - r2: 0.02/0.5 = 0.04 and 0.03/0.4
  // = 0.075; each absolute error is its weight times the quadrature sum of its factors' relative
  // errors.
  const double a2 = 0.03 / 0.6, b1 = 0.02 / 0.5, b2 = 0.03 / 0.4;
  EXPECT_NEAR(E(1), 0.02, kRounding);
  EXPECT_NEAR(E(2), d2 * std::sqrt(a2 * a2 + b1 * b1), kRounding);
  EXPECT_NEAR(E(3), d3 * std::sqrt(b1 * b1 + b2 * b2), kRounding);

  // Correlated: each pair counts once, minus between a and b, plus between b's.
  Domains({0.5, 0.6, 0.0}, {0.02, 0.03, 0.0});
  rho(1, 2) = rho(2, 1) = 0.5;
  PropagateWeightErrors(exp, rho);
  EXPECT_NEAR(E(2), d2 * std::sqrt(a2 * a2 + b1 * b1 - 0.5 * a2 * b1), kRounding);
  EXPECT_NEAR(E(3), d3 * std::sqrt(b1 * b1 + b2 * b2 + 0.5 * b1 * b2), kRounding);
}

// The relative form above would divide by r2 = 0; the expected 0.5·0.03 is the derivative 1 - r1 =
// 0.5 times r2's error, and d3's error must stay finite.
TEST_F(WeightErrorTest, AConditionalWeightAtZeroGivesAFiniteError) {
  Domains({0.5, 0.0, 0.0}, {0.02, 0.03, 0.0});
  PropagateWeightErrors(exp, rho);
  EXPECT_NEAR(E(2), 0.5 * 0.03, kRounding);  // d2 = r2 (1 - r1): only the r2 term survives
  EXPECT_TRUE(std::isfinite(E(3)));
}

// Each test gets fresh buffers, a fresh workspace and a private temp folder; SetUp aims the
// buffers' diagnostics at a project file there, and TearDown removes the folder with whatever
// report was written.
class ErrorAnalysisTest : public ::testing::Test {
 protected:
  std::unique_ptr<SimBuffers> buf = MakeSimBuffers();
  std::unique_ptr<ErrorWorkspace> ws = MakeErrorWorkspace();
  fs::path dir = korvel::testing::PrivateTempDir("korvel_errors");
  void SetUp() override {
    fs::create_directories(dir);
    buf->diagnostics = DiagnosticBeside((dir / "project.mtp").string());
  }
  void TearDown() override {
    fs::remove_all(dir);
  }
};

// With nothing switched np is 0 and the call still succeeds; the stale 5.0 in row 2 is expected to
// be cleared like every other error.
TEST_F(ErrorAnalysisTest, WithNoSwitchedParameterAllErrorsAreZero) {
  Tvrecica work = TwoIsoExperiment();
  MakeExperimentalSpectra(work, *buf);
  work.exp.Domains[1].Errors[2] = 5.0;
  EXPECT_TRUE(ErrorAnalysis(work, *buf, *ws));
  EXPECT_EQ(ws->np, 0);
  for (int k = 1; k <= 2; ++k)
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(work.exp.Domains[k].Errors[p], 0.0);
}

// ref is simulated with the same vector beforehand; the analysis steps parameters internally yet
// must leave Fitness and Values as that simulation gives them, and fill a symmetric correlation
// matrix with 0 on the diagonal.
TEST_F(ErrorAnalysisTest, LeavesTheFitnessOfTheUnchangedParameters) {
  Tvrecica work = IsoFitExperiment();
  MakeExperimentalSpectra(work, *buf);
  SwitchOn(work, 1, {2, 3});
  ParamVec v{};
  CollectParamVector(work.exp, v);
  Tvrecica ref = work;
  const float f = SimulateExperiment(ref, v, *buf);
  ASSERT_TRUE(ErrorAnalysis(work, *buf, *ws));
  EXPECT_EQ(work.exp.Fitness, f);
  EXPECT_EQ(work.exp.Domains[1].Values[2], ref.exp.Domains[1].Values[2]);
  EXPECT_GT(work.exp.Domains[1].Errors[2], 0.0);
  EXPECT_GT(work.exp.Domains[1].Errors[3], 0.0);
  EXPECT_EQ(work.exp.Domains[1].Errors[1], 0.0);  // not switched
  EXPECT_EQ(ws->correlation(1, 1), 0.0);
  EXPECT_EQ(ws->correlation(1, 2), ws->correlation(2, 1));
  EXPECT_LT(std::fabs(ws->correlation(1, 2)), 1.0);
}

TEST_F(ErrorAnalysisTest, NinetyFivePercentErrorsAreAbout1Point89TimesTheSeventyPercentOnes) {
  Tvrecica work = IsoFitExperiment();
  MakeExperimentalSpectra(work, *buf);
  SwitchOn(work, 1, {2});
  Tvrecica other = work;
  work.settings.ErrorMethod = 0;
  other.settings.ErrorMethod = 1;
  ASSERT_TRUE(ErrorAnalysis(work, *buf, *ws));
  ASSERT_TRUE(ErrorAnalysis(other, *buf, *ws));
  // Same data and one switched row: the errors scale with the square root of the one-parameter
  // quantile, sqrt(3.84 / 1.07) ≈ 1.894.
  EXPECT_NEAR(other.exp.Domains[1].Errors[2] / work.exp.Domains[1].Errors[2], std::sqrt(3.84 / 1.07), 1e-12);
  EXPECT_NEAR(std::sqrt(3.84 / 1.07), 1.89, 0.005);
}

TEST_F(ErrorAnalysisTest, ASingularMatrixFallsBackToTheStepsAndWritesTheDiagnostic) {
  // pa and pg pinned by equal limits: stepping them changes nothing, so
  // both get the same constant derivative and the matrix is singular.
  // Depending on the noise weight the elimination meets an exact zero
  // pivot or one of rounding noise; both must fail.
  for (const double noise_weight : {1e-4, 1.234e-4, 7.7e-5, 3.3e-4}) {
    Tvrecica work = IsoFitExperiment();
    MakeExperimentalSpectra(work, *buf);
    work.exp.Spectra[1].NoiseWeight = noise_weight;
    work.settings.ErrorFlag1 = true;
    // Equal lower and upper limits pin pa and pg (table indices 3 and 4, Values rows 4 and 5), and
    // their step of 0.001 sets the fallback error.
    testing::SetLimits(work.settings, kIso, 3, 1.0, 1.0, 0.001);
    testing::SetLimits(work.settings, kIso, 4, 1.0, 1.0, 0.001);
    SwitchOn(work, 1, {4, 5});
    const std::string diagnostic = GaussJDiagnosticPath((dir / "project.mtp").string());
    // Removed first, so finding the file afterwards shows this run wrote it.
    fs::remove(diagnostic);
    EXPECT_FALSE(ErrorAnalysis(work, *buf, *ws)) << noise_weight;
    EXPECT_FALSE(ws->second_pass);
    // The fallback is the grid step times the root of the two-parameter 70 % quantile:
    // 0.001·sqrt(2.41) ≈ 0.00155.
    const double step_error = 0.001 * std::sqrt(ConfidenceQuantile(0, 2));
    EXPECT_NEAR(work.exp.Domains[1].Errors[4], step_error, kRounding);
    EXPECT_NEAR(work.exp.Domains[1].Errors[5], step_error, kRounding);
    ASSERT_TRUE(fs::exists(diagnostic)) << noise_weight;
    const auto lines = common::ReadTextLines(diagnostic);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Singular matrix detected during GaussJ in STDCalc calculation");
  }
}

TEST_F(ErrorAnalysisTest, AZeroGridStepMakesTheMatrixSingularWithoutNotANumber) {
  Tvrecica work = IsoFitExperiment();
  MakeExperimentalSpectra(work, *buf);
  // A zero grid step for W (table index 2, Values row 3) makes the matrix singular: W's error is
  // expected to fall back to 0 while tc's stays finite.
  testing::SetLimits(work.settings, kIso, 2, 0.05, 5.0, 0.0);  // W without a step
  SwitchOn(work, 1, {2, 3});
  EXPECT_FALSE(ErrorAnalysis(work, *buf, *ws));
  EXPECT_EQ(work.exp.Domains[1].Errors[3], 0.0);
  EXPECT_TRUE(std::isfinite(work.exp.Domains[1].Errors[2]));
}

TEST_F(ErrorAnalysisTest, TheSecondPassDropsParametersWiderThanHalfTheirRange) {
  // Lw of a narrow range [0.79, 0.81] cannot be determined to +-0.01.
  Tvrecica work = IsoFitExperiment();
  MakeExperimentalSpectra(work, *buf, 0.05);
  work.exp.Spectra[1].NoiseWeight = 0.05 * 0.05;
  testing::SetLimits(work.settings, kIso, 0, 0.79, 0.81, 0.001);
  SwitchOn(work, 1, {1, 2, 3});
  Tvrecica first = work;
  ASSERT_TRUE(ErrorAnalysis(first, *buf, *ws));
  ASSERT_GT(2 * first.exp.Domains[1].Errors[1], 0.02) << "the fixture no longer exercises the range test";
  // With ErrorFlag1 a second pass drops Lw, whose error exceeds half its 0.02 range; it loses
  // ErrorKept and its error, kept counts the two survivors, and its correlation entries are 0.
  work.settings.ErrorFlag1 = true;
  ASSERT_TRUE(ErrorAnalysis(work, *buf, *ws));
  EXPECT_TRUE(ws->second_pass);
  EXPECT_EQ(ws->kept, 2);
  const Domain& d = work.exp.Domains[1];
  EXPECT_FALSE(d.ErrorKept[1]);
  EXPECT_TRUE(d.ErrorKept[2]);
  EXPECT_TRUE(d.ErrorKept[3]);
  EXPECT_FALSE(d.ErrorKept[4]);  // not switched
  EXPECT_EQ(d.Errors[1], 0.0);
  EXPECT_GT(d.Errors[2], 0.0);
  // With Lw fixed the remaining errors come from the reduced matrix and
  // the two-parameter table entry, so they are no larger than before.
  EXPECT_LE(d.Errors[2], first.exp.Domains[1].Errors[2]);
  EXPECT_EQ(ws->correlation(1, 2), 0.0);
}

TEST_F(ErrorAnalysisTest, AFitOfTcAndWReturnsToTheTruthWithinTheReportedErrors) {
  Tvrecica truth = IsoFitExperiment(1.0, 1.0);
  MakeExperimentalSpectra(truth, *buf);
  Tvrecica work = truth;
  SwitchOn(work, 1, {2, 3});
  // Starting from tc = 1.2 and W = 0.8 against data simulated at 1 and 1, the fit must land within
  // the reported errors.
  work.exp.Domains[1].Values[2] = 1.2;
  work.exp.Domains[1].Values[3] = 0.8;
  LocalOptimization(work, *buf);
  ASSERT_TRUE(ErrorAnalysis(work, *buf, *ws));
  const Domain& d = work.exp.Domains[1];
  EXPECT_LE(std::fabs(d.Values[2] - 1.0), d.Errors[2]);
  EXPECT_LE(std::fabs(d.Values[3] - 1.0), d.Errors[3]);
  EXPECT_LT(d.Errors[2], 0.1);
}

TEST_F(ErrorAnalysisTest, AFitOfTwoDomainWeightsReturnsToTheTruthWithinTheReportedErrors) {
  Tvrecica truth = TwoIsoExperiment(0.3);
  MakeExperimentalSpectra(truth, *buf);
  Tvrecica work = TwoIsoExperiment(0.5);
  // Only domain 1's conditional weight is switched; the fit moves it from 0.5 toward 0.3, both
  // absolute weights get the same error, and they still sum to 1.
  SwitchOn(work, 1, {6});
  LocalOptimization(work, *buf);
  ASSERT_TRUE(ErrorAnalysis(work, *buf, *ws));
  const Domain& d1 = work.exp.Domains[1];
  const Domain& d2 = work.exp.Domains[2];
  EXPECT_GT(d1.Errors[6], 0.0);
  EXPECT_EQ(d1.Errors[6], d2.Errors[6]);
  EXPECT_LE(std::fabs(d1.Values[0] - 0.3), d1.Errors[6]);
  EXPECT_LE(std::fabs(d2.Values[0] - 0.7), d2.Errors[6]);
  EXPECT_DOUBLE_EQ(d1.Values[0] + d2.Values[0], 1.0);
}

}  // namespace
}  // namespace korvel
