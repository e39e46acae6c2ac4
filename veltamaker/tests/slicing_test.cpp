/*
 * Tests the analysis chain: ChiSquareStatistics, DensityFiltering and Slicing on in-memory points,
 * then the group steps MakeGroups, GroupStatistics and MergeGroups, then BuildDomainSolutions,
 * SolutionTable and ChooseAndSplit. States come from MemState, and some tests set densities,
 * groups or solutions by hand so that one step can be checked alone. Points, slices, groups,
 * coordinates and slots are indexed from 1 throughout, and 0 marks the end of a group list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "analysis/analysis_settings.h"
#include "analysis/chi_square.h"
#include "analysis/density.h"
#include "analysis/domain_solutions.h"
#include "analysis/plot_slots.h"
#include "analysis/slicing.h"
#include "analysis_fixture.h"
#include "velta_error.h"

namespace velta {
namespace {

using velta::testing::MemPoint;
using velta::testing::MemState;

constexpr double kTight = 1e-12;  // weights, means and deviations of order 1, up to rounding

// Nine points close together and one far away carrying 13 % of the weight.
std::unique_ptr<AnalysisState> ClusterAndOutlier() {
  // The outlier comes first, so it is point 1, and its fifth field, 0.13, is its weight. The nine
  // cluster points share the remaining 0.87 equally.
  std::vector<MemPoint> points{{0.8, 2.5, 3.5, 1.1, 0.13}};
  for (int m = 0; m < 9; ++m) points.push_back({0.3 + 0.001 * m, 1.0, 1.5, 1.0, 0.87 / 9});
  auto state = MemState(points);
  ChiSquareStatistics(*state);
  // A zero minimum density lets every point pass the minimum, and tests that need a floor set one
  // afterwards.
  state->Settings.MinDensity = 0;
  return state;
}

// With two equal points of weight 1 each, both densities come out exactly 1.
TEST(DensityFiltering, GivesTwoCoincidentPointsTheOthersWeight) {
  auto state = MemState({{0.5, 1.5, 2, 1, 1}, {0.5, 1.5, 2, 1, 1}});
  ChiSquareStatistics(*state);
  DensityFiltering(*state);
  EXPECT_EQ(state->Points[1].Density, 1.0f);
  EXPECT_EQ(state->Points[2].Density, 1.0f);
}

// The outlier sorts first in density order, so the kept points start at position 2. Its 13 %
// cannot be split, so the level drops from 90 to 87 and the label follows. The densest point keeps
// a membership of at least exp(-0.5), and KeptShareSum equals the weighted shares of positions 2
// to 10.
TEST(DensityFiltering, LeavesAnIsolatedPointBelowTheThresholdAndCorrectsTheLevel) {
  auto state = ClusterAndOutlier();
  DensityFiltering(*state);
  EXPECT_LT(state->Points[1].Density, 1e-3f);
  EXPECT_EQ(state->DensityOrder[1], 1);
  EXPECT_EQ(state->ThresholdPosition, 2);
  // 13 % of the weight lies below the threshold instead of 10 %.
  EXPECT_EQ(state->Settings.LevelPosition, 87);
  EXPECT_EQ(state->Settings.DensityLevel, 0.87);
  EXPECT_EQ(DensityLevelLabel(state->Settings), "87 %");
  EXPECT_LT(state->Points[1].Membership, 1e-6f);
  EXPECT_GE(state->Points[state->DensityOrder[10]].Membership, static_cast<float>(std::exp(-0.5)));
  double kept = 0;
  for (int i = 2; i <= 10; ++i) kept += state->Points[state->DensityOrder[i]].WeightedShare;
  EXPECT_NEAR(state->KeptShareSum, kept, 1e-9);
}

// At level 100 the threshold falls on the first point above MinDensity 5. The outlier is below
// that, so position 2 is chosen again.
TEST(DensityFiltering, AtFullLevelTakesTheFirstPointAboveTheMinimumDensity) {
  auto state = ClusterAndOutlier();
  SetDensityLevelPosition(*state, 100);
  state->Settings.MinDensity = 5;
  DensityFiltering(*state);
  EXPECT_EQ(state->ThresholdPosition, 2);
  EXPECT_GT(state->ThresholdDensity, 5);
}

TEST(DensityFiltering, RefusesZeroKernelWidths) {
  auto state = ClusterAndOutlier();
  // A zero width in any active sigma must raise VeltaError instead of dividing by zero.
  state->ActiveSigma[2] = 0;
  EXPECT_THROW(DensityFiltering(*state), VeltaError);
}

// Points on a diagonal, too far apart to cluster, with densities 1..n.
std::unique_ptr<AnalysisState> SpreadPoints(const std::vector<float>& densities, double threshold) {
  // The densities are set directly and DensityOrder is the identity, so density order equals point
  // index. The steps of 0.1, 0.3 and 0.4 per point keep the points apart.
  std::vector<MemPoint> points;
  for (std::size_t m = 0; m < densities.size(); ++m)
    points.push_back({0.1 * static_cast<double>(m), 0.3 * static_cast<double>(m), 0.4 * static_cast<double>(m), 1.0, 1.0});
  auto state = MemState(points);
  for (int m = 1; m <= state->PointCount; ++m) {
    state->Points[m].Density = densities[m - 1];
    state->Points[m].WeightedShare = 0.1f;
    state->DensityOrder[m] = m;
  }
  state->ThresholdDensity = threshold;
  state->MaxDensity = densities.back();
  state->KeptShareSum = 1;
  return state;
}

// The five thresholds are geometric from ThresholdDensity 2 up to Max 10, with ratio 5^(1/5) ≈
// 1.380: 2, 2.759, 3.807, 5.253 and 7.248. Each offset is the first position whose density reaches
// its threshold, for example 5.253 gives point 6.
TEST(Slicing, OffsetsFollowTheGeometricThresholds) {
  auto state = SpreadPoints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2);
  Slicing(*state);
  const int offsets[] = {2, 3, 4, 6, 8};
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(state->Slices[s].Offset, offsets[s - 1]) << s;
  EXPECT_EQ(ThresholdReportLine(*state), "Threshold densities: (2; 2.759; 3.807; 5.253; 7.248) (Max=10)");
  for (int s = 1; s <= 5; ++s) {
    EXPECT_EQ(state->Slices[s].GroupCount, 0);
    EXPECT_EQ(state->Slices[s].FirstLive, 0);
  }
}

// Here the ratio is 10^(1/5) ≈ 1.585, giving thresholds 1, 1.585, 2.512, 3.981 and 6.310. Only
// point 3, with density 10, reaches the last three, so slices 3 to 5 all start there.
TEST(Slicing, ThresholdsThatNoLaterPointReachesLeaveTheirSlicesEmpty) {
  auto state = SpreadPoints({1, 2, 10}, 1);
  Slicing(*state);
  const int offsets[] = {1, 2, 3, 3, 3};
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(state->Slices[s].Offset, offsets[s - 1]) << s;
}

// Six equal points 0.002 apart in the first coordinate form one group in slice 1. The group's
// Weight is its members' share divided by KeptShareSum.
TEST(Slicing, ClustersNearbyPointsIntoOneGroupWithItsWeightShare) {
  std::vector<MemPoint> points;
  for (int m = 0; m < 6; ++m) points.push_back({0.3 + 0.002 * m, 1.0, 1.5, 1.0, 1.0});
  auto state = MemState(points);
  ChiSquareStatistics(*state);
  DensityFiltering(*state);
  Slicing(*state);
  const Slice& slice = state->Slices[1];
  ASSERT_EQ(slice.GroupCount, 1);
  const SliceGroup& group = slice.Groups[slice.FirstLive];
  double share = 0;
  for (int i = group.First; i <= group.Last; ++i) share += state->Points[slice.Order[i]].WeightedShare;
  EXPECT_NEAR(group.Weight, share / state->KeptShareSum, kTight);
  EXPECT_GT(ClusterDistance(*state, 1, 2), 0.0);
  EXPECT_LT(ClusterDistance(*state, 1, 2), 1.0);
}

// A slice with two linked groups over points 1..4 (labels 1, 1, 2, 2).
std::unique_ptr<AnalysisState> TwoGroups(const std::array<double, 4>& mean_f, const std::array<double, 4>& dev_f,
                                         const std::array<double, 4>& mean_i, const std::array<double, 4>& dev_i) {
  // The point values do not matter here, because only the group statistics built below are used.
  auto state = MemState({{0.3, 1, 2, 1, 1}, {0.3, 1, 2, 1, 1}, {0.3, 1, 2, 1, 1}, {0.3, 1, 2, 1, 1}});
  Slice& slice = state->Slices[1];
  for (int m = 1; m <= 4; ++m) {
    slice.Order[m] = m;
    slice.ClusterLabel[m] = m <= 2 ? 1 : 2;
  }
  SliceGroup f, i;
  // The commas chain the assignments. Groups 1 and 2 are linked both ways, and Next or Prev of 0
  // ends the list.
  f.Label = 1, f.First = 1, f.Last = 2, f.Size = 2, f.Prev = 0, f.Next = 2, f.Weight = 0.6;
  i.Label = 2, i.First = 3, i.Last = 4, i.Size = 2, i.Prev = 1, i.Next = 0, i.Weight = 0.4;
  for (int k = 1; k <= 4; ++k) {
    f.Mean[k] = mean_f[k - 1], f.Deviation[k] = dev_f[k - 1];
    i.Mean[k] = mean_i[k - 1], i.Deviation[k] = dev_i[k - 1];
  }
  slice.Groups[1] = f;
  slice.Groups[2] = i;
  slice.GroupCount = 2;
  slice.FirstLive = 1;
  slice.LastLive = 2;
  return state;
}

// The merged mean is weighted, 0.3·0.6 + 0.35·0.4 = 0.32. The spread is the weighted root mean
// square of the two deviations, 0.05 when both are 0.05, and it takes their common sign. Group 2's
// points are relabelled 1, and group 1 becomes the last live group.
TEST(MergeGroups, JoinsTwoOverlappingGroupsIntoTheFirst) {
  auto state = TwoGroups({0.3, 1.0, 2.0, 1.0}, {0.05, -0.1, 0.1, 0.01}, {0.35, 1.05, 2.05, 1.0}, {0.05, -0.05, 0.1, 0.01});
  Slice& slice = state->Slices[1];
  MergeGroups(*state, slice);
  EXPECT_EQ(slice.GroupCount, 1);
  EXPECT_EQ(slice.LastLive, 1);
  EXPECT_EQ(slice.Groups[1].Next, 0);
  const SliceGroup& merged = slice.Groups[1];
  EXPECT_DOUBLE_EQ(merged.Weight, 1.0);
  EXPECT_EQ(merged.Size, 4);
  EXPECT_NEAR(merged.Mean[1], 0.32, kTight);
  EXPECT_NEAR(merged.Deviation[1], 0.05, kTight);
  // Both groups fall with S: the merged spread keeps the negative sign.
  EXPECT_NEAR(merged.Deviation[2], -std::sqrt(0.01 * 0.6 + 0.0025 * 0.4), kTight);
  EXPECT_EQ(slice.ClusterLabel[3], 1);
  EXPECT_EQ(slice.ClusterLabel[4], 1);
}

// The first means differ by 0.4 against spreads of 0.01, so both groups stay.
TEST(MergeGroups, KeepsGroupsApartWhenTheirMeansLieFarOutsideTheirSpreads) {
  auto state = TwoGroups({0.3, 1.0, 2.0, 1.0}, {0.01, 0.01, 0.01, 0.01}, {0.7, 2.0, 3.0, 1.1}, {0.01, 0.01, 0.01, 0.01});
  MergeGroups(*state, state->Slices[1]);
  EXPECT_EQ(state->Slices[1].GroupCount, 2);
}

// Group 1 holds 0.0045 + 0.0045 = 0.009 of a kept sum of 1, which is under 1 %, so it is unlinked.
// Group 2 then becomes both first and last live. The survivor's mean is weighted by shares:
// (0.3·0.5 + 0.4·0.491) / 0.991.
TEST(GroupStatistics, DropsAGroupUnderOnePercentOfTheKeptWeightAsTrash) {
  auto state = MemState({{0.3, 1, 2, 1, 1}, {0.3, 1, 2, 1, 1}, {0.3, 1.0, 2, 1, 1}, {0.4, 0.8, 2, 1, 1}});
  Slice& slice = state->Slices[1];
  const float shares[] = {0.0045f, 0.0045f, 0.5f, 0.491f};
  for (int m = 1; m <= 4; ++m) {
    state->Points[m].WeightedShare = shares[m - 1];
    slice.ClusterLabel[m] = m <= 2 ? 1 : 2;
  }
  state->KeptShareSum = 1;
  MakeGroups(*state, slice);
  ASSERT_EQ(slice.GroupCount, 2);
  GroupStatistics(*state, slice);
  EXPECT_EQ(slice.GroupCount, 1);
  EXPECT_EQ(slice.FirstLive, 2);
  EXPECT_EQ(slice.LastLive, 2);
  EXPECT_EQ(slice.Groups[2].Prev, 0);
  const SliceGroup& kept = slice.Groups[2];
  EXPECT_NEAR(kept.Weight, 0.991, 1e-6);
  EXPECT_NEAR(kept.Mean[1], (0.3 * 0.5 + 0.4 * 0.491) / 0.991, 1e-6);
  EXPECT_LT(kept.Deviation[2], 0);  // tc falls as S rises
  EXPECT_EQ(kept.Deviation[3], 0.0);  // W is the same for both
  EXPECT_EQ(slice.ClusterLabel[1], 1);  // trash members keep their labels
}

// Sets group g of slice s with the given first mean, weight and spread.
void PutGroup(AnalysisState& state, int s, int g, double s_mean, double weight, double dev = 0.001) {
  // The label 10·s + g encodes both indices, so 52 is group 2 of slice 5. The helper links group g
  // after g−1 and sets GroupCount to g, so the groups of a slice must be added in rising order.
  Slice& slice = state.Slices[s];
  SliceGroup& group = slice.Groups[g];
  group = SliceGroup{};
  group.Label = 10 * s + g;
  group.Weight = weight;
  group.Prev = g - 1;
  group.Next = 0;
  if (g > 1) slice.Groups[g - 1].Next = g;
  for (int k = 1; k <= 4; ++k) {
    group.Mean[k] = k == 1 ? s_mean : 1.0;
    group.Deviation[k] = dev;
  }
  slice.GroupCount = g;
  slice.FirstLive = 1;
  slice.LastLive = g;
}

// The slice-5 group at 0.20 has a match in every lower slice (0.204 to 0.201), so it is kept as
// group 1 of slice 1, label 11. The group at 0.60 exists only in slice 5 and goes to trash as
// label 52. The one at 0.90, seen only in slice 1, is still kept as label 12.
TEST(DomainSolutions, FollowAClusterDownAndTrashOneSeenOnlyInSliceFive) {
  auto state = MemState({{0.3, 1, 2, 1, 1}});
  PutGroup(*state, 5, 1, 0.20, 0.3);  // followed down to slice 1
  PutGroup(*state, 5, 2, 0.60, 0.1);  // seen only in slice 5
  for (int s = 4; s >= 1; --s) PutGroup(*state, s, 1, 0.20 + 0.001 * s, 0.4);
  PutGroup(*state, 1, 2, 0.90, 0.2);  // only in slice 1
  BuildDomainSolutions(*state);
  ASSERT_EQ(state->CondensedSolutions.Count, 2);
  EXPECT_EQ(state->CondensedSolutions.Entries[1].Slice, 1);
  EXPECT_EQ(state->CondensedSolutions.Entries[1].Group, 1);
  EXPECT_EQ(state->CondensedSolutions.Entries[1].Label, 11);
  EXPECT_EQ(state->CondensedSolutions.Entries[2].Label, 12);
  ASSERT_EQ(state->Trash.Count, 1);
  EXPECT_EQ(state->Trash.Entries[1].Slice, 5);
  EXPECT_EQ(state->Trash.Entries[1].Label, 52);
}

TEST(SolutionTable, PrintsTheColumnsOfTheClassInTheirWidths) {
  auto state = MemState({{0.3, 1, 2, 1, 1}});
  PutGroup(*state, 1, 1, 0.301, 0.714);
  SliceGroup& g = state->Slices[1].Groups[1];
  g.Mean[2] = 0.995, g.Mean[3] = 1.49, g.Mean[4] = 1.0;
  g.Deviation[1] = 0.00719, g.Deviation[2] = -0.0273, g.Deviation[3] = -0.0377, g.Deviation[4] = 0.00428;
  state->CondensedSolutions.Count = 1;
  state->CondensedSolutions.Entries[1] = {1, 1, 11};
  // The table is a title, a column header, one row per condensed solution and a "Trash:" heading.
  // Deviations print as absolute values, and passing true prints CorrectedWeight in place of
  // Weight.
  const auto lines = SolutionTable(*state, false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Solutions within domains:");
  EXPECT_EQ(lines[1], "Slice Weight Pavg:     S(1)   tc(ns)     W(G)    Pa(1) Deviations");
  // Spreads are printed as sizes; the group keeps the correlation signs.
  EXPECT_EQ(lines[2], "    1  0.714          0.301    0.995     1.49        1     0.00719   0.0273   0.0377  0.00428");
  EXPECT_EQ(lines[3], "Trash:");
  EXPECT_LT(g.Deviation[2], 0);
  g.CorrectedWeight = 0.5;
  EXPECT_EQ(SolutionTable(*state, true)[2].substr(0, 12), "    1    0.5");
}

TEST(SolutionTable, KeepsABlankBetweenNumbersThatFillTheirColumns) {
  auto state = MemState({{0.3, 1, 2, 1, 1}});
  PutGroup(*state, 1, 1, -0.000123, 0.000456);
  SliceGroup& g = state->Slices[1].Groups[1];
  g.Mean[2] = -1.39e-17, g.Mean[3] = -4.44e-16, g.Mean[4] = 1.0;
  g.Deviation[1] = 0.295, g.Deviation[2] = -1.39e-17, g.Deviation[3] = -4.44e-16, g.Deviation[4] = 0;
  state->CondensedSolutions.Count = 1;
  state->CondensedSolutions.Entries[1] = {1, 1, 11};
  // Values too small for the column switch to E notation, and a blank still separates neighbouring
  // columns.
  EXPECT_EQ(SolutionTable(*state, false)[2],
            "    1 0.000456       -0.000123 -1.39E-17 -4.44E-16        1       0.295 1.39E-17 4.44E-16        0");
}

TEST(GroupStatistics, GiveMembersWithEqualValuesNoSpread) {
  // Values whose weighted mean is not exact in binary.
  std::vector<MemPoint> points;
  // Coordinates 2 to 4 are equal for all seven points and the weights are not exact binary
  // fractions, so only an exact zero spread passes. The first coordinate varies by 0.06, which
  // gives a real spread above 0.005.
  for (int m = 0; m < 7; ++m) points.push_back({0.3 + 0.01 * m, 1.1, 2.3, 1.03, 0.1 + 0.07 * m});
  auto state = MemState(points);
  ChiSquareStatistics(*state);
  state->Settings.MinDensity = 0;
  DensityFiltering(*state);
  Slicing(*state);
  const Slice& slice = state->Slices[1];
  ASSERT_GE(slice.FirstLive, 1);
  const SliceGroup& g = slice.Groups[slice.FirstLive];
  EXPECT_GT(g.Deviation[1], 0.005);
  for (int k = 2; k <= 4; ++k) EXPECT_EQ(g.Deviation[k], 0) << k;
}

// Chosen solutions of slice 1 with the given weights and first deviations.
std::unique_ptr<AnalysisState> Chosen(const std::vector<std::pair<double, double>>& weight_dev) {
  // Pair g becomes group g of slice 1, with Mean[1] = 0.1·g, and condensed entry {1, g, g}.
  auto state = MemState({{0.3, 1, 2, 1, 1}});
  int g = 0;
  for (const auto& [weight, dev] : weight_dev) {
    ++g;
    PutGroup(*state, 1, g, 0.1 * g, weight, 0.001);
    state->Slices[1].Groups[g].Deviation[1] = dev;
    state->CondensedSolutions.Entries[g] = {1, g, g};
  }
  state->CondensedSolutions.Count = g;
  return state;
}

void ExpectEverySlotOnce(const PlotSolutions& plot) {
  std::multiset<int> used;
  // Across all chosen solutions, the five slots must each appear exactly once.
  for (int i = 1; i <= plot.ChosenCount; ++i)
    for (int x = 1; x <= plot.SplitCount[i]; ++x) used.insert(plot.SlotsOf[i][x]);
  EXPECT_EQ(used, (std::multiset<int>{1, 2, 3, 4, 5}));
}

TEST(PlotSlots, SplitOneChosenSolutionIntoFiveAlongItsDeviation) {
  // One solution takes all five slots, at mean + {0, 0.5, −0.5, 1, −1} × deviation. Each slot gets
  // 0.8 / 5 = 0.16 of the weight.
  auto state = Chosen({{0.8, 0.1}});
  ChooseAndSplit(*state);
  const PlotSolutions& plot = state->Plot;
  ASSERT_EQ(plot.ChosenCount, 1);
  EXPECT_EQ(plot.SplitCount[1], 5);
  const double offsets[] = {0, 0.5, -0.5, 1, -1};
  for (int x = 1; x <= 5; ++x) {
    const SliceGroup& slot = plot.Slots[plot.SlotsOf[1][x]];
    EXPECT_NEAR(slot.Mean[1], 0.1 + offsets[x - 1] * 0.1, kTight);
    EXPECT_NEAR(slot.Weight, 0.16, kTight);
  }
  ExpectEverySlotOnce(plot);
}

TEST(PlotSlots, SplitTwoOfEqualSpreadIntoThreeForTheHeavierAndTwoForTheLighter) {
  // Chosen solutions are ordered by weight, so entry 1 is the 0.6 one. Its three slots weigh 0.6 /
  // 3 = 0.2, and the lighter solution's two weigh 0.3 / 2 = 0.15; the lighter takes slot 2 and
  // then slot 3.
  auto state = Chosen({{0.3, 0.01}, {0.6, 0.01}});
  ChooseAndSplit(*state);
  const PlotSolutions& plot = state->Plot;
  ASSERT_EQ(plot.ChosenCount, 2);
  EXPECT_NEAR(GroupOf(*state, state->CondensedSolutions.Entries[plot.ChosenEntry[1]]).Weight, 0.6, kTight);
  EXPECT_EQ(plot.SplitCount[1], 3);
  EXPECT_EQ(plot.SplitCount[2], 2);
  EXPECT_EQ(plot.SlotsOf[2][2], 3);
  EXPECT_NEAR(plot.Slots[1].Weight, 0.2, kTight);
  EXPECT_NEAR(plot.Slots[2].Weight, 0.15, kTight);
  ExpectEverySlotOnce(plot);
}

TEST(PlotSlots, CapALightBroadSolutionToTheFreeSlots) {
  // n = 1, 1 and 10: the lightest would ask for 3 extra slots with 2 free.
  auto state = Chosen({{0.5, 0.001}, {0.3, 0.001}, {0.2, 9.5 * 0.02 * 1.7}});
  // The two narrow solutions keep one slot each, and the broad one is cut from its request down to
  // the remaining three.
  ChooseAndSplit(*state);
  const PlotSolutions& plot = state->Plot;
  ASSERT_EQ(plot.ChosenCount, 3);
  EXPECT_EQ(plot.SplitCount[3], 3);
  EXPECT_EQ(plot.SplitCount[2], 1);
  EXPECT_EQ(plot.SplitCount[1], 1);
  EXPECT_EQ(plot.FilledSlots, 5);
  ExpectEverySlotOnce(plot);
}

TEST(PlotSlots, StayEmptyWithoutASolutionInSliceOne) {
  auto state = Chosen({{0.5, 0.001}});
  // The only solution lies in slice 2, and only slice-1 solutions are chosen, so no slot is
  // filled.
  state->CondensedSolutions.Entries[1].Slice = 2;
  state->Slices[2] = state->Slices[1];
  ChooseAndSplit(*state);
  EXPECT_EQ(state->Plot.ChosenCount, 0);
  EXPECT_EQ(state->Plot.FilledSlots, 0);
}

}  // namespace
}  // namespace velta
