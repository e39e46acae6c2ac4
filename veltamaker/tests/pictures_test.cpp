/*
 * Tests for the condensation pictures. The zoom charts hold one bubble per point. BuildPictures
 * then adds labels, grey outlines and red markers for the condensed solutions, controlled by a
 * plot option and the after-correction switch. Further tests cover the label slots along the plot
 * edges, label offsets, slice greys, picture file names and thinning a long outline. The Pictures
 * fixture fills a mem state by hand: cluster labels per slice, two slice groups, two condensed
 * entries and two plot slots. It then computes the bubble scale and builds the zoom charts into
 * set_, which each test passes to BuildPictures. A last block checks the mes class and the axis
 * titles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/points.h"
#include "analysis_fixture.h"
#include "pictures/condensation_pictures.h"

namespace velta {
namespace {

using velta::testing::MemPoint;
using velta::testing::MemState;

// A mem analysis with two domain solutions: one of slice 1 of weight 0.423
// made of five points around S 0.3, tc 1.0, and one of slice 3 of weight
// 0.05 of three points around S 0.7, tc 2.2. Two plot slots are filled.
class Pictures : public ::testing::Test {
 protected:
  // Points 1 to 5 get cluster label 1 in slice 1 and points 6 to 8 get label 2 in slice 3,
  // matching the Label of the group set for each slice below.
  void SetUp() override {
    std::vector<MemPoint> points;
    for (int i = 0; i < 5; ++i) points.push_back({0.29 + 0.005 * i, 1.0 + 0.01 * i, 1.5, 1.0, 0.5});
    for (int i = 0; i < 3; ++i) points.push_back({0.7 + 0.005 * i, 2.2, 3.0, 1.1, 0.3});
    state_ = MemState(points);
    AnalysisState& s = *state_;
    for (int m = 1; m <= s.PointCount; ++m) {
      s.Points[m].Membership = 1;
      s.Points[m].Chi2Weight = 1;
      s.Points[m].BrightColour = BrightColour(s.Points[m], 1);
      s.Slices[m <= 5 ? 1 : 3].ClusterLabel[m] = m <= 5 ? 1 : 2;
    }
    // BubbleScale is filled before the charts are built; the red markers' radius is checked
    // against 1.5 × BubbleScale[2].
    ComputeBubbleScale(s);
    SliceGroup& heavy = s.Slices[1].Groups[1];
    heavy.Label = 1;
    heavy.Weight = 0.423;
    heavy.Mean[1] = 0.3;
    heavy.Mean[2] = 1.02;
    heavy.Mean[3] = 1.5;
    heavy.Mean[4] = 1.0;
    SliceGroup& light = s.Slices[3].Groups[1];
    light.Label = 2;
    light.Weight = 0.05;
    light.Mean[1] = 0.705;
    light.Mean[2] = 2.2;
    light.Mean[3] = 3.0;
    light.Mean[4] = 1.1;
    s.CondensedSolutions.Count = 2;
    s.CondensedSolutions.Entries[1] = {3, 1, 2};
    s.CondensedSolutions.Entries[2] = {1, 1, 1};
    // The two plot slots hold copies of the two groups; these are what the splitting option marks
    // in red.
    s.Plot.FilledSlots = 2;
    s.Plot.Slots[1] = heavy;
    s.Plot.Slots[2] = light;
    BuildZoomCharts(set_, s);
  }

  // Counts the bubbles of chart k drawn in kRed, the colour of the markers BuildPictures adds for
  // the plot options.
  int RedBubbles(int k) const {
    const auto& b = set_.Charts[k].Bubbles;
    return static_cast<int>(std::count_if(b.begin(), b.end(), [](const Bubble& x) { return x.Colour == kRed; }));
  }

  std::unique_ptr<AnalysisState> state_;
  PictureSet set_;
};

// The mem charts put S on x and tc, W, Pa on y. Each starts with one bubble per point, and chart
// k's radius is 0.0025 × 7 × AxisRange[k], the range of its y parameter. Point 8 has W 3.0, so
// chart 2 shows bubble 7 at y 3.0.
TEST_F(Pictures, ZoomChartsHoldOneBubbleOfThePointsColourPerPointAndChart) {
  ASSERT_EQ(set_.ChartCount, 3);
  for (int k = 1; k <= 3; ++k) {
    const ChartPicture& chart = set_.Charts[k];
    ASSERT_EQ(chart.PointBubbles, 8);
    EXPECT_EQ(chart.XTitle, "S (1)");
    EXPECT_DOUBLE_EQ(chart.Bubbles[0].X, 0.29);
    EXPECT_NEAR(chart.Bubbles[0].Radius, 0.0025 * state_->AxisRange[k] * 7, 1e-9);
  }
  EXPECT_EQ(set_.Charts[1].YTitle, "tc (ns)");
  EXPECT_EQ(set_.Charts[3].YTitle, "Pa (1)");
  EXPECT_DOUBLE_EQ(set_.Charts[2].Bubbles[7].Y, 3.0);
  EXPECT_EQ(set_.Charts[1].Bubbles[0].Colour, state_->Points[1].BrightColour);
}

// Weight 0.423 is shown as 42 and 0.05 as 5, each in its slice's grey. The x shifts 3 and 10 from
// the slot equal LabelOffset(1, 2) and LabelOffset(1, 1).
TEST_F(Pictures, LabelTheSliceOneSolution42InSize10AndTheSliceThreeOne5InSize8) {
  BuildPictures(set_, *state_, kPlotSplittings, false);
  const auto& labels = set_.Charts[1].Labels;
  ASSERT_EQ(labels.size(), 2u);
  // The heavier one is placed first.
  EXPECT_EQ(labels[0].Text, "42");
  EXPECT_EQ(labels[0].FontSize, 10);
  EXPECT_EQ(labels[0].Grey, 0x2B2B2Bu);  // 43, slice 1
  const LabelSlot& slot = set_.Charts[1].Slots[labels[0].Slot];
  EXPECT_EQ(labels[0].X, slot.X + 3);
  EXPECT_EQ(labels[0].Y, slot.Y - 2);
  EXPECT_EQ(labels[1].Text, "5");
  EXPECT_EQ(labels[1].FontSize, 8);
  EXPECT_EQ(labels[1].Grey, 0x808080u);  // 128, slice 3
  EXPECT_EQ(labels[1].X, set_.Charts[1].Slots[labels[1].Slot].X + 10);
}

// Every bubble after the first PointBubbles is an outline dot, grey in the colour of the slice its
// solution came from.
TEST_F(Pictures, OutlineEverySolutionInTheGreyOfItsSliceAroundItsMean) {
  BuildPictures(set_, *state_, kPlotNone, false);
  const ChartPicture& chart = set_.Charts[1];
  ASSERT_GT(chart.Outline.size(), 20u);
  int around_heavy = 0;
  for (std::size_t i = chart.PointBubbles; i < chart.Bubbles.size(); ++i) {
    const Bubble& b = chart.Bubbles[i];
    ASSERT_TRUE(b.Colour == SliceGrey(1) || b.Colour == SliceGrey(3));
    if (b.Colour == SliceGrey(1)) {
      ++around_heavy;
      // Within the members' kernels around S 0.3, tc 1.02 (kernel radius
      // about 0.034 in S and 0.2 ns in tc), and never on the mean itself.
      EXPECT_LT(std::abs(b.X - 0.3), 0.06);
      EXPECT_LT(std::abs(b.Y - 1.02), 0.35);
      EXPECT_GT(std::pow((b.X - 0.3) / 0.034, 2) + std::pow((b.Y - 1.02) / 0.2, 2), 0.3);
    }
  }
  EXPECT_GT(around_heavy, 20);
}

// The line starts at the slot's line point and must end on a pixel of this chart's Outline.
TEST_F(Pictures, EndTheLeaderLineOnTheOutlineOfItsSolution) {
  BuildPictures(set_, *state_, kPlotNone, false);
  const ChartPicture& chart = set_.Charts[2];
  const PictureLabel& label = chart.Labels[0];
  const LabelSlot& slot = chart.Slots[label.Slot];
  EXPECT_EQ(label.LineFromX, slot.LineX);
  EXPECT_EQ(label.LineFromY, slot.LineY);
  // Outline pixel (x, y) of the work image lies at (Left + x - 1, Top + y - 1).
  const bool on_outline = std::any_of(chart.Outline.begin(), chart.Outline.end(), [&](const OutlinePoint& p) {
    return kPlotRect.Left + p.X - 1 == label.LineToX && kPlotRect.Top + p.Y - 1 == label.LineToY;
  });
  EXPECT_TRUE(on_outline) << label.LineToX << "," << label.LineToY;
}

// With kPlotSplittings the last red marker sits at the light group's mean, S 0.705 and W 3.0 on
// chart 2.
TEST_F(Pictures, DrawRedMarkersOnlyWhenTheOptionAsksForThem) {
  BuildPictures(set_, *state_, kPlotNone, false);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(RedBubbles(k), 0);
  BuildPictures(set_, *state_, kPlotAverages, false);
  EXPECT_EQ(RedBubbles(1), 1);  // the slice-1 solution only
  BuildPictures(set_, *state_, kPlotSplittings, false);
  EXPECT_EQ(RedBubbles(2), 2);  // the filled plot slots
  const Bubble& red = set_.Charts[2].Bubbles.back();
  EXPECT_DOUBLE_EQ(red.X, 0.705);
  EXPECT_DOUBLE_EQ(red.Y, 3.0);
  EXPECT_NEAR(red.Radius, 1.5 * state_->BubbleScale[2], 1e-12);
}

// With the switch on only slice 1 is drawn. Its label comes from CorrectedWeight, 0.3 giving 30,
// not from Weight 0.423.
TEST_F(Pictures, AfterWeightCorrectionDrawOnlySliceOneWithTheCorrectedWeight) {
  state_->Slices[1].Groups[1].CorrectedWeight = 0.3;
  BuildPictures(set_, *state_, kPlotNone, true);
  ASSERT_EQ(set_.Charts[1].Labels.size(), 1u);
  EXPECT_EQ(set_.Charts[1].Labels[0].Text, "30");
  for (std::size_t i = set_.Charts[1].PointBubbles; i < set_.Charts[1].Bubbles.size(); ++i)
    EXPECT_EQ(set_.Charts[1].Bubbles[i].Colour, SliceGrey(1));
}

// Every slot ends up Used, and the labels that find none free, the last one among them, take slot
// 1.
TEST_F(Pictures, SendFurtherLabelsToSlotOneWhenEverySlotIsUsed) {
  // Forty solutions of one cluster each, more than the 28 slots.
  AnalysisState& s = *state_;
  s.CondensedSolutions.Count = 40;
  for (int e = 1; e <= 40; ++e) {
    s.CondensedSolutions.Entries[e] = {1, 1, 1};
  }
  BuildPictures(set_, s, kPlotNone, false);
  const ChartPicture& chart = set_.Charts[1];
  ASSERT_EQ(chart.Labels.size(), 40u);
  for (int s2 = 1; s2 <= chart.SlotCount; ++s2) EXPECT_TRUE(chart.Slots[s2].Used);
  EXPECT_EQ(chart.Labels.back().Slot, 1);
  EXPECT_EQ(chart.Labels[39].Slot, 1);
}

// Seven slots run along each edge: 1–7 top, 8–14 right, 15–21 bottom, 22–28 left. Each has a text
// point and a line point set a few pixels inward, e.g. (41, 9) and (51, 23).
TEST(LabelSlots, RunAlongTheFourEdgesOfThePlot) {
  common::OneBased<LabelSlot, kMaxLabelSlots> slots;
  const int n = MakeLabelSlots(kPlotRect, slots);
  // 41 + 28 i on the top and bottom edges, 9 + 22 i on the sides.
  EXPECT_EQ(n, 28);
  EXPECT_EQ(slots[1].X, 41);
  EXPECT_EQ(slots[1].Y, 9);
  EXPECT_EQ(slots[1].LineX, 51);
  EXPECT_EQ(slots[1].LineY, 23);
  EXPECT_EQ(slots[8].X, 209);  // right edge: one step back from where the top edge stopped
  EXPECT_EQ(slots[8].Y, 31);
  EXPECT_EQ(slots[8].LineX, 207);
  EXPECT_EQ(slots[15].Y, 185);  // bottom edge
  EXPECT_EQ(slots[15].LineY, 183);
  EXPECT_EQ(slots[22].X, 41);  // left edge
  EXPECT_EQ(slots[22].LineX, 63);
  // A large plot stops at 36 slots.
  EXPECT_EQ(MakeLabelSlots({0, 0, 2000, 2000}, slots), 36);
}

// The second argument is the text length in characters. With first argument 1, one to three
// characters shift by 10, 3 and 0, and a first argument of 4 turns 3 into 5.
TEST(LabelOffset, CentresOneToThreeCharactersAndLongerTextsStartAtTheSlot) {
  EXPECT_EQ(LabelOffset(1, 1), 10);
  EXPECT_EQ(LabelOffset(1, 2), 3);
  EXPECT_EQ(LabelOffset(1, 3), 0);
  EXPECT_EQ(LabelOffset(4, 2), 5);
  EXPECT_EQ(LabelOffset(2, 4), 0);
}

// The levels equal 256 × s / 6 rounded (43, 85, 128, 171, 213), repeated in each byte by ×
// 0x010101.
TEST(SliceGrey, DarkensFromTheWidestSliceToTheDensest) {
  const std::array<std::uint32_t, 5> levels{43, 85, 128, 171, 213};
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(SliceGrey(s), levels[s - 1] * 0x010101u) << s;
}

// The bitmap name adds _ and the chart number to the run-set name. The vector name puts the chart
// number in place of the part after the last underscore. A dot in a folder name is not taken as
// the extension.
TEST(PictureNames, FollowTheCaptionOfTheRunSet) {
  EXPECT_EQ(PictureBitmapName("/data/projRuns/Runs_12.pop", 2), "/data/projRuns/Runs_12_2.bmp");
  EXPECT_EQ(PictureVectorName("/data/projRuns/Runs_12.pop", 2), "/data/projRuns/Runs_2.svg");
  EXPECT_EQ(PictureBitmapName("/data/a.b/Runs_3.pop", 1), "/data/a.b/Runs_3_1.bmp");
}

// Kernels 0.01 wide around points 0.05 and 0.15 apart make separate rings. FindOutline is expected
// to return exactly kMaxOutlinePoints, sorted by x and reaching both ends of the plot.
TEST(Outline, ThinsAVeryLongOutlineEvenlyTo1000Points) {
  // 400 small separate kernels in one cluster: thousands of border pixels.
  std::vector<MemPoint> points;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) points.push_back({0.025 + 0.05 * i, 0.075 + 0.15 * j, 2, 1, 1});
  auto state = MemState(points);
  for (int m = 1; m <= state->PointCount; ++m) state->Slices[1].ClusterLabel[m] = 7;
  state->ActiveSigma[0] = state->ActiveSigma[1] = 0.01;
  auto work = std::make_unique<OutlineWork>();
  std::array<OutlinePoint, kMaxOutlinePoints> outline;
  ASSERT_EQ(FindOutline(*work, *state, 1, 7, 1, outline), kMaxOutlinePoints);
  EXPECT_LT(outline.front().X, 10);
  EXPECT_GT(outline.back().X, 190);
  EXPECT_TRUE(std::is_sorted(outline.begin(), outline.end(),
                             [](const OutlinePoint& a, const OutlinePoint& b) { return a.X < b.X; }));
}

}  // namespace
}  // namespace velta

namespace velta {
namespace {

// For the mes class only AxisRange is filled from its class table, which is enough for
// ComputeBubbleScale and BuildZoomCharts. Each chart holds the single point, at th0 = 0.7.
TEST(PicturesOfMes, HaveFiveChartsOverTh0WithTheirParameterTitles) {
  auto state = std::make_unique<AnalysisState>();
  state->Class = 3;
  state->PointCount = 1;
  ComponentPoint& p = state->Points[1];
  // th0, tc, W, Pa, fi0, Prot are parameters 5, 7, 8, 9, 6, 10 of mes.
  const double values[11] = {-1, 0, 0, 0, 0.7, 0.1, 1.5, 2, 1, 0.05, 1};
  for (int k = 1; k <= 11; ++k) p.Params[k] = values[k - 1];
  p.Membership = p.Chi2Weight = 1;
  const ClassTable& table = ClassTables(3);
  for (int k = 0; k <= table.DimCount; ++k) state->AxisRange[k] = table.AxisMax[k] - table.AxisMin[k];
  ComputeBubbleScale(*state);
  PictureSet set;
  BuildZoomCharts(set, *state);
  ASSERT_EQ(set.ChartCount, 5);
  const char* titles[6] = {"", "tc (ns)", "W (G)", "Pa (1)", "fi0 (rad)", "Prot (1)"};
  const double ys[6] = {0, 1.5, 2, 1, 0.1, 0.05};
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(set.Charts[k].XTitle, "th0 (rad)");
    EXPECT_EQ(set.Charts[k].YTitle, titles[k]);
    ASSERT_EQ(set.Charts[k].Bubbles.size(), 1u);
    EXPECT_DOUBLE_EQ(set.Charts[k].Bubbles[0].X, 0.7);
    EXPECT_DOUBLE_EQ(set.Charts[k].Bubbles[0].Y, ys[k]);
  }
  EXPECT_FLOAT_EQ(set.Charts[5].YMin, -0.2f);  // Prot runs from -0.2 to 0.2
}

// Every axis names its parameter with its unit; the exchange class's
// captions have none of their own.
TEST(AxisTitles, AddTheUnitWhereTheCaptionHasNone) {
  EXPECT_EQ(AxisTitle("W"), "W (G)");
  EXPECT_EQ(AxisTitle("Wex"), "Wex (G)");
  EXPECT_EQ(AxisTitle("Pa"), "Pa (1)");
  // A caption that already carries a unit in parentheses is returned unchanged.
  EXPECT_EQ(AxisTitle("tc (ns)"), "tc (ns)");
  EXPECT_EQ(AxisTitle("S (1)"), "S (1)");
}

}  // namespace
}  // namespace velta
