/*
 * Tests for the restricted-motion models Mes and Psd, from the tensor steps up to whole spectra.
 * Tensors are built by rotation, cone averaging, polarity correction and reduction to field
 * tensors, then turned into resonance fields along directions, an orientation-grid size and a
 * four-point stick histogram that is drawn as lines. The helpers fill a Domain's slots 1.. in
 * parameter order. The fixture's Draw runs DrawModel and fails the test on any arithmetic flag.
 * Histograms exposes the scratch histograms of the last draw, so each test reads them right after
 * its Draw.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>

#include "common/rounding.h"
#include "engine/models.h"
#include "engine/orientation_grid.h"
#include "engine/restricted_tensors.h"
#include "engine/stick_histogram.h"
#include "engine_fixture.h"
#include "model_fixture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// Tolerance for quantities of order 1, such as principal values, cone factors and folded angles.
constexpr double kTight = 1e-12;
// 1e-9 G on fields near 3400 G is a relative error of about 3e-13.
constexpr double kField = 1e-9;       // resonance fields of order 3400 G
// Couplings are rebuilt as g T g from the inverted field tensor, which costs a few more digits
// than kTight allows.
constexpr double kCoupling = 1e-10;  // couplings of order 30 G recovered as g T g

// Per the ordering tests, g1 = -1 gives the isotropic distribution, 0 the ordered one and -2 the
// one across the director, while -0.5 draws nothing. The defaults are therefore an isotropic,
// moving Mes domain.
struct MesParams {
  double g1 = -1, g2 = 0, th = 0, fi = 0, th0 = 0.5, fi0 = 1.0, tc = 1.0, W = 1.0, pa = 1.0, pr = 0.0;
};

// Copies the ten fields in declaration order into Values[1..10]; Values[0] is set to 1 as in every
// domain built here.
Domain MesDomain(const MesParams& p) {
  Domain d;
  d.type = kMes;
  const double v[] = {p.g1, p.g2, p.th, p.fi, p.th0, p.fi0, p.tc, p.W, p.pa, p.pr};
  for (int k = 0; k < 10; ++k) d.Values[k + 1] = v[k];
  d.Values[0] = 1.0;
  return d;
}

// pt selects the axis type: 0, 1 and 2 draw, while 3 and -1 draw nothing.
struct PsdParams {
  double pt = 2, th0 = 0.5, fi0 = 1.0, Dr = 0.5, W = 1.0, pa = 1.0, pr = 0.0;
};

Domain PsdDomain(const PsdParams& p) {
  Domain d;
  d.type = kPsd;
  const double v[] = {p.pt, p.th0, p.fi0, p.Dr, p.W, p.pa, p.pr};
  for (int k = 0; k < 7; ++k) d.Values[k + 1] = v[k];
  d.Values[0] = 1.0;
  return d;
}

// Counts over the whole histogram range kFirst..kLast, including the bins beyond the 1..1024 axis.
int NonZeroBins(const Histogram1024& h) {
  int n = 0;
  for (long p = Histogram1024::kFirst; p <= Histogram1024::kLast; ++p) n += h[p] != 0;
  return n;
}

class RestrictedModels : public ModelTest {
 protected:
  // Draws one domain and reports any arithmetic flag it raised.
  Spectrum1024 Draw(const Domain& d, bool* flagged = nullptr) {
    // The flag is checked even when the caller passes no pointer, so a flagged draw always fails
    // the test; the pointer only lets the caller see it as well.
    bool f = false;
    const Spectrum1024 out = DrawModel(d, f);
    if (flagged) *flagged = f;
    EXPECT_FALSE(f) << "arithmetic flag raised";
    return out;
  }

  // Refers to the scratch in the fixture's buffers, holding the histograms left by the most recent
  // Draw.
  const LineHistograms& Histograms() const { return buf->scratch.restricted.hist; }
};

// Compares all six independent components with a strict bound, so a tolerance of zero never
// matches.
bool SameTensor(const Sym3& a, const Sym3& b, double tol) {
  return std::fabs(a.xx - b.xx) < tol && std::fabs(a.yy - b.yy) < tol && std::fabs(a.zz - b.zz) < tol &&
         std::fabs(a.xy - b.xy) < tol && std::fabs(a.xz - b.xz) < tol && std::fabs(a.yz - b.yz) < tol;
}

}  // namespace

// A cone of zero half-angles gives factors P = U = Q = 1, which makes ConeAverage the identity for
// every rotation of both the g and A tensors.
TEST(RestrictedTensors, NoConeAndNoAzimuthLeaveTheRotatedTensorsUnchanged) {
  const ConeFactors none = MakeConeFactors(0.0, 0.0);
  EXPECT_EQ(none.P, 1.0);
  EXPECT_EQ(none.U, 1.0);
  EXPECT_EQ(none.Q, 1.0);
  const Principal3 g{2.0088, 2.0061, 2.0027}, A{6.2, 5.9, 33.5};
  for (double th : {0.0, 0.4, 1.2})
    for (double fi : {0.0, 0.7, 2.5})
      for (const Principal3& p : {g, A}) {
        const Sym3 t = RotatedTensor(p, th, fi);
        EXPECT_TRUE(SameTensor(ConeAverage(t, none), t, kTight)) << th << " " << fi;
      }
  // Unrotated, the tensor is its principal values.
  EXPECT_TRUE(SameTensor(RotatedTensor(A, 0, 0), Diagonal(6.2, 5.9, 33.5), kTight));
}

// Cone averaging moves anisotropy between components but keeps the trace, for every cone up to a
// half-angle of pi/2.
TEST(RestrictedTensors, ConeAverageKeepsTheTraceForAnyCone) {
  const Principal3 A{6.2, 5.9, 33.5};
  for (double th0 : {0.3, 0.9, 1.5707963})
    for (double fi0 : {0.2, 1.0, 3.1415})
      for (double th : {0.0, 0.6}) {
        const Sym3 t = RotatedTensor(A, th, 0.4);
        const Sym3 a = ConeAverage(t, MakeConeFactors(th0, fi0));
        EXPECT_NEAR(a.xx + a.yy + a.zz, t.xx + t.yy + t.zz, kTight);
      }
}

TEST(RestrictedTensors, FieldTensorsAreTheSquareOfGAndATransformedByItsInverse) {
  const ConeFactors cone = MakeConeFactors(0.6, 0.9);
  const Sym3 g = ConeAverage(RotatedTensor({2.0088, 2.0061, 2.0027}, 0.5, 0.8), cone);
  const Sym3 A = ConeAverage(RotatedTensor({6.2, 5.9, 33.5}, 0.5, 0.8), cone);
  // A nonzero off-diagonal xy element makes the checks below exercise the coupled xy block rather
  // than a diagonal shortcut.
  ASSERT_NE(g.xy, 0.0);
  Sym3 G2, T;
  ASSERT_TRUE(FieldTensors(g, A, G2, T));
  // G2 = g g and g T g = A, in the xy block and along z.
  EXPECT_NEAR(G2.xx, g.xx * g.xx + g.xy * g.xy, kTight);
  EXPECT_NEAR(G2.xy, g.xx * g.xy + g.xy * g.yy, kTight);
  EXPECT_NEAR(G2.yy, g.xy * g.xy + g.yy * g.yy, kTight);
  EXPECT_NEAR(G2.zz, g.zz * g.zz, kTight);
  const double Txx = T.xx, Txy = T.xy, Tyy = T.yy;
  // m = g T in the xy block; m g must give back A, and along z the block is a scalar, g.zz^2 T.zz.
  const double m11 = g.xx * Txx + g.xy * Txy, m12 = g.xx * Txy + g.xy * Tyy;
  const double m21 = g.xy * Txx + g.yy * Txy, m22 = g.xy * Txy + g.yy * Tyy;
  EXPECT_NEAR(m11 * g.xx + m12 * g.xy, A.xx, kCoupling);
  EXPECT_NEAR(m11 * g.xy + m12 * g.yy, A.xy, kCoupling);
  EXPECT_NEAR(m21 * g.xy + m22 * g.yy, A.yy, kCoupling);
  EXPECT_NEAR(T.zz * g.zz * g.zz, A.zz, kCoupling);
  // The xz and yz elements are exactly zero, so the field tensors keep the xy-plus-z block form.
  EXPECT_EQ(T.xz, 0.0);
  EXPECT_EQ(T.yz, 0.0);
}

// Checks that polarity 1 and proticity 0 return the settings exactly. Proticity pr moves only gxx
// towards 2.002323 by the fraction pr, so pr = 0.1 removes a tenth of gxx's shift. Polarity scales
// Azz, so 1.05 gives 1.05 Azz, and it lowers gxx.
TEST(RestrictedTensors, PolarityCorrectionIsNeutralAtUnitPolarityAndProticityShiftsOnlyGxx) {
  const ProjectSettings s = NitroxideSettings();
  const CorrectedTensors neutral = PolarityCorrected(s, 1.0, 0.0);
  EXPECT_EQ(neutral.g.x, s.gxx);
  EXPECT_EQ(neutral.g.y, s.gyy);
  EXPECT_EQ(neutral.g.z, s.gzz);
  EXPECT_EQ(neutral.A.z, s.Azz);
  const CorrectedTensors protic = PolarityCorrected(s, 1.0, 0.1);
  EXPECT_NEAR(protic.g.x, s.gxx - 0.1 * (s.gxx - 2.002323), kTight);
  EXPECT_EQ(protic.g.y, s.gyy);
  const CorrectedTensors polar = PolarityCorrected(s, 1.05, 0.0);
  EXPECT_NEAR(polar.A.z, 1.05 * s.Azz, kTight);
  EXPECT_LT(polar.g.x, s.gxx);  // higher polarity lowers g
}

// Half-angles pi/2 and pi give the strongest averaging, P = 1/3 and U = 1/2.
TEST(RestrictedTensors, PsdStrongestAveragingMakesBothTensorsIsotropic) {
  const ConeFactors cone = MakeConeFactors(1.5707963267948966, 3.141592653589793);
  EXPECT_NEAR(cone.P, 1.0 / 3.0, kTight);
  EXPECT_NEAR(cone.U, 0.5, kTight);
  const CorrectedTensors t = PolarityCorrected(NitroxideSettings(), 1.0, 0.0);
  for (int k = 0; k <= 2; ++k) {
    Sym3 G2, T;
    ASSERT_TRUE(PsdFieldTensors(t, k, cone, G2, T));
    // G2 becomes the mean of the squared g values, and T the mean of A/g^2 over the three axes;
    // these are independent of the axis type k.
    const double g2 = (t.g.x * t.g.x + t.g.y * t.g.y + t.g.z * t.g.z) / 3;
    const double tm = (t.A.x / (t.g.x * t.g.x) + t.A.y / (t.g.y * t.g.y) + t.A.z / (t.g.z * t.g.z)) / 3;
    EXPECT_TRUE(SameTensor(G2, Diagonal(g2, g2, g2), kTight)) << "k = " << k;
    EXPECT_TRUE(SameTensor(T, Diagonal(tm, tm, tm), kTight)) << "k = " << k;
  }
  Sym3 G2, T;
  // An axis type outside 0..2 is rejected and returns false.
  EXPECT_FALSE(PsdFieldTensors(t, 3, cone, G2, T));
}

TEST(RestrictedTensors, PsdAxisTypeTakesThePrincipalValuesInCyclicOrder) {
  // Without averaging the chosen axis ends up as the third (z) value.
  const CorrectedTensors t = PolarityCorrected(NitroxideSettings(), 1.0, 0.0);
  const ConeFactors none = MakeConeFactors(0, 0);
  // The value that ends up on z for k = 0, 1 and 2: g.z, g.x and g.y in turn.
  const double expected_z[3] = {t.g.z, t.g.x, t.g.y};
  for (int k = 0; k <= 2; ++k) {
    Sym3 G2, T;
    ASSERT_TRUE(PsdFieldTensors(t, k, none, G2, T));
    EXPECT_NEAR(G2.zz, expected_z[k] * expected_z[k], kTight) << "k = " << k;
  }
}

TEST(RestrictedTensors, TiltIsFoldedIntoZeroToHalfPi) {
  // The folding uses this constant rather than pi. For example, 2.0 folds to kPi - 2.0 = 1.1416,
  // and 3.5 reduces by one period to 0.358, which already lies in 0..kPi/2.
  constexpr double kPi = 3.1415927849;
  struct Case {
    double in, out;
  };
  const Case cases[] = {{0.0, 0.0},          {0.5, 0.5},          {1.5, 1.5},        {2.0, kPi - 2.0},
                        {-0.5, 0.5},         {3.5, 3.5 - kPi},    {kPi, 0.0},        {2 * kPi + 0.3, 0.3},
                        {-2 * kPi - 2.0, kPi - 2.0}};
  for (const Case& c : cases) EXPECT_NEAR(FoldTilt(c.in), c.out, kTight) << "tilt " << c.in;
  // Exact equality holds only because FoldTilt subtracts from the same constant.
  EXPECT_EQ(FoldTilt(2.0), kPi - 2.0);
}

// Along z the central field is 2.002323 B0 / gz, which is 3389.36 G for B0 = 3390 G. Each outer
// line sits 2.002323 Azz / gz = 33.49 G from it, and the x axis behaves the same way with Axx and
// gx.
TEST(ResonanceFields, AlongAPrincipalAxisTheSplittingIsTheCouplingOverG) {
  const double B0 = 3390.0;
  const Sym3 G2 = Diagonal(2.0088 * 2.0088, 2.0061 * 2.0061, 2.0027 * 2.0027);
  const Sym3 T = Diagonal(6.2 / (2.0088 * 2.0088), 5.9 / (2.0061 * 2.0061), 33.5 / (2.0027 * 2.0027));
  const FieldTriple z = ResonanceFields(0, 0, 1, G2, T, B0);
  EXPECT_NEAR(z.zero, 2.002323 * B0 / 2.0027, kField);
  EXPECT_NEAR(z.zero - z.plus, 2.002323 * 33.5 / 2.0027, kField);
  EXPECT_NEAR(z.minus - z.zero, 2.002323 * 33.5 / 2.0027, kField);
  const FieldTriple x = ResonanceFields(1, 0, 0, G2, T, B0);
  EXPECT_NEAR(x.zero - x.plus, 2.002323 * 6.2 / 2.0088, kField);
}

TEST(ResonanceFields, GeneralTensorsGiveTheFieldsOfTheirPrincipalFrame) {
  // A tensor rotated about z by a and a direction rotated with it give the
  // fields of the diagonal tensor at the unrotated direction.
  const double B0 = 3390.0, a = 0.7, c = std::cos(a), s = std::sin(a);
  // Rotation by a about z of a diagonal tensor: xx = c^2 x + s^2 y, yy = s^2 x + c^2 y, xy = c s
  // (x - y), with z untouched.
  auto rotate = [&](double x, double y, double z) {
    return Sym3{c * c * x + s * s * y, s * s * x + c * c * y, z, c * s * (x - y), 0, 0};
  };
  const double gx = 2.0088, gy = 2.0061, gz = 2.0027;
  const Sym3 G2 = rotate(gx * gx, gy * gy, gz * gz);
  const Sym3 T = rotate(6.2 / (gx * gx), 5.9 / (gy * gy), 33.5 / (gz * gz));
  const Sym3 G2d = Diagonal(gx * gx, gy * gy, gz * gz);
  const Sym3 Td = Diagonal(6.2 / (gx * gx), 5.9 / (gy * gy), 33.5 / (gz * gz));
  // 0.48^2 + 0.6^2 + 0.64^2 = 1, so no normalisation is needed.
  const double n[3] = {0.48, 0.6, 0.64};  // unit
  const FieldTriple d = ResonanceFields(n[0], n[1], n[2], G2d, Td, B0);
  // The same rotation applied to the direction cancels the rotation of both tensors, so the three
  // fields must agree with those of the diagonal case.
  const FieldTriple r = ResonanceFields(c * n[0] - s * n[1], s * n[0] + c * n[1], n[2], G2, T, B0);
  EXPECT_NEAR(r.plus, d.plus, kField);
  EXPECT_NEAR(r.zero, d.zero, kField);
  EXPECT_NEAR(r.minus, d.minus, kField);
}

// Above 1 ns the restricted widths move from the 1 ns fast-motion widths towards the 3 ns ones. At
// 4 ns the remaining gap to the 3 ns width is e^{-1} of the full gap, so the widths lie strictly
// between the two.
TEST_F(RestrictedModels, WidthsBlendTowardsTheThreeNanosecondWidthsBeyondOneNanosecond) {
  const SpectrumConstants sc = Constants();
  const CallConstants own = TensorConstants(PolarityCorrected(settings, 1.02, 0.05), MakeCallConstants(settings));
  const double W = 0.8;
  const LineWidths w1 = FastMotionWidths(1.0, W, 1.0, 1.0, own, sc);
  const LineWidths w3 = FastMotionWidths(3.0, W, 1.0, 1.0, own, sc);
  const LineWidths w4 = RestrictedWidths(4.0, W, own, sc);
  const double e = std::exp(-1.0);
  EXPECT_NEAR(w4.plus, w3.plus - (w3.plus - w1.plus) * e, kTight);
  EXPECT_NEAR(w4.zero, w3.zero - (w3.zero - w1.zero) * e, kTight);
  EXPECT_NEAR(w4.minus, w3.minus - (w3.minus - w1.minus) * e, kTight);
  EXPECT_GT(w4.minus, w1.minus);
  EXPECT_LT(w4.minus, w3.minus);
  // Up to 1 ns the fast-motion widths; no motion at all: the 3 ns widths.
  const LineWidths fast = FastMotionWidths(0.4, W, 1.0, 1.0, own, sc);
  EXPECT_NEAR(RestrictedWidths(0.4, W, own, sc).minus, fast.minus, kTight);
  // With no motion at all, the width is the intrinsic W converted from gauss to points by dividing
  // by delta.
  EXPECT_NEAR(RestrictedWidths(0.0, W, own, sc).zero, W / sc.delta, kTight);
  EXPECT_NEAR(RestrictedWidths(INFINITY, W, own, sc).minus, w3.minus, kTight);
}

TEST(RestrictedGrid, EqualFieldsGiveTheSmallestGrid) {
  const FieldTriple f{3380, 3390, 3400};
  // Equal fields for the three directions leave no spread, so the grid falls back to its minimum
  // of 12 polar by 3 azimuthal steps at a step of 0.6 G.
  const RestrictedGridSize s = SizeRestrictedGrid(f, f, f, 0.6);
  EXPECT_EQ(s.n_theta, 12);
  EXPECT_EQ(s.n_phi, 3);
  // Rows grow from 4 + round(8/12) azimuths at the pole to 4 n_phi at the equator.
  EXPECT_EQ(RowAzimuths(1, s), 5);
  EXPECT_EQ(RowAzimuths(12, s), 12);
  EXPECT_EQ(RowAzimuths(13, s), 12);
}

TEST(RestrictedGrid, SizeFollowsTheFieldSpreadOverTheStep) {
  const FieldTriple x{3350, 3380, 3410}, y{3351, 3381, 3413}, z{3320, 3382, 3444};
  // S(a, b) is the largest of the three per-line field differences. For z against x the
  // differences are 30, 2 and 34, so 34 G / 0.5 gives 68 polar steps. For y against x they are 1,
  // 1 and 3, so 3 / 0.5 gives 6.
  const RestrictedGridSize s = SizeRestrictedGrid(x, y, z, 0.5);
  EXPECT_EQ(s.n_theta, 68);  // S(z, x) = 34 G beats S(z, y) = 31 G
  EXPECT_EQ(s.n_phi, 6);     // S(y, x) = 3 G
}

TEST(RestrictedGrid, RowsNeverExceedOneHundredTwentyPoints) {
  const FieldTriple x{0, 0, 0}, y{0, 0, 500}, z{0, 0, 900};
  // S(y, x) = 500 G gives n_phi = 1000 at 0.5 G, and 4 n_phi would ask for 4000 azimuths per row.
  const RestrictedGridSize s = SizeRestrictedGrid(x, y, z, 0.5);
  EXPECT_EQ(s.n_phi, 1000);  // would ask for rows of 4000 azimuths
  int last = 0;
  for (int i = 1; i <= s.n_theta + 1; ++i) {
    const int n = RowAzimuths(i, s);
    EXPECT_GE(n, last);  // rows never shrink towards the equator
    // Each row holds one point more than its azimuths, which must fit kMaxRowPoints, and the
    // equator reaches the kMaxRowAzimuths cap.
    EXPECT_LE(n + 1, kMaxRowPoints);
    last = n;
  }
  EXPECT_EQ(last, kMaxRowAzimuths);
  // A vanishing step is bounded too.
  EXPECT_EQ(SizeRestrictedGrid(x, y, z, 0.0).n_theta, kMaxThetaSteps);
}

TEST(StickHistogram, AnOrientationIsSpreadOverItsFourPointsKeepingItsWeightAndPosition) {
  // Rounding is half to even: -2.5 gives -2, 0.5 gives 0 and 1024.5 gives 1024.
  for (double u : {-2.5, -1.5, -0.5, 0.5, 1.5, 2.5, 3.49999, 511.5, 1022.5, 1e7, -1e7})
    EXPECT_EQ(RoundPosition(u), common::RoundHalfEven(u)) << u;
  // Cubic interpolation weights reproduce 1, p, p^2 and p^3: the weight,
  // the position and the next two moments of the orientation are kept.
  for (const double u : {1.0, 1.25, 300.5, 300.7, 301.49, 1023.75, 1024.5}) {
    Histogram1024 h{};
    AddToHistogram(h, u, 2.0);
    double m[4] = {};
    int filled = 0;
    for (long p = Histogram1024::kFirst; p <= Histogram1024::kLast; ++p) {
      filled += h[p] != 0;
      for (int k = 0; k < 4; ++k) m[k] += h[p] * std::pow(static_cast<double>(p), k);
    }
    EXPECT_LE(filled, 4) << u;
    // Moment k of position u is 2 u^k, checked relatively at 1e-9 u^k, since u^3 reaches about
    // 1e9.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m[k], 2.0 * std::pow(u, k), 1e-9 * std::pow(u, k)) << u << " k " << k;
  }
  // On a point exactly: that point alone.
  Histogram1024 on{};
  AddToHistogram(on, 700.0, 3.0);
  EXPECT_EQ(on[700], 3.0);
  // Only orientations whose nearest point is 1..1024 count.
  Histogram1024 h{};
  // Each of these is dropped: 0.49 and 0.5 round to 0, 1024.51 rounds to 1025, and the huge,
  // infinite and NaN positions have no nearest point on the axis.
  for (const double u : {0.49, 0.5, 1024.51, 1e300, -static_cast<double>(INFINITY), std::nan("")})
    AddToHistogram(h, u, 1.0);
  for (long p = Histogram1024::kFirst; p <= Histogram1024::kLast; ++p) ASSERT_EQ(h[p], 0.0) << p;
}

TEST(StickHistogram, DrawsEachBinAsAStickNormalisedBySumAndWidthSquared) {
  Histogram1024 h{};
  h[300] = 3.0;
  h[400] = 1.0;
  LineKernel kernel;
  LineTable reference;
  Spectrum1024 drawn{}, expected{};
  // The bins are normalised by their total weight 4 and by w^2 = 16, so bin 300 gets 3/4/16 and
  // bin 400 gets 1/4/16. The reference table has L = 1 and cG = 0, a pure Lorentzian derivative.
  DrawHistogram(h, 4.0, kernel, drawn);
  DerivativeShape(4.0, 1.0, 0.0, reference);
  DrawStick(expected, 300, 0.75 / 16.0, reference);
  DrawStick(expected, 400, 0.25 / 16.0, reference);
  for (int l = 1; l <= 1024; ++l) EXPECT_NEAR(drawn[l], expected[l], 1e-15) << l;
  // Bins beyond the axis draw the wings that reach it.
  Histogram1024 edge{};
  // A bin just off the axis still draws the wing of its line that falls on points 1..1024.
  edge[-1] = 1.0;
  Spectrum1024 wing{}, wing_expected{};
  DrawHistogram(edge, 4.0, kernel, wing);
  DrawStick(wing_expected, -1, 1.0 / 16.0, reference);
  for (int l = 1; l <= 1024; ++l) EXPECT_NEAR(wing[l], wing_expected[l], 1e-15) << l;
  // Nothing to draw: an empty histogram, or a width without a table.
  Histogram1024 empty{};
  Spectrum1024 none{};
  DrawHistogram(empty, 4.0, kernel, none);
  // At a width of 0.01 there is no line table to draw from, so even the nonempty h adds nothing.
  DrawHistogram(h, 0.01, kernel, none);
  for (int l = 1; l <= 1024; ++l) ASSERT_EQ(none[l], 0.0);
}

// An orientation between two points is drawn where it lies: the spread
// over its four points draws its line interpolated at the true offset,
// within the interpolation bound 0.0234 max|h''''| / w^4 = 1.18 / w^4 per
// unit weight, for narrow and wide lines and offsets up to half a point.
TEST(StickHistogram, AnOrientationBetweenPointsIsDrawnAtItsOwnPosition) {
  LineKernel kernel;
  for (const double w : {3.0, 6.0, 12.0})
    for (const double f : {-0.5, -0.3, 0.1, 0.25, 0.45}) {
      Histogram1024 h{};
      // The position is offset by f from point 500, so the four interpolation weights straddle it
      // and the drawn sticks must reproduce the line at the true offset.
      AddToHistogram(h, 500.0 + f, 1.0);
      Spectrum1024 drawn{}, exact{};
      DrawHistogramRange(h, Histogram1024::kFirst, Histogram1024::kLast, 1.0, w, kernel, drawn);
      // L = 1 and cG = 0 give the pure Lorentzian derivative, as in the kernel used by
      // DrawHistogram.
      DrawLine(exact, 500.0 + f, 1.0, w, 1.0, 0.0);
      const int N = LineExtent(w);
      // 50.23 · 0.5625 / 24 = 1.177, so the bound is 1.177 / w^4: 0.0145 at w = 3 and 9.1e-4 at w
      // = 6.
      const double bound = 50.23 * 0.5625 / 24.0 / std::pow(w, 4);
      // Near the cut at N points the lines of the four points and the exact
      // line include different points; that is the line's truncation, not
      // its position.
      for (int l = 1; l <= 1024; ++l) {
        // Points within three of the cut at N are skipped because the four sticks and the exact
        // line end on different points there.
        if (std::abs(l - 500) >= N - 3) continue;
        ASSERT_NEAR(drawn[l], exact[l], bound) << "w " << w << " f " << f << " point " << l;
      }
    }
  // Against the line's peak-to-peak (0.6495): under 0.15 % from 6 points on.
  EXPECT_LT(50.23 * 0.5625 / 24.0 / std::pow(6.0, 4) / 0.6495, 0.0015);
}

TEST_F(RestrictedModels, PsdWithTheStrongestAveragingDrawsThreeSharpLines) {
  PsdParams p;
  p.th0 = 1.5707963267948966;
  p.fi0 = 3.141592653589793;
  const Spectrum1024 s = Draw(PsdDomain(p));
  const LineHistograms& h = Histograms();
  // Every orientation resonates alike: one position per line, spread over
  // the four points around it; the centroid is that position.
  double at[3] = {};
  for (int m = 0; m < 3; ++m) {
    // Identical resonance for every orientation puts each line at a single position, spread over
    // at most four bins.
    EXPECT_LE(NonZeroBins(h.line[m]), 4) << m;
    double sum = 0, moment = 0;
    for (long q = Histogram1024::kFirst; q <= Histogram1024::kLast; ++q) {
      sum += h.line[m][q];
      moment += q * h.line[m][q];
    }
    at[m] = moment / sum;
  }
  // Line m = +1 lies at the lower field and therefore at the lower point.
  EXPECT_LT(at[0], at[1]);
  // Equally spaced by the isotropic coupling.
  EXPECT_NEAR((at[1] - at[0]) - (at[2] - at[1]), 0.0, 1e-6);
  // The mean coupling (6.2 + 5.9 + 33.5) / 3 = 15.2 G, scaled by 2.002323 / 2.006 and divided by
  // delta, gives the spacing in points. The 1.5-point tolerance covers the difference between the
  // approximate g and the true isotropic g.
  const double aiso_points = 2.002323 * (6.2 + 5.9 + 33.5) / 3 / 2.006 / Constants().delta;
  EXPECT_NEAR(at[1] - at[0], aiso_points, 1.5);
  EXPECT_GT(DoubleIntegral(s), 0);
}

TEST_F(RestrictedModels, RigidMesPowderSpansTheParallelCouplingOnBothSides) {
  // No cone and no motion: a rigid powder whose outer lines lie at the z
  // fields of the tensors.
  MesParams p;
  p.th0 = 0;
  p.fi0 = 0;
  p.tc = 0;
  exp.Spectra[1].Sweep = 150;
  Draw(MesDomain(p));
  const LineHistograms& h = Histograms();
  int first = 0, last = 0;
  // Scanning downwards leaves first at the lowest nonzero bin of the low-field line; the loop
  // below leaves last at the highest bin of the high-field line.
  for (int q = 1024; q >= 1; --q)
    if (h.line[0][q] != 0) first = q;
  for (int q = 1; q <= 1024; ++q)
    if (h.line[2][q] != 0) last = q;
  const SpectrumConstants sc = Constants();
  const PositionMap map(sc);
  const FieldTriple z = ResonanceFields(0, 0, 1, Diagonal(2.0088 * 2.0088, 2.0061 * 2.0061, 2.0027 * 2.0027),
                                        Diagonal(6.2 / (2.0088 * 2.0088), 5.9 / (2.0061 * 2.0061),
                                                 33.5 / (2.0027 * 2.0027)),
                                        sc.B0);
  // The extreme orientations spread over the points around their position.
  EXPECT_NEAR(first, map(z.plus), 2.0);
  EXPECT_NEAR(last, map(z.minus), 2.0);
}

TEST_F(RestrictedModels, MesOrderingConcentratesWeightAlongTheDirector) {
  // Director along z (tilt 0) with the table's strongest ordering: most of
  // the low-field line sits near its z position; isotropic, it spreads.
  MesParams p;
  p.th0 = 0;
  p.fi0 = 0;
  p.tc = 0;
  exp.Spectra[1].Sweep = 150;
  // Measures the share of the low-field line's weight within 40 points above its lowest nonzero
  // bin, which is the z end of the powder.
  auto share_near_pole = [&](double g1) {
    p.g1 = g1;
    Draw(MesDomain(p));
    const Histogram1024& h = Histograms().line[0];
    int first = 0;
    for (int q = 1024; q >= 1; --q)
      if (h[q] != 0) first = q;
    double near = 0, total = 0;
    for (int q = 1; q <= 1024; ++q) {
      total += h[q];
      if (q < first + 40) near += h[q];
    }
    return near / total;
  };
  // g1 = 0 orders along the director, -1 is isotropic and -2 favours directions across it, so the
  // share near the z end falls in that order.
  const double ordered = share_near_pole(0.0), isotropic = share_near_pole(-1.0),
               across = share_near_pole(-2.0);
  EXPECT_GT(ordered, 0.5);
  EXPECT_LT(isotropic, 0.3);
  EXPECT_LT(across, isotropic);
}

TEST_F(RestrictedModels, MesTiltIsFoldedBeforeWeighting) {
  MesParams p;
  p.g1 = 0;
  p.g2 = 2.0;
  const Spectrum1024 a = Draw(MesDomain(p));
  // A tilt of 2.0 folds to kPi - 2.0, so both draws must agree bit for bit.
  p.g2 = 3.1415927849 - 2.0;
  const Spectrum1024 b = Draw(MesDomain(p));
  for (int l = 1; l <= 1024; ++l) ASSERT_EQ(a[l], b[l]) << l;
  // The sample angle adds to the tilt.
  exp.Spectra[1].Angle = 1.0;
  // The sample angle adds to the tilt before folding, so Angle 1.0 with g2 = 1.0 matches g2 = 2.0.
  p.g2 = 1.0;
  const Spectrum1024 c = Draw(MesDomain(p));
  for (int l = 1; l <= 1024; ++l) ASSERT_EQ(a[l], c[l]) << l;
}

// Carries both parameter sets; only the one picked by mes is drawn, and the other stays at its
// defaults.
struct ModelCase {
  std::string name;
  bool mes;
  MesParams mes_params;
  PsdParams psd_params;
};

class RestrictedModelCases : public RestrictedModels, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(RestrictedModelCases, DrawsAFiniteAbsorptionWithoutArithmeticFlags) {
  const ModelCase& c = GetParam();
  // Every case must draw finite values, a nonzero peak and a positive double integral, besides
  // raising no flag in Draw.
  const Spectrum1024 s = Draw(c.mes ? MesDomain(c.mes_params) : PsdDomain(c.psd_params));
  double peak = 0;
  for (int l = 1; l <= 1024; ++l) {
    ASSERT_TRUE(std::isfinite(s[l])) << l;
    peak = std::fmax(peak, std::fabs(s[l]));
  }
  EXPECT_GT(peak, 0.0);
  EXPECT_GT(DoubleIntegral(s), 0.0);
}

// Sets only the seven listed fields; W, pa and pr keep their MesParams defaults.
MesParams Mes(double g1, double g2, double th, double fi, double th0, double fi0, double tc) {
  MesParams p;
  p.g1 = g1, p.g2 = g2, p.th = th, p.fi = fi, p.th0 = th0, p.fi0 = fi0, p.tc = tc;
  return p;
}

// Sets only pt, th0, fi0 and Dr; W, pa and pr keep their PsdParams defaults.
PsdParams Psd(double pt, double th0, double fi0, double Dr) {
  PsdParams p;
  p.pt = pt, p.th0 = th0, p.fi0 = fi0, p.Dr = Dr;
  return p;
}

// The cases cover the Mes distributions, cones with and without motion, a rigid case and a slow
// rotated one, plus the three Psd axis types with and without diffusion and cone. The name
// function turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestrictedModelCases,
    ::testing::Values(ModelCase{"MesIsotropic", true, Mes(-1, 0, 0.3, 0.2, 0.6, 1.2, 1.5), {}},
                      ModelCase{"MesOrdered", true, Mes(0, 0.4, 0.3, 0.2, 0.6, 1.2, 1.5), {}},
                      ModelCase{"MesOrderedAcross", true, Mes(-2, 1.2, 0.8, 1.0, 0.9, 2.0, 3.0), {}},
                      ModelCase{"MesCone", true, Mes(0.5, 0.4, 0.3, 0.2, 0.6, 1.2, 0.5), {}},
                      ModelCase{"MesConeAtItsPole", true, Mes(1.5707963, 0.4, 0.3, 0.2, 0.6, 1.2, 0.5), {}},
                      ModelCase{"MesRigid", true, Mes(-1, 0, 0, 0, 0, 0, 0), {}},
                      ModelCase{"MesSlowRotated", true, Mes(0, 1.0, 1.5, 3.0, 1.5, 3.1, 5.0), {}},
                      ModelCase{"PsdAxisZ", false, {}, Psd(2, 0.5, 1.0, 0.5)},
                      ModelCase{"PsdAxisX", false, {}, Psd(0, 0.9, 2.0, 0.2)},
                      ModelCase{"PsdAxisY", false, {}, Psd(1, 0.3, 0.4, 2.0)},
                      ModelCase{"PsdNoDiffusion", false, {}, Psd(2, 0.5, 1.0, 0.0)},
                      ModelCase{"PsdNoCone", false, {}, Psd(2, 0.0, 0.0, 0.0)}),
    [](const ::testing::TestParamInfo<ModelCase>& i) { return i.param.name; });

TEST_F(RestrictedModels, UndefinedDistributionsAxisTypesAndFieldsOffTheAxisDrawNothing) {
  auto blank = [](const Spectrum1024& s) {
    for (int l = 1; l <= 1024; ++l)
      if (s[l] != 0) return false;
    return true;
  };
  // -0.5 is none of the distribution codes that draw, so the spectrum stays empty.
  MesParams m;
  m.g1 = -0.5;
  EXPECT_TRUE(blank(Draw(MesDomain(m))));
  PsdParams p;
  p.pt = 3;
  EXPECT_TRUE(blank(Draw(PsdDomain(p))));
  p.pt = -1;
  EXPECT_TRUE(blank(Draw(PsdDomain(p))));
  // Every resonance far beyond the sweep: empty histograms, nothing drawn.
  exp.Spectra[1].CenterField = 5000;
  EXPECT_TRUE(blank(Draw(MesDomain(MesParams{}))));
  EXPECT_TRUE(blank(Draw(PsdDomain(PsdParams{}))));
}

TEST_F(RestrictedModels, HugeFieldSpreadsStayWithinTheRowCapacity) {
  // An Azz of 3000 G makes the grid ask for rows far beyond the cap. Only finiteness and the
  // absence of a flag are checked.
  settings.Azz = 3000;  // asks for rows far beyond 120 points
  MesParams m;
  m.th = 0.7;
  m.fi = 0.9;
  const Spectrum1024 s = Draw(MesDomain(m));
  for (int l = 1; l <= 1024; ++l) ASSERT_TRUE(std::isfinite(s[l]));
}

TEST_F(RestrictedModels, MesAndPsdSimulateThroughTheEngineAndFitThemselves) {
  for (const Domain& d : {MesDomain(Mes(0, 0.4, 0.3, 0.2, 0.6, 1.2, 1.5)), PsdDomain(Psd(2, 0.5, 1.0, 0.5))}) {
    Tvrecica w;
    w.settings = settings;
    w.exp = exp;
    w.exp.Domains[1] = d;
    // The simulated spectrum becomes the experiment's data. 100 / NoiseWeight is the fitness the
    // failure rule returns, so the first simulation must not produce it.
    const float first = SimulateIntoExperiment(w, *buf);
    EXPECT_NE(first, 100.0f / static_cast<float>(w.exp.Spectra[1].NoiseWeight));
    ParamVec v{};
    CollectParamVector(w.exp, v);
    // Simulating again from the domain's own parameters must reproduce that data, so the fit comes
    // out below 1e-6.
    const float fit = SimulateExperiment(w, v, *buf);
    EXPECT_LT(fit, 1e-6) << TypeKeyword(d.type);
  }
}
