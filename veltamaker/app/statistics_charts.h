#pragma once
// The three charts of the right-hand column, on Qt Charts: "Distribution of
// chi-squares" (green bars over the 16 bins), "Solution densities" (blue
// points of every component over the horizontal parameter) and "Runs
// contribution" (red bars per run file). Each analysis gets fresh charts.
#include <QImage>
#include <QSize>
#include <QString>

#include "analysis/analysis_state.h"

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace velta::app {

// `bin_numbers`: the bins' chi-square numbers under the bars (the window's
// narrow column has no room for them, and the one-argument form leaves
// them out).
QChart* MakeChi2Chart(const AnalysisState& state, bool bin_numbers);
QChart* MakeChi2Chart(const AnalysisState& state);
QChart* MakeDensityChart(const AnalysisState& state);
QChart* MakeRunsChart(const AnalysisState& state);

// Shows `chart` in `view` (which takes it) and deletes the chart before.
void ReplaceChart(QChartView& view, QChart* chart);

// A chart as the window shows it in its 207 pixel wide column.
QImage RenderChart(QChartView& view);
QByteArray ChartSvg(QChartView& view);
void WriteChartSvg(QChartView& view, const QString& path);

// The chi-square and runs charts of an analysis rendered without a window
// at `size` pixels (with the bins' numbers when wider than the window's
// column) and saved as base + "_chi.bmp" and (sorted batches) base +
// "_runs.bmp". Returns the paths written. Throws VeltaError.
std::vector<std::string> WriteStatisticsCharts(const AnalysisState& state, bool sorted, const std::string& base,
                                               QSize size = QSize(207, 200));

}  // namespace velta::app
