/*
 * Tests korvel_facetspread_mex through the host support functions. Each triangle spreads a weight
 * over the positions of its three corners as a piecewise-linear density; the weight is its area
 * times the mean amplitude of its corners. Each element of the result row holds that density
 * integrated over one axis bin and divided by the step. Spread builds the 3 x Nt uint32 corner
 * table, whose entries are 1-based indices into P, and returns the spectrum. The value tests check
 * bin placement, corner order, both amplitude modes, degenerate and out-of-range triangles, and
 * conservation of weight; the parameterised cases check each refused argument and its exact
 * message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "mex_test_support.h"

namespace korvel::mex_host {
namespace {

// Tolerance for results that come from a few exact operations, such as the tent bins.
constexpr double kExact = 1e-15;
constexpr double kConservation = 1e-12;  // relative, over many triangles
constexpr double kBin = 1e-13;           // a bin of order 10 filled by one or two triangles
// NaN corner position, used to check that such a triangle adds nothing.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One call of facetspread with a 3 x Nt corner table.
std::vector<double> Spread(const std::vector<std::uint32_t>& corners, const std::vector<double>& areas,
                           const std::vector<double>& positions, const std::vector<double>& amps,
                           const ArrayPtr& axis) {
  // The column count is corners.size() / 3, so each consecutive triple of indices is one triangle.
  ArrayPtr T = MakeUint32(3, corners.size() / 3, corners);
  ArrayPtr S = MakeRow(areas);
  ArrayPtr P = MakeRow(positions);
  ArrayPtr A = MakeRow(amps);
  return SpectrumOf(korvel_facetspread_mex, {T.get(), S.get(), P.get(), A.get(), axis.get()});
}

// Corners 2, 4, 6 make a tent of height 0.5 peaking at 4: bin [2,3) gets 0.5 * 1 * 0.25 = 0.125,
// and bin [3,4) gets the remaining 0.375 of that half.
TEST(Facetspread, TentOverFourBinsWhateverTheCornerOrder) {
  // Corners at bin coordinates 2, 4, 6 with unit weight on a unit axis.
  const std::vector<double> expected{0, 0, 0.125, 0.375, 0.375, 0.125, 0, 0, 0, 0};
  // All six orders of the corner indices are tried; next_permutation must start from the sorted
  // {1, 2, 3} to visit every order.
  std::array<std::uint32_t, 3> order{1, 2, 3};
  do {
    std::vector<double> got = Spread({order[0], order[1], order[2]}, {1}, {2, 4, 6}, {1}, MakeAxis(0, 1, 10));
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], kExact) << "element " << k;
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(Facetspread, TriangleInsideOneBinAddsItsWeightOverTheStepThere) {
  // dx = 0.5; positions 11.6..11.9 lie in bin 3 (x from 11.5 to 12).
  std::vector<double> got = Spread({1, 2, 3}, {2}, {11.6, 11.9, 11.75}, {1.5}, MakeAxis(10, 0.5, 8));
  // Weight 2 * 1.5 = 3 over dx 0.5 gives 6; (11.6 - 10) / 0.5 = 3.2 and (11.9 - 10) / 0.5 = 3.8
  // both truncate to bin 3.
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], k == 3 ? 6.0 : 0.0, kBin) << k;
  // Two equal corners: only one flank, still the whole weight.
  got = Spread({1, 2, 3}, {2}, {11.6, 11.6, 11.9}, {1.5}, MakeAxis(10, 0.5, 8));
  EXPECT_NEAR(got[3], 6.0, kBin);
}

TEST(Facetspread, AmplitudesAreOneForAllOrTheMeanOfTheCorners) {
  // Two triangles sharing corners 2 and 3, each inside its own bin.
  const std::vector<std::uint32_t> T{1, 2, 3, 2, 3, 4};
  // A single amplitude applies to every corner: 2 * (area 1 + area 3) = 8, with both triangles in
  // bin 1.
  std::vector<double> one = Spread(T, {1, 3}, {1.2, 1.4, 1.6, 1.8}, {2}, MakeAxis(0, 1, 4));
  EXPECT_NEAR(one[1], 2 * (1 + 3), kBin);
  // One amplitude per position: each area times the mean of its own corners, 1 * 2 + 3 * 4 = 14.
  std::vector<double> per = Spread(T, {1, 3}, {1.2, 1.4, 1.6, 1.8}, {1, 2, 3, 7}, MakeAxis(0, 1, 4));
  EXPECT_NEAR(per[1], 1 * (1 + 2 + 3) / 3.0 + 3 * (2 + 3 + 7) / 3.0, kBin);
}

TEST(Facetspread, NanCornerOrThreeEqualPositionsAddNothing) {
  for (const std::vector<double>& P : {std::vector<double>{2, kNaN, 6}, std::vector<double>{3, 3, 3}}) {
    std::vector<double> got = Spread({1, 2, 3}, {1}, P, {1}, MakeAxis(0, 1, 10));
    // Compared exactly: neither case may write anything into any bin.
    EXPECT_EQ(Sum(got), 0.0);
  }
}

TEST(Facetspread, CornerJustLeftOfTheAxisCountsInTheFirstElement) {
  // u = -0.5 truncates to bin 0, so nothing of this triangle is lost.
  std::vector<double> got = Spread({1, 2, 3}, {1}, {-0.5, 1, 3}, {1}, MakeAxis(0, 1, 10));
  // The whole unit weight stays in the row, and the part from -0.5 to 0 lands in element 0.
  EXPECT_NEAR(Sum(got), 1.0, 1e-14);
  EXPECT_GT(got[0], 0.0);
}

TEST(Facetspread, RandomTrianglesInsideTheAxisConserveTheirWeight) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(3.0, 60.0), unit(0.1, 2.0);
  // Each triangle has its own three corners, indices 1..3*nt, so no corner is shared.
  const std::size_t nt = 2000, nv = 3 * nt;
  std::vector<std::uint32_t> T(3 * nt);
  std::vector<double> S(nt), P(nv), A(nv);
  for (std::size_t i = 0; i < nv; ++i) {
    T[i] = static_cast<std::uint32_t>(i + 1);
    P[i] = pos(rng);
    A[i] = unit(rng);
  }
  double total = 0;
  for (std::size_t k = 0; k < nt; ++k) {
    S[k] = unit(rng);
    // Expected total: area times the mean corner amplitude, summed over the triangles.
    total += S[k] * (A[3 * k] + A[3 * k + 1] + A[3 * k + 2]) / 3.0;
  }
  const double dx = 0.25;
  // 256 bins of 0.25 span 0 to 64, so every position in 3..60 lies inside and no weight may be
  // lost.
  std::vector<double> got = Spread(T, S, P, A, MakeAxis(0, dx, 256));
  // The row is a density per axis unit, so its sum times dx gives back the weight.
  EXPECT_NEAR(Sum(got) * dx, total, kConservation * total);
  // Every contribution is nonnegative, so no bin may go negative.
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](double v) { return v >= 0; }));
}

TEST(Facetspread, TrianglesReachingPastTheAxisStayInsideTheResult) {
  // The host fails the call if anything is written outside the 1 x Nx row;
  // huge and infinite positions must not overflow the bin index either.
  const double big = 1e300, inf = std::numeric_limits<double>::infinity();
  // The cases cover a straddling triangle, wholly left, wholly right, huge ends, infinite ends,
  // and one ending exactly at the right edge 10.
  const std::vector<std::vector<double>> cases{
      {-20, 5, 30}, {-20, -15, -12}, {15, 20, 40}, {-big, 4, big}, {-inf, 4, 6}, {2, 4, inf}, {9.5, 9.9, 10.0}};
  for (const std::vector<double>& P : cases) {
    std::vector<double> got = Spread({1, 2, 3}, {1}, P, {1}, MakeAxis(0, 1, 10));
    const double sum = Sum(got);
    // Each case may lose weight outside the axis but never gain any.
    EXPECT_LE(sum, 1.0 + 1e-12) << P[0] << " " << P[1] << " " << P[2];
  }
  EXPECT_EQ(Sum(Spread({1, 2, 3}, {1}, {-20, -15, -12}, {1}, MakeAxis(0, 1, 10))), 0.0);
  // An infinite corner makes the triangle add nothing, like a NaN corner.
  EXPECT_EQ(Sum(Spread({1, 2, 3}, {1}, {2, 4, inf}, {1}, MakeAxis(0, 1, 10))), 0.0);
  // Ten unit bins cover 0 to 10 only, so a triangle starting at the right edge adds nothing.
  EXPECT_EQ(Sum(Spread({1, 2, 3}, {1}, {10, 15, 20}, {1}, MakeAxis(0, 1, 10))), 0.0);
  // Partly outside: the inside part of the tent from 5 to 15 peaking at 10.
  std::vector<double> half = Spread({1, 2, 3}, {1}, {5, 10, 15}, {1}, MakeAxis(0, 1, 10));
  // The tent is symmetric about 10, and only its left half lies inside [0, 10).
  EXPECT_NEAR(Sum(half), 0.5, 1e-14);
}

// Valid defaults are one triangle with corners 2, 4, 6 on a ten-element unit axis; each case below
// changes one input.
ArrayPtr Corners() { return MakeUint32(3, 1, {1, 2, 3}); }
ArrayPtr Positions() { return MakeRow({2, 4, 6}); }
ArrayPtr Axis() { return MakeAxis(0, 1, 10); }

// Each case gives a name, nlhs, a maker of owned inputs, and the exact error text expected.
const ArgumentCase kArgumentCases[] = {
    {"FourInputs", 1, [] { return Args(Corners(), MakeScalar(1), Positions(), MakeScalar(1)); },
     "Wrong number of input arguments!"},
    {"NoOutput", 0, [] { return Args(Corners(), MakeScalar(1), Positions(), MakeScalar(1), Axis()); },
     "Wrong number of output arguments!"},
    {"TwoOutputs", 2, [] { return Args(Corners(), MakeScalar(1), Positions(), MakeScalar(1), Axis()); },
     "Wrong number of output arguments!"},
    {"TwoRowTriangulation", 1,
     [] { return Args(MakeUint32(2, 2, {1, 2, 2, 3}), MakeRow({1, 1}), Positions(), MakeScalar(1), Axis()); },
     "Triangulation array must have 3 rows!"},
    {"DoubleTriangulation", 1,
     [] { return Args(MakeDouble(3, 1, {1, 2, 3}), MakeScalar(1), Positions(), MakeScalar(1), Axis()); },
     "Triangulation array must be uint32!"},
    {"AreasDoNotMatchTriangles", 1,
     [] { return Args(Corners(), MakeRow({1, 1}), Positions(), MakeScalar(1), Axis()); },
     "Number of triangles and areas must match!"},
    {"TwoAmplitudesForThreeCorners", 1,
     [] { return Args(Corners(), MakeScalar(1), Positions(), MakeRow({1, 1}), Axis()); },
     "Number of line positions and amplitudes must match!"},
    {"CornerIndexZero", 1,
     [] { return Args(MakeUint32(3, 1, {1, 0, 3}), MakeScalar(1), Positions(), MakeScalar(1), Axis()); },
     "Triangulation array: corner index 0 of triangle 1 is outside 1..3 (the elements of P)!"},
    {"CornerIndexPastTheLastPosition", 1,
     [] {
       // The second triangle refers to corner 4, but P has only three elements; the message names
       // the 1-based triangle and the valid range.
       return Args(MakeUint32(3, 2, {1, 2, 3, 2, 3, 4}), MakeRow({1, 1}), Positions(), MakeScalar(1), Axis());
     },
     "Triangulation array: corner index 4 of triangle 2 is outside 1..3 (the elements of P)!"},
    {"OneElementAxis", 1, [] { return Args(Corners(), MakeScalar(1), Positions(), MakeScalar(1), MakeScalar(0)); },
     "Axis X must have at least 2 elements!"},
    {"ZeroStep", 1, [] { return Args(Corners(), MakeScalar(1), Positions(), MakeScalar(1), MakeRow({1, 1, 1})); },
     "Axis X must be ascending with a finite step X(2) - X(1) > 0!"},
    {"DescendingAxis", 1,
     [] { return Args(Corners(), MakeScalar(1), Positions(), MakeScalar(1), MakeAxis(9, -1, 10)); },
     "Axis X must be ascending with a finite step X(2) - X(1) > 0!"},
    {"SinglePositions", 1,
     [] { return Args(Corners(), MakeScalar(1), MakeSingleRow({2, 4, 6}), MakeScalar(1), Axis()); },
     "Line positions P must be a full double array!"},
};

class FacetspreadArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(FacetspreadArguments, AreRefusedWithTheirMessage) {
  // owned keeps the inputs alive while Views passes their raw pointers to the call.
  std::vector<ArrayPtr> owned = GetParam().inputs();
  EXPECT_EQ(ErrorOf(korvel_facetspread_mex, GetParam().nlhs, Views(owned)), GetParam().message);
}

// CaseName turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(Facetspread, FacetspreadArguments, testing::ValuesIn(kArgumentCases), CaseName);

}  // namespace
}  // namespace korvel::mex_host
