#pragma once
// The contents of the condensation pictures, without any drawing: for each
// chart k = 1..ChartCount (dimension 0 across, dimension k up) the bubbles
// of the points, the grey outlines of the domain solutions, the red
// markers, and the weight labels in their slots at the frame of the plot
// with leader lines to the outlines. A front end paints a ChartPicture the
// same way on the screen, into a bitmap and into a vector file.
//
// Pixel coordinates are those of a 250 x 250 picture whose plotting
// rectangle is kPlotRect; chart coordinates are parameter values.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_state.h"
#include "common/one_based.h"

namespace velta {

inline constexpr int kPictureSize = 250;
inline constexpr int kWorkImageSize = 201;  // outline work image, pixels 0..200
inline constexpr int kMaxOutlinePoints = 1000;
inline constexpr int kMaxLabelSlots = 36;
inline constexpr int kMaxCharts = 5;

struct PlotRect {
  int Left, Top, Right, Bottom;
};
// Room on the left and below for the axis numbers and titles.
inline constexpr PlotRect kPlotRect{40, 8, 240, 208};

// Colours are 0x00BBGGRR (red in the low byte).
inline constexpr std::uint32_t kRed = 0x0000FFu;

// Plotting option of "VELTA Options" (RGPlottingAvg).
enum PlottingOption : int { kPlotNone = 0, kPlotAverages = 1, kPlotSplittings = 2 };

struct Bubble {
  double X = 0, Y = 0;  // chart coordinates
  double Radius = 0;    // in units of the vertical axis
  std::uint32_t Colour = 0;
};

struct OutlinePoint {
  std::int16_t X = 0, Y = 0;  // work image pixel, 0..200
};

struct LabelSlot {
  int X = 0, Y = 0;          // where a label may be written
  int LineX = 0, LineY = 0;  // where its leader line starts
  bool Used = false;
};

struct PictureLabel {
  std::string Text;      // weight in percent
  int FontSize = 10;     // 10 for slice 1, 8 for the other slices
  int X = 0, Y = 0;      // top left of the text
  int Slot = 0;          // 1-based slot number
  int LineFromX = 0, LineFromY = 0;
  int LineToX = 0, LineToY = 0;  // on the outline (the bitmap draws to LineToX - 1)
  std::uint32_t Grey = 0;
};

struct ChartPicture {
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
  std::string XTitle, YTitle;
  // The points' bubbles first (PointBubbles of them), then the outline
  // bubbles and the red markers in the order they were added.
  std::vector<Bubble> Bubbles;
  int PointBubbles = 0;
  common::OneBased<LabelSlot, kMaxLabelSlots> Slots{};
  int SlotCount = 0;
  std::vector<PictureLabel> Labels;
  std::vector<OutlinePoint> Outline;  // every outline point of the chart, for tests and the zoom view
};

// Scratch memory of the outline search, allocated once with the set.
struct OutlineWork {
  std::array<std::uint16_t, kWorkImageSize * kWorkImageSize> Image{};  // 0 = white, else label
  std::array<OutlinePoint, kWorkImageSize * kWorkImageSize> Found{};
  // The outline of each CondensedSolution of the current chart.
  common::OneBased<std::array<OutlinePoint, kMaxOutlinePoints>, kMaxListEntries> Outlines{};
  common::OneBased<int, kMaxListEntries> OutlineCount{};
};

struct PictureSet {
  PictureSet();
  common::OneBased<ChartPicture, kMaxCharts> Charts{};
  int ChartCount = 0;
  ModelClass Class = 0;
  std::unique_ptr<OutlineWork> Work;
};

// Zoom charts: axes and titles of charts 1..ChartCount, and one bubble per
// point at (dimension 0, dimension k) with radius BubbleScale[k] x
// Membership x Chi2Weight in the point's colour. BubbleScale must be set.
void BuildZoomCharts(PictureSet& set, const AnalysisState& state);

// The axis title of a parameter caption (ParamLabels): the caption with its
// unit, added where the caption has none ("W" -> "W (G)", "Wex" ->
// "Wex (G)", "Pa" -> "Pa (1)"); other captions as they are.
std::string AxisTitle(std::string_view label);

// Pictures, after the domain solutions: per chart the outline of every
// CondensedSolution (after_wc: of slice 1 only) as grey bubbles of its
// slice, the red markers of the plotting option (averages of slice 1, or
// the five plot slots), the label slots, the slots blocked by outlines,
// and one label per drawn solution in descending weight (after_wc: the
// corrected weight). Appends to the bubbles of BuildZoomCharts.
void BuildPictures(PictureSet& set, const AnalysisState& state, int plotting_option, bool after_wc);

// The label slots of a plotting rectangle (at most 36, in creation order:
// top edge, right edge, bottom edge, left edge). Returns the count.
int MakeLabelSlots(const PlotRect& rect, common::OneBased<LabelSlot, kMaxLabelSlots>& slots);

// The outline of one solution in chart k: the border pixels of the union
// of its members' ellipses in the 201 x 201 work image (x then y order).
// More than 1000 are thinned evenly to 1000. Returns the count.
int FindOutline(OutlineWork& work, const AnalysisState& state, int slice, int label, int k,
                std::array<OutlinePoint, kMaxOutlinePoints>& outline);

// Grey level of slice s: Round(s / 6 x 256) in all three components.
std::uint32_t SliceGrey(int slice);

// Horizontal offset of a label text: slice 1: 10, 3, 0 for 1, 2, 3
// characters; other slices 10, 5, 0; longer texts 0.
int LabelOffset(int slice, std::size_t length);

// File names from the window caption: the bitmap of picture k is the caption
// up to the first "." of its file name + "_" + k + ".bmp"; the vector
// picture drops three more characters and ends in ".svg".
std::string PictureBitmapName(const std::string& caption, int k);
std::string PictureVectorName(const std::string& caption, int k);

}  // namespace velta
