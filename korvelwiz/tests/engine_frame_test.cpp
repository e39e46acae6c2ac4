/*
 * Tests of the simulation frame around one experiment. Each test builds an experiment from the
 * engine fixture and most fill ExpRaw with SimulateIntoExperiment. They then edit values or data
 * and call SimulateExperiment, usually through the fixture's Run, which first gathers the switched
 * parameters into the vector. The checks cover how absolute weights come from conditional ones,
 * writing the vector back within limits, and the amplitude and baseline fit. They also cover the
 * scoring window with its two fitness values, the fallback fitness when nothing is drawn, and the
 * message pump.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/simulate.h"
#include "engine_fixture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

class EngineFrame : public ::testing::Test {
 protected:
  std::unique_ptr<SimBuffers> buf = MakeSimBuffers();
  ParamVec vec{};

  // Collecting first means the vector carries whatever the test has just written into Values, so
  // edits made before Run are what gets simulated; the float returned is the fitness.
  float Run(Tvrecica& w) {
    CollectParamVector(w.exp, vec);
    return SimulateExperiment(w, vec, *buf);
  }
};

}  // namespace

// With a single domain the conditional weight in row 6 plays no part: row 0 is set to 0.25 and is
// expected to come back as exactly 1 after the run.
TEST_F(EngineFrame, OneDomainWeighsOneWhateverItsConditionalWeight) {
  Tvrecica w = OneIsoExperiment();
  w.exp.Domains[1].Values[6] = 0.3;
  w.exp.Domains[1].Values[0] = 0.25;
  SimulateIntoExperiment(w, *buf);
  Run(w);
  EXPECT_EQ(w.exp.Domains[1].Values[0], 1.0);
}

// Stick-breaking from r1 = 0.5 and r2 = 0.6 gives d1 = 0.5, d2 = 0.6 (1 - 0.5) = 0.3 and d3 = (1 -
// 0.5)(1 - 0.6) = 0.2.
TEST_F(EngineFrame, ThreeDomainsGetTheirAbsoluteWeightsFromConditionalOnes) {
  Tvrecica w = OneIsoExperiment();
  w.exp.DomainCount = 3;
  w.exp.Domains[2] = IsoDomain(0.8, 1.0, 1.0);
  w.exp.Domains[3] = IsoDomain(0.8, 2.0, 1.2);
  w.exp.Domains[1].Values[6] = 0.5;
  w.exp.Domains[2].Values[6] = 0.6;
  w.exp.Domains[3].Values[6] = 0.77;  // never read
  SimulateIntoExperiment(w, *buf);
  Run(w);
  EXPECT_DOUBLE_EQ(w.exp.Domains[1].Values[0], 0.5);
  EXPECT_NEAR(w.exp.Domains[2].Values[0], 0.3, 1e-15);
  EXPECT_NEAR(w.exp.Domains[3].Values[0], 0.2, 1e-15);
}

// The limit tables count from 0 while Values counts from 1, so LimitMax[kIso][2] bounds Values[3]
// (W) and LimitMin[kIso][1] bounds Values[2] (tc); the two switched rows take vector slots 1 and 2
// in that order.
TEST_F(EngineFrame, VectorIsWrittenBackAndClampedToTheLimits) {
  Tvrecica w = OneIsoExperiment();
  w.settings.LimitMax[kIso][2] = 1.5;  // W
  w.settings.LimitMin[kIso][1] = 0.2;  // tc
  w.exp.Domains[1].Switches[2] = true;
  w.exp.Domains[1].Switches[3] = true;
  SimulateIntoExperiment(w, *buf);
  ASSERT_EQ(ActiveParamCount(w.exp), 2);
  vec[1] = 0.05;  // tc below its lower limit
  vec[2] = 4.0;   // W above its upper limit
  // Called directly rather than through Run, so CollectParamVector does not overwrite the hand-set
  // out-of-range entries.
  SimulateExperiment(w, vec, *buf);
  EXPECT_EQ(w.exp.Domains[1].Values[2], 0.2);
  EXPECT_EQ(w.exp.Domains[1].Values[3], 1.5);
}

TEST_F(EngineFrame, AmplitudeAndBaselineFitRecoversScaleAndLine) {
  Tvrecica w = OneIsoExperiment();
  SimulateIntoExperiment(w, *buf);
  // ExpRaw now holds the normalised simulation f; make y = 2 f + a u + b v.
  const double a = 0.3, b = -0.2;
  // u rises from 0 at point 1 to 1 at point 1024 and v falls the other way; the run is expected to
  // remove both ramps and the factor 2, leaving corrected data equal to the simulation, a peak of
  // 2 and a fitness near 0.
  for (int l = 1; l <= 1024; ++l)
    buf->ExpRaw[1][l] = 2.0 * buf->ExpRaw[1][l] + a * (l - 1) / 1023.0 + b * (1024 - l) / 1023.0;
  Run(w);
  double max_sim = 0;
  for (int l = 1; l <= 1024; ++l) {
    EXPECT_NEAR(buf->ExpCorrected[1][l], buf->SimTotal[1][l], 1e-9) << "point " << l;
    max_sim = std::fmax(max_sim, std::fabs(buf->SimTotal[1][l]));
  }
  EXPECT_NEAR(max_sim, 2.0, 1e-9);
  EXPECT_NEAR(w.exp.Fitness, 0.0f, 1e-6);
}

// f differs from the sine by ±0.009 at every point; at tolerance 1e-4 the window is expected at
// 151 to 873, and spikes of 0.5 at points 60 and 900 widen it to exactly those points.
TEST_F(EngineFrame, MatchWithinTolerancePutsTheWindowAt151To873) {
  Spectrum1024 e{}, f{};
  for (int l = 1; l <= 1024; ++l) {
    e[l] = std::sin(l * 0.05);
    f[l] = e[l] + 0.009 * ((l % 2) ? 1 : -1);
  }
  const SpectrumScore s = ScoreSpectrum(e, f, 1e-4);
  EXPECT_EQ(s.L, 151);
  EXPECT_EQ(s.U, 873);
  f[60] += 0.5;
  f[900] += 0.5;
  const SpectrumScore t = ScoreSpectrum(e, f, 1e-4);
  EXPECT_EQ(t.L, 60);
  EXPECT_EQ(t.U, 900);
}

TEST_F(EngineFrame, RunsWeightTheSecondFitnessByTheirLength) {
  // Residual f - e = +0.1 over the whole window: one run of U - L + 1 points.
  Spectrum1024 e{}, f{};
  for (int l = 1; l <= 1024; ++l) f[l] = 0.1;
  const SpectrumScore s = ScoreSpectrum(e, f, 1.0);
  const int n = s.U - s.L + 1;
  // F0 is the summed squared residual over U - L, here n·0.01/(U - L); F1 weights each run of
  // same-sign residuals by its length, so one run of n points gives n·n·0.01/(U - L).
  EXPECT_NEAR(s.F0, n * 0.01 / (s.U - s.L), 1e-12);
  EXPECT_NEAR(s.F1, n * n * 0.01 / (s.U - s.L), 1e-9);
  // Alternating residuals: every run is one point long, so F1 == F0.
  for (int l = 1; l <= 1024; ++l) f[l] = (l % 2) ? 0.1 : -0.1;
  const SpectrumScore t = ScoreSpectrum(e, f, 1.0);
  EXPECT_NEAR(t.F1, t.F0, 1e-12);
}

// Type 2 is expected to return the type 1 value and to switch FitnessType to 1 for later runs;
// type 0 scores the same data differently.
TEST_F(EngineFrame, FitnessTypeTwoReturnsTheRunWeightedValueAndBecomesOne) {
  Tvrecica w = OneIsoExperiment();
  SimulateIntoExperiment(w, *buf);
  for (int l = 1; l <= 1024; ++l) buf->ExpRaw[1][l] += 0.05 * std::sin(l * 0.3);
  w.exp.FitnessType = 1;
  const float type1 = Run(w);
  w.exp.FitnessType = 2;
  const float got = Run(w);
  EXPECT_EQ(got, type1);
  EXPECT_EQ(w.exp.FitnessType, 1);
  w.exp.FitnessType = 0;
  EXPECT_NE(Run(w), type1);
}

// With two spectra the returned fitness is the plain mean of the two F0 values, each rescored here
// by ScoreSpectrum from the buffers' corrected data and total simulation with its own tolerance.
TEST_F(EngineFrame, TwoSpectrumSlotsGiveTheMeanFitness) {
  Tvrecica w = OneIsoExperiment();
  w.exp.SpectrumCount = 2;
  w.exp.Spectra[2] = XBandSpectrum(80.0);
  w.exp.Spectra[2].NoiseWeight = 4e-4;
  SimulateIntoExperiment(w, *buf);
  for (int l = 1; l <= 1024; ++l) {
    buf->ExpRaw[1][l] += 0.02 * std::sin(l * 0.3);
    buf->ExpRaw[2][l] += 0.04 * std::cos(l * 0.2);
  }
  const float both = Run(w);
  Spectrum1024 e1 = buf->ExpCorrected[1], f1 = buf->SimTotal[1];
  Spectrum1024 e2 = buf->ExpCorrected[2], f2 = buf->SimTotal[2];
  const double mean = (ScoreSpectrum(e1, f1, 1e-4).F0 + ScoreSpectrum(e2, f2, 4e-4).F0) / 2;
  EXPECT_EQ(both, static_cast<float>(mean));
}

TEST_F(EngineFrame, NoiselessSpectraGiveFitnessOne) {
  Tvrecica w = OneIsoExperiment();
  w.exp.Spectra[1].NoiseWeight = 0;
  SimulateIntoExperiment(w, *buf);
  // A noise weight of 0 is expected to give exactly 1.
  EXPECT_EQ(Run(w), 1.0f);
}

TEST_F(EngineFrame, DomainThatDrawsNothingFailsWithTheFallbackFitness) {
  Tvrecica w = OneIsoExperiment();
  SimulateIntoExperiment(w, *buf);
  w.exp.Domains[1].Values[3] = 0;  // W = 0 and tc = 0: no line is wide enough to draw
  w.exp.Domains[1].Values[2] = 0;
  w.exp.Spectra[1].NoiseWeight = 0.02;
  // When no line can be drawn the fitness is 100 over the noise weight, 100 / 0.02 = 5000, both
  // returned and stored in Fitness.
  EXPECT_EQ(Run(w), static_cast<float>(100.0 / 0.02));
  EXPECT_EQ(w.exp.Fitness, static_cast<float>(100.0 / 0.02));
  w.exp.Domains[1].type = 42;  // an unknown type draws nothing either
  w.exp.Domains[1].Values[3] = 0.8;
  EXPECT_EQ(Run(w), static_cast<float>(100.0 / 0.02));
}

TEST_F(EngineFrame, MessagePumpRunsOnBothPaths) {
  int pumped = 0;
  // The lambda holds pumped by reference, so it is cleared before pumped goes out of scope; three
  // calls are expected over the normal run and the run with an unknown type.
  buf->pump = [&] { ++pumped; };
  Tvrecica w = OneIsoExperiment();
  SimulateIntoExperiment(w, *buf);
  Run(w);
  w.exp.Domains[1].type = 42;
  Run(w);
  buf->pump = nullptr;
  EXPECT_EQ(pumped, 3);
}

// Parameters far beyond any physical value, or a value that is already no
// number (a quiet NaN spreads through the arithmetic without raising a
// flag), never give a fitness that is no number.
TEST_F(EngineFrame, ExtremeValuesGiveTheFallbackFitnessNeverNaN) {
  // Pairing a name with a function pointer lets SCOPED_TRACE report which single change, made on a
  // freshly simulated experiment, broke finiteness.
  const struct {
    const char* what;
    void (*apply)(Tvrecica&);
  } cases[] = {
      {"Lw", [](Tvrecica& w) { w.exp.Domains[1].Values[1] = 1e308; }},
      {"tc", [](Tvrecica& w) { w.exp.Domains[1].Values[2] = 1e308; }},
      {"W", [](Tvrecica& w) { w.exp.Domains[1].Values[3] = -1e308; }},
      {"pa", [](Tvrecica& w) { w.exp.Domains[1].Values[4] = 1e308; }},
      {"gxx", [](Tvrecica& w) { w.settings.gxx = 1e308; }},
      {"Azz", [](Tvrecica& w) { w.settings.Azz = -1e308; }},
      {"sweep", [](Tvrecica& w) { w.exp.Spectra[1].Sweep = 1e308; }},
      {"center field", [](Tvrecica& w) { w.exp.Spectra[1].CenterField = 1e308; }},
      {"frequency", [](Tvrecica& w) { w.exp.Spectra[1].Frequency = -1e308; }},
      {"NaN Lw", [](Tvrecica& w) { w.exp.Domains[1].Values[1] = std::nan(""); }},
      {"NaN center field", [](Tvrecica& w) { w.exp.Spectra[1].CenterField = std::nan(""); }},
      {"NaN gzz", [](Tvrecica& w) { w.settings.gzz = std::nan(""); }},
      // What a noise amplitude of 1e308 left in the loaded spectrum.
      {"NaN noise weight", [](Tvrecica& w) { w.exp.Spectra[1].NoiseWeight = std::nan(""); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tvrecica w = OneIsoExperiment();
    SimulateIntoExperiment(w, *buf);
    c.apply(w);
    const float f = Run(w);
    EXPECT_TRUE(std::isfinite(f)) << f;
    EXPECT_TRUE(std::isfinite(w.exp.Fitness));
  }
  Tvrecica w = OneIsoExperiment();
  SimulateIntoExperiment(w, *buf);
  w.exp.Domains[1].type = 42;
  // 100 / 1e-300 = 1e302 overflows float, so the fallback is expected to be the largest float
  // rather than infinity.
  w.exp.Spectra[1].NoiseWeight = 1e-300;  // 100 / 1e-300 is beyond single precision
  EXPECT_EQ(Run(w), std::numeric_limits<float>::max());
}
