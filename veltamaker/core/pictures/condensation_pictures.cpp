/*
 * Turns the analysis state into drawable chart contents. BuildZoomCharts sets each chart's axes
 * and one bubble per point. BuildPictures runs afterwards and cuts the bubbles back to those. It
 * then rasterizes each drawn solution's member ellipses in the shared OutlineWork image to find
 * the outline, and adds the outline and marker bubbles. Last, it blocks label slots near outlines
 * and puts each weight label in the nearest free slot, with a leader line to its outline.
 * OutlineWork keeps each solution's outline between the drawing pass and the labelling pass of one
 * chart.
 */
#include "pictures/condensation_pictures.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "analysis/domain_solutions.h"
#include "common/rounding.h"
#include "runset/run_set_paths.h"

namespace velta {
namespace {

constexpr int kLast = kWorkImageSize - 1;  // 200

void ClearChart(ChartPicture& chart) {
  chart.Bubbles.clear();
  chart.PointBubbles = 0;
  chart.Labels.clear();
  chart.Outline.clear();
  chart.SlotCount = 0;
}

// Fills the ellipse inscribed in the box (x - rx, y - ry) .. (x + rx, y + ry)
// with its border, clipped to the work image. Half a pixel is added to the
// radii so that the box's edge pixels belong to the ellipse, as the border
// pen of a drawn ellipse puts them there.
void FillEllipse(std::array<std::uint16_t, kWorkImageSize * kWorkImageSize>& image, int x, int y, int rx, int ry,
                 std::uint16_t colour) {
  // Example: rx = ry = 2 fills x - 2 .. x + 2 on the centre row, and x - 1 .. x + 1 two rows away,
  // where the half width is 2.5 x 0.6 = 1.5.
  const double ax = rx + 0.5;
  const double ay = ry + 0.5;
  // Rows and columns are clipped to 0..200, so a centre off the image draws only its visible part.
  for (int py = std::max(0, y - ry); py <= std::min(kLast, y + ry); ++py) {
    const double t = (py - y) / ay;
    const double half = ax * std::sqrt(std::max(0.0, 1.0 - t * t));
    const int x0 = std::max(0, static_cast<int>(std::ceil(x - half)));
    const int x1 = std::min(kLast, static_cast<int>(std::floor(x + half)));
    std::uint16_t* row = image.data() + py * kWorkImageSize;
    for (int px = x0; px <= x1; ++px) row[px] = colour;
  }
}

void AddMarker(ChartPicture& chart, const SliceGroup& group, int k, const AnalysisState& state) {
  // Mean is indexed by dimension + 1, so Mean[1] is dimension 0 and Mean[k + 1] the chart's upward
  // dimension.
  chart.Bubbles.push_back({group.Mean[1], group.Mean[k + 1], 1.5 * state.BubbleScale[k], kRed});
}

}  // namespace

std::string AxisTitle(std::string_view label) {
  // The exchange class names its widths and polarity without units; the
  // pictures give every axis its unit, in the captions' own style.
  if (label == "W" || label == "Wex") return std::string(label) + " (G)";
  if (label == "Pa") return "Pa (1)";
  return std::string(label);
}

PictureSet::PictureSet() : Work(std::make_unique<OutlineWork>()) {}

std::uint32_t SliceGrey(int slice) {
  // Slices 1..5 give levels 43..213, each fitting one byte; slice 1 is 0x2B2B2B.
  const auto level = static_cast<std::uint32_t>(common::RoundToInt(slice / 6.0 * 256.0));
  return level | (level << 8) | (level << 16);
}

int LabelOffset(int slice, std::size_t length) {
  static constexpr std::array<int, 3> kSlice1{10, 3, 0};
  static constexpr std::array<int, 3> kOther{10, 5, 0};
  if (length < 1 || length > 3) return 0;  // a weight over 999 % or an empty text: flush left
  return slice == 1 ? kSlice1[length - 1] : kOther[length - 1];
}

std::string PictureBitmapName(const std::string& caption, int k) {
  return OutputBaseName(caption) + "_" + std::to_string(k) + ".bmp";
}

std::string PictureVectorName(const std::string& caption, int k) {
  const std::string base = OutputBaseName(caption);
  // A base shorter than three characters yields just the suffix.
  return base.substr(0, base.size() >= 3 ? base.size() - 3 : 0) + "_" + std::to_string(k) + ".svg";
}

void BuildZoomCharts(PictureSet& set, const AnalysisState& state) {
  set.Class = state.Class;
  // Class 0 gives no charts without reading the table.
  set.ChartCount = state.Class == 0 ? 0 : state.Table().ChartCount;
  // All kMaxCharts charts are cleared, so charts above the new ChartCount keep nothing from an
  // earlier call.
  for (int k = 1; k <= kMaxCharts; ++k) ClearChart(set.Charts[k]);
  if (set.ChartCount == 0) return;
  const ClassTable& table = state.Table();
  for (int k = 1; k <= set.ChartCount; ++k) {
    ChartPicture& chart = set.Charts[k];
    chart.XMin = table.AxisMin[0];
    chart.XMax = table.AxisMax[0];
    chart.YMin = table.AxisMin[k];
    chart.YMax = table.AxisMax[k];
    // AxisParams hold 1-based parameter numbers, hence the - 1 into ParamLabels.
    chart.XTitle = AxisTitle(table.ParamLabels[table.AxisParams[0] - 1]);
    chart.YTitle = AxisTitle(table.ParamLabels[table.AxisParams[k] - 1]);
    chart.Bubbles.reserve(static_cast<std::size_t>(state.PointCount));
    for (int m = 1; m <= state.PointCount; ++m) {
      const ComponentPoint& p = state.Points[m];
      chart.Bubbles.push_back({state.Coordinate(m, 0), state.Coordinate(m, k),
                               state.BubbleScale[k] * p.Membership * p.Chi2Weight, p.BrightColour});
    }
    // BuildPictures cuts Bubbles back to this count before appending.
    chart.PointBubbles = state.PointCount;
  }
}

int MakeLabelSlots(const PlotRect& rect, common::OneBased<LabelSlot, kMaxLabelSlots>& slots) {
  const int l = rect.Left + 1;
  const int t = rect.Top + 1;
  // A smaller rectangle would make a divisor below zero.
  assert(rect.Right - l >= 25 && rect.Bottom - t >= 20);
  // The spacing is at least 25 (down: 20) pixels and spreads the remainder evenly; for kPlotRect,
  // 199 / (199 / 25) = 28 across and 199 / (199 / 20) = 22 down.
  const int dx = (rect.Right - l) / ((rect.Right - l) / 25);
  const int dy = (rect.Bottom - t) / ((rect.Bottom - t) / 20);
  int n = 0;
  const auto add = [&](int x, int y, int line_x, int line_y) {
    // Slots beyond kMaxLabelSlots are not added.
    if (n < kMaxLabelSlots) slots[++n] = {x, y, line_x, line_y, false};
  };
  int x = l;
  // For kPlotRect each edge gets seven slots, 28 in all: top x = 41..209, right x = 209 at y =
  // 31..163, bottom y = 185, and left x = 41.
  for (; x + 15 <= rect.Right; x += dx) add(x, t, x + 10, t + 14);
  // xr is the first x past the top row, so the right column sits one step inside it.
  const int xr = x;
  int y = t + dy;
  for (; y + dy + 10 <= rect.Bottom; y += dy) add(xr - dx, y, xr - dx - 2, y + 7);
  const int yb = y;
  for (x = l; x + 15 <= rect.Right; x += dx) add(x, yb, x + 10, yb - 2);
  for (y = t + dy; y + dy + 10 <= rect.Bottom; y += dy) add(l, y, l + 22, y + 7);
  return n;
}

int FindOutline(OutlineWork& work, const AnalysisState& state, int slice, int label, int k,
                std::array<OutlinePoint, kMaxOutlinePoints>& outline) {
  const ClassTable& table = state.Table();
  auto& image = work.Image;
  // One image serves every solution and chart, so it is cleared on each call.
  image.fill(0);
  const Slice& sl = state.Slices[slice];
  const double min0 = table.AxisMin[0], max0 = table.AxisMax[0];
  const double mink = table.AxisMin[k], maxk = table.AxisMax[k];
  const double weight_sigma = state.ActiveSigma[state.DimCount()];
  // Labels are at most the point count (3000), so they fit the 16-bit image.
  const auto colour = static_cast<std::uint16_t>(label);
  for (int m = 1; m <= state.PointCount; ++m) {
    if (sl.ClusterLabel[m] != label) continue;
    const double f = SpreadFactor(state.Points[m].Weight / weight_sigma);
    // Radii are in pixels: 200 pixels span the axis range, and ActiveSigma is in units of that
    // range, scaled by the point's weight spread factor.
    const int rx = common::RoundToInt(f * 200 * state.ActiveSigma[0]);
    const int ry = common::RoundToInt(f * 200 * state.ActiveSigma[k]);
    const int x = common::RoundToInt((state.Coordinate(m, 0) - min0) / (max0 - min0) * 200);
    // y is flipped so that larger values are drawn higher.
    const int y = common::RoundToInt(200 - (state.Coordinate(m, k) - mink) / (maxk - mink) * 200);
    FillEllipse(image, x, y, rx, ry, colour);
  }
  int found = 0;
  const auto white = [&](int x, int y) { return image[y * kWorkImageSize + x] == 0; };
  for (int x = 0; x <= kLast; ++x) {
    for (int y = 0; y <= kLast; ++y) {
      if (white(x, y)) continue;
      // A filled pixel on the image edge or next to a white 4-neighbour is a border pixel; the
      // scan runs column by column.
      const bool border = x == 0 || y == 0 || x == kLast || y == kLast || white(x - 1, y) || white(x + 1, y) ||
                          white(x, y - 1) || white(x, y + 1);
      if (border) work.Found[found++] = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    }
  }
  // A very long outline keeps every n-th point around its whole length, not
  // only its left part.
  const int kept = std::min(found, kMaxOutlinePoints);
  for (int i = 0; i < kept; ++i)
    outline[i] =
        work.Found[static_cast<long>(i) * found / kept];
  return kept;
}

void BuildPictures(PictureSet& set, const AnalysisState& state, int plotting_option, bool after_wc) {
  // ChartCount and PointBubbles come from BuildZoomCharts, which must run first.
  if (set.ChartCount == 0) return;
  OutlineWork& work = *set.Work;
  const PlotRect& r = kPlotRect;
  const ClassTable& table = state.Table();
  const SolutionList& list = state.CondensedSolutions;
  const auto drawn = [&](int e) { return !after_wc || list.Entries[e].Slice == 1; };
  const auto weight = [&](int e) {
    const SliceGroup& g = GroupOf(state, list.Entries[e]);
    return after_wc ? g.CorrectedWeight : g.Weight;
  };
  // Labels are placed heaviest first.
  std::array<int, kMaxListEntries> order{};
  int drawn_count = 0;
  for (int e = 1; e <= list.Count; ++e)
    if (drawn(e)) order[drawn_count++] = e;
  // stable_sort keeps list order among equal weights.
  std::stable_sort(order.begin(), order.begin() + drawn_count, [&](int a, int b) { return weight(a) > weight(b); });

  for (int k = 1; k <= set.ChartCount; ++k) {
    ChartPicture& chart = set.Charts[k];
    // Dropping everything after the point bubbles lets a later call, e.g. with after_wc, redraw
    // without piling up outlines.
    chart.Bubbles.resize(static_cast<std::size_t>(chart.PointBubbles));
    chart.Labels.clear();
    chart.Outline.clear();
    const double min0 = table.AxisMin[0], mink = table.AxisMin[k];
    const double range0 = state.AxisRange[0], rangek = state.AxisRange[k];

    for (int e = 1; e <= list.Count; ++e) {
      // Undrawn entries keep a zero count, so the slot and leader loops skip them.
      work.OutlineCount[e] = 0;
      if (!drawn(e)) continue;
      const SolutionEntry& entry = list.Entries[e];
      const int count = FindOutline(work, state, entry.Slice, entry.Label, k, work.Outlines[e]);
      work.OutlineCount[e] = count;
      const std::uint32_t grey = SliceGrey(entry.Slice);
      for (int i = 0; i < count; ++i) {
        const OutlinePoint p = work.Outlines[e][i];
        // Outline pixels go back to chart coordinates, undoing the flip of FindOutline.
        chart.Bubbles.push_back({p.X / 200.0 * range0 + min0, (200 - p.Y) / 200.0 * rangek + mink,
                                 0.5 * state.BubbleScale[k], grey});
        chart.Outline.push_back(p);
      }
      if (plotting_option == kPlotAverages && entry.Slice == 1) AddMarker(chart, GroupOf(state, entry), k, state);
    }
    if (plotting_option == kPlotSplittings)
      for (int s = 1; s <= state.Plot.FilledSlots; ++s) AddMarker(chart, state.Plot.Slots[s], k, state);

    // Slots are rebuilt for each chart, all unused.
    chart.SlotCount = MakeLabelSlots(r, chart.Slots);
    if (drawn_count == 0) continue;

    // Slots that an outline runs through are not used for labels.
    for (int e = 1; e <= list.Count; ++e) {
      for (int i = 0; i < work.OutlineCount[e]; ++i) {
        const OutlinePoint p = work.Outlines[e][i];
        const double x = r.Left + p.X * (r.Right - r.Left) / 200.0;
        const double y = r.Top + p.Y * (r.Bottom - r.Top) / 200.0;
        for (int s = 1; s <= chart.SlotCount; ++s) {
          LabelSlot& slot = chart.Slots[s];
          // A slot is blocked when an outline pixel lies within sqrt(300), about 17 pixels, of its
          // point (X + 10, Y + 7).
          if (!slot.Used && (slot.X + 10 - x) * (slot.X + 10 - x) + (slot.Y + 7 - y) * (slot.Y + 7 - y) < 300)
            slot.Used = true;
        }
      }
    }

    const int l = r.Left + 1, t = r.Top + 1;
    for (int n = 0; n < drawn_count; ++n) {
      const int e = order[n];
      const SolutionEntry& entry = list.Entries[e];
      const SliceGroup& group = GroupOf(state, entry);
      const double mx = (group.Mean[1] - min0) / range0 * (r.Right - r.Left) + r.Left;
      const double my = r.Bottom - (group.Mean[k + 1] - mink) / rangek * (r.Bottom - r.Top);
      int chosen = 1;  // when every slot is taken, labels pile up on slot 1
      // Only unused slots within about 548 pixels (sqrt 300000) of the mean compete, and the
      // nearest wins.
      double best = 300000;
      for (int s = 1; s <= chart.SlotCount; ++s) {
        const LabelSlot& slot = chart.Slots[s];
        const double d = (slot.X - mx) * (slot.X - mx) + (slot.Y - my) * (slot.Y - my);
        if (!slot.Used && d < best) {
          best = d;
          chosen = s;
        }
      }
      LabelSlot& slot = chart.Slots[chosen];
      // Marking the slot used keeps later, lighter labels out of it.
      slot.Used = true;

      PictureLabel label;
      // Example: a weight of 0.237 becomes 24.
      label.Text = std::to_string(common::RoundToInt(100.0 * weight(e)));
      label.FontSize = entry.Slice == 1 ? 10 : 8;
      label.X = slot.X + LabelOffset(entry.Slice, label.Text.size());
      label.Y = slot.Y + (entry.Slice == 1 ? -2 : 0);
      label.Slot = chosen;
      label.Grey = SliceGrey(entry.Slice);
      // Leader lines start at the slot; a solution without outline points keeps a line of zero
      // length.
      label.LineFromX = label.LineToX = slot.LineX;
      label.LineFromY = label.LineToY = slot.LineY;
      double nearest = 1000000;
      for (int i = 0; i < work.OutlineCount[e]; ++i) {
        const OutlinePoint p = work.Outlines[e][i];
        // Outline pixels are mapped from the inner corner (l, t), shifted two pixels back. The one
        // nearest the slot's point (X + 10, Y + 5) becomes the line's end.
        const double x = l + (r.Right - r.Left) * (p.X - 2) / 200.0;
        const double y = t + (p.Y - 2) * (r.Bottom - r.Top) / 200.0;
        const double d = (slot.X + 10 - x) * (slot.X + 10 - x) + (slot.Y + 5 - y) * (slot.Y + 5 - y);
        if (d < nearest) {
          nearest = d;
          label.LineToX = common::RoundToInt(x);
          label.LineToY = common::RoundToInt(y);
        }
      }
      chart.Labels.push_back(std::move(label));
    }
  }
}

}  // namespace velta
