// Where the models put their lines: every model draws a fast isotropic
// nitroxide's three lines at the fractional points of their resonance
// fields on the spectrum's field axis (point 1 at CenterField - Sweep/2,
// point 1024 at CenterField + Sweep/2), and follows a frequency change of a
// tenth of a point by a tenth of a point.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engine/constants.h"
#include "engine/line_shape.h"
#include "engine/models.h"
#include "engine/resonance_fields.h"
#include "model_fixture.h"
#include "spectra/field_axis.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// Within this of the resonance field [G] (a twentieth of a point of a
// 100 G sweep).
constexpr double kPositionTolerance = 0.005;

TEST(FieldAxis, PointsRunFromOneEndOfTheSweepToTheOther) {
  EXPECT_DOUBLE_EQ(FieldOfPoint(3380.0, 100.0, 1.0), 3330.0);
  EXPECT_DOUBLE_EQ(FieldOfPoint(3380.0, 100.0, 1024.0), 3430.0);
  EXPECT_DOUBLE_EQ(FieldOfPoint(3380.0, 100.0, 512.5), 3380.0);
  EXPECT_NEAR(FieldOfPoint(3380.0, 100.0, 2.0) - FieldOfPoint(3380.0, 100.0, 1.0), 100.0 / 1023, 1e-12);
  for (const double p : {-3.25, 1.0, 17.5, 700.125, 1024.0, 1500.0})
    EXPECT_NEAR(PointOfField(3380.0, 100.0, FieldOfPoint(3380.0, 100.0, p)), p, 1e-9) << p;
}

TEST(FieldAxis, TheEnginesPositionsAreThoseOfTheAxis) {
  Tspcmf exp;
  exp.SpectrumCount = 1;
  exp.Spectra[1] = XBandSpectrum(150.0);
  const SpectrumConstants sc = MakeSpectrumConstants(exp, 1);
  EXPECT_DOUBLE_EQ(sc.delta, 150.0 / 1023);
  const PositionMap map(sc);
  for (const double B : {3309.0, 3351.37, 3384.0, 3459.0}) {
    EXPECT_NEAR(FieldPosition(B, sc), PointOfField(sc.Bc, sc.Sw, B), 1e-12) << B;
    EXPECT_NEAR(map(B), FieldPosition(B, sc), 1e-9) << B;
  }
  EXPECT_EQ(FieldToPoint(3309.0, sc), 1);
  EXPECT_EQ(FieldToPoint(3459.0, sc), 1024);
}

// A single line at a fractional point is the closed-form derivative at the
// true offsets, over exactly the points within N = round(10 w) of it.
TEST(DrawLine, ASingleLineAtAFractionalPointIsTheClosedFormDerivative) {
  const double cG = std::pow(std::log(2.0) / kPiSingle, 1.5);
  for (const double L : {1.0, 0.4, 0.0})
    for (const double P : {400.37, 511.5, 3.8, 1020.9}) {
      const double w = 6.3, q = 1.7;
      Spectrum1024 s{};
      DrawLine(s, P, q, w, L, cG);
      const int N = LineExtent(w);
      ASSERT_EQ(N, 63);
      for (int l = 1; l <= 1024; ++l) {
        const double x = (l - P) / w;
        const double lor = 1 + x * x;
        const double expect = std::fabs(l - P) <= N
                                  ? -q * x * (L / (lor * lor) + (1 - L) * cG * std::exp(-std::log(2.0) * x * x))
                                  : 0.0;
        ASSERT_NEAR(s[l], expect, 1e-13) << "L " << L << " P " << P << " point " << l;
      }
    }
  // At an integer point it is the stick of the line table.
  LineTable table;
  DerivativeShape(6.3, 0.4, cG, table);
  Spectrum1024 line{}, stick{};
  DrawLine(line, 300.0, 1.0, 6.3, 0.4, cG);
  DrawStick(stick, 300, 1.0, table);
  for (int l = 1; l <= 1024; ++l) ASSERT_NEAR(line[l], stick[l], 1e-14) << l;
}

// A fast isotropic nitroxide for each model: isotropic tensors (so that
// every orientation of the orientation-averaging models resonates alike),
// short correlation time, no exchange, no 13C.
struct ModelCase {
  const char* name;
  DomainType type;
  std::array<double, 12> values;  // slots 1..
  double g_free;  // the free-electron g value of the model's resonance condition
};

const ModelCase kCases[] = {
    // Lw tc W pa pg
    {"Iso", kIso, {1.0, 0.05, 0.8, 1.0, 1.0}, kGFree},
    // S tc W pa pg
    {"Mem", kMem, {0.0, 0.05, 0.8, 1.0, 1.0}, kGFree},
    // tc W Wex pa pg
    {"Lle", kLle, {0.05, 0.8, 0.0, 1.0, 1.0}, kGFree},
    // tc WBr cBr W Wex pa pg
    {"Lbe", kLbe, {0.05, 1.0, 0.0, 0.8, 0.0, 1.0, 1.0}, kGFree},
    // g1 g2 th fi th0 fi0 tc W pa pr
    {"Mes", kMes, {-1.0, 0.0, 0.3, 0.2, 0.5, 0.5, 0.05, 0.8, 1.0, 0.0}, kGElectron},
    // pt th0 fi0 Dr W pa pr
    {"Psd", kPsd, {0.0, 0.5, 0.5, 10.0, 0.8, 1.0, 0.0}, kGElectron},
    // g1 g2 th fi PoA PoB PoC tc W pa pg
    {"Oms", kOms, {0.0, 0.0, 0.2, 0.1, 1.0, 0.5, 0.3, 0.05, 0.8, 1.0, 1.0}, kGElectron},
    // X g2 th fi PoA PoB PoC tc W pa pg
    {"Obs", kObs, {0.7, 0.0, 0.2, 0.1, 1.0, 0.5, 0.3, 0.05, 0.8, 1.0, 1.0}, kGElectron},
    // Lw W pg S1 N1 a1 (pg and a1 set from the tensors below)
    {"Trp", kTrp, {1.0, 0.8, 0.0, 1.0, 1.0, 0.0}, kGFree},
};

constexpr double kG = 2.0058, kA = 15.2;  // isotropic g and A [G]

class ModelPositions : public ModelTest, public ::testing::WithParamInterface<ModelCase> {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    settings.gxx = settings.gyy = settings.gzz = kG;
    settings.Axx = settings.Ayy = settings.Azz = kA;
    settings.AbundanceC13 = 0.0;
    settings.AsymDist1 = 1.0;
    settings.AsymDist2 = 0.0;
    // The centre of the sweep well off the central line, so that an axis
    // of the wrong spacing would move every line.
    exp.Spectra[1].CenterField = 3404.0;
  }

  Domain MakeDomain() const {
    const ModelCase& c = GetParam();
    Domain d;
    d.type = c.type;
    for (int k = 0; k < 12; ++k) d.Values[k + 1] = c.values[static_cast<std::size_t>(k)];
    d.Values[0] = 1.0;
    if (c.type == kTrp) {
      d.Values[3] = kG / kGFree;  // trp's g relative to 2.0023
      d.Values[6] = kA;
    }
    return d;
  }

  // The resonance fields of the lines m = +1, 0, -1 [G].
  std::array<double, 3> Expected() const {
    const ModelCase& c = GetParam();
    const double B0 = Constants().B0;
    std::array<double, 3> B{};
    for (int i = 0; i < 3; ++i) {
      const int m = 1 - i;
      B[static_cast<std::size_t>(i)] =
          c.type == kTrp ? (B0 - m * kA) / (kG / kGFree) : c.g_free / kG * (B0 - m * kA);
    }
    return B;
  }

  // The centre of the line nearest point `near`: the zero of the
  // derivative, from the cubic through the four points around its sign
  // change (a few Newton steps from the linear estimate).
  static double LineCentre(const Spectrum1024& s, double near) {
    int best = 0;
    double best_d = 1e9;
    for (int l = 2; l < 1023; ++l)
      if ((s[l] > 0) != (s[l + 1] > 0) && s[l] != 0 && std::fabs(l + 0.5 - near) < best_d) {
        best = l;
        best_d = std::fabs(l + 0.5 - near);
      }
    if (best == 0) return -1;
    const double y[4] = {s[best - 1], s[best], s[best + 1], s[best + 2]};
    auto cubic = [&](double t) {  // Lagrange through t = -1, 0, 1, 2
      return -y[0] * t * (t - 1) * (t - 2) / 6 + y[1] * (t + 1) * (t - 1) * (t - 2) / 2 -
             y[2] * (t + 1) * t * (t - 2) / 2 + y[3] * (t + 1) * t * (t - 1) / 6;
    };
    double t = y[1] / (y[1] - y[2]);
    for (int it = 0; it < 20; ++it) {
      const double h = 1e-6, v = cubic(t), dv = (cubic(t + h) - cubic(t - h)) / (2 * h);
      t -= v / dv;
    }
    return best + t;
  }

  std::array<double, 3> MeasuredFields() {
    bool flagged = false;
    const Spectrum1024 s = DrawModel(MakeDomain(), flagged);
    EXPECT_FALSE(flagged);
    const SpectrumConstants sc = Constants();
    const std::array<double, 3> B = Expected();
    std::array<double, 3> out{};
    for (std::size_t i = 0; i < 3; ++i)
      out[i] = FieldOfPoint(sc.Bc, sc.Sw, LineCentre(s, FieldPosition(B[i], sc)));
    return out;
  }
};

TEST_P(ModelPositions, TheThreeLinesSitAtTheirResonanceFields) {
  for (const double sweep : {100.0, 150.0}) {
    exp.Spectra[1].Sweep = sweep;
    const std::array<double, 3> expected = Expected();
    const std::array<double, 3> measured = MeasuredFields();
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(measured[i], expected[i], kPositionTolerance) << "sweep " << sweep << " line " << i;
  }
}

TEST_P(ModelPositions, AFrequencyShiftOfATenthOfAPointMovesTheLinesByATenthOfAPoint) {
  const std::array<double, 3> before = MeasuredFields();
  const SpectrumConstants sc = Constants();
  // The central line's field grows with the frequency; a tenth of a point
  // at its field is this relative change.
  const double relative = 0.1 * sc.delta / Expected()[1];
  exp.Spectra[1].Frequency *= 1.0 + relative;
  const std::array<double, 3> after = MeasuredFields();
  const std::array<double, 3> expected = Expected();
  for (std::size_t i = 0; i < 3; ++i) {
    const double moved = (after[i] - before[i]) / sc.delta;
    // Every line moves in proportion to its own field: 0.1 point within
    // 1 % at X band, and each as its resonance condition says.
    EXPECT_NEAR(moved, 0.1, 0.01) << "line " << i;
    EXPECT_NEAR(after[i], expected[i], kPositionTolerance) << "line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AllModels, ModelPositions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ModelCase>& p) { return std::string(p.param.name); });

}  // namespace
