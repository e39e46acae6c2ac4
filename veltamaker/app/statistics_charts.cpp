/*
 * Builds Qt Charts for an AnalysisState's chi-square histogram, run contributions and solution
 * densities, and renders chart views to images, SVG bytes and files. The Make functions return new
 * charts owned by the caller until a QChartView takes one, through ReplaceChart or the view in
 * WriteStatisticsCharts. The two bar charts share NewChart, SparseLabels, LeftAxis and Bars for
 * their look; the density chart uses a scatter series. A chart lays itself out only in a shown
 * view, so RenderChart shows a hidden view off screen and processes events before painting it.
 */
#include "statistics_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QPainter>
#include <QBuffer>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>

#include "picture_painter.h"
#include "velta_error.h"

namespace velta::app {
namespace {

// This is the window column's size. A view never resized gets it, and the chi-square chart shows
// bin numbers only when wider than this.
constexpr QSize kChartSize(207, 200);

QChart* NewChart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->hide();
  chart->setMargins(QMargins(2, 2, 2, 2));
  chart->setBackgroundRoundness(0);
  QFont font = chart->titleFont();
  font.setPointSize(8);
  font.setBold(true);
  chart->setTitleFont(font);
  return chart;
}

// Category labels of a bar axis must differ; bars between the labelled
// ones get distinct blank labels so that the narrow column stays readable.
QStringList SparseLabels(const QStringList& labels, int every) {
  QStringList sparse;
  // Blank label i is i spaces, so all labels differ; with every 5, bars 0, 5 and 10 keep their
  // numbers and bar 3 gets three spaces.
  for (int i = 0; i < labels.size(); ++i) sparse << (i % every == 0 ? labels[i] : QString(i, ' '));
  return sparse;
}

QValueAxis* LeftAxis(QChart& chart, const QString& title, double max) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  // An all-zero series gets the range 0..1 instead of an empty 0..0 axis.
  axis->setRange(0, max > 0 ? max : 1);
  QFont font = axis->labelsFont();
  font.setPointSize(7);
  axis->setLabelsFont(font);
  axis->setTitleFont(font);
  axis->setLabelFormat("%g");
  chart.addAxis(axis, Qt::AlignLeft);
  return axis;
}

QChart* Bars(const QString& title, const QString& axis_title, const QStringList& categories,
             const QList<qreal>& values, const QColor& colour, double max, bool nice) {
  QChart* chart = NewChart(title);
  auto* set = new QBarSet(title);
  set->append(values);
  set->setColor(colour);
  set->setBorderColor(colour.darker(130));
  auto* series = new QBarSeries;
  series->append(set);
  // Each bar takes 0.9 of its category, leaving a thin gap between bars.
  series->setBarWidth(0.9);
  chart->addSeries(series);
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  QFont font = x->labelsFont();
  font.setPointSize(6);
  x->setLabelsFont(font);
  x->setGridLineVisible(false);
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  QValueAxis* y = LeftAxis(*chart, axis_title, max);
  // applyNiceNumbers rounds the range out to round ticks; the runs chart passes false to keep
  // AxisMax exactly.
  if (nice) y->applyNiceNumbers();
  series->attachAxis(y);
  return chart;
}

}  // namespace

QChart* MakeChi2Chart(const AnalysisState& state, bool bin_numbers) {
  QStringList categories;
  QList<qreal> values;
  double max = 0;
  // Each bin becomes one bar labelled with its centre at one decimal, and the largest count sets
  // the axis maximum.
  for (int i = 0; i < kHistogramBins; ++i) {
    categories << QString::number(state.Histogram.Centre[i], 'f', 1);
    values << state.Histogram.Count[i];
    max = std::max(max, static_cast<double>(values.back()));
  }
  // With bin numbers, every bin keeps its label; otherwise only every fifth does.
  QChart* chart = Bars("Distribution of chi-squares", "solutions", SparseLabels(categories, bin_numbers ? 1 : 5),
                       values, QColor(0, 160, 0), max, true);
  // Sixteen bins of a 207 pixel column leave no room for their numbers
  // (0.1 .. 3.1 sigma above the minimum); a larger picture shows them.
  chart->axes(Qt::Horizontal).first()->setLabelsVisible(bin_numbers);
  // The larger picture also gets an axis title and 9 point labels on both axes.
  if (bin_numbers) {
    QAbstractAxis* x = chart->axes(Qt::Horizontal).first();
    x->setTitleText(QStringLiteral("chi-square above the minimum (sigma)"));
    for (QAbstractAxis* axis : chart->axes()) {
      QFont font = axis->labelsFont();
      font.setPointSize(9);
      axis->setLabelsFont(font);
    }
  }
  return chart;
}

QChart* MakeChi2Chart(const AnalysisState& state) { return MakeChi2Chart(state, false); }

QChart* MakeRunsChart(const AnalysisState& state) {
  QStringList categories;
  QList<qreal> values;
  // Runs are indexed 1..RunCount, so Contribution[0] is not shown.
  for (int r = 1; r <= state.Runs.RunCount; ++r) {
    categories << QString::number(r);
    values << state.Runs.Contribution[r];
  }
  // Label spacing grows with the run count: up to 9 runs label each bar, up to 20 every second, up
  // to 50 every fifth, more every twentieth. For example, 35 runs show 1, 6, 11 and so on.
  const int every = state.Runs.RunCount <= 9 ? 1 : state.Runs.RunCount <= 20 ? 2 : state.Runs.RunCount <= 50 ? 5 : 20;
  return Bars("Runs contribution", "contribution", SparseLabels(categories, every), values, Qt::red,
              state.Runs.AxisMax, false);
}

QChart* MakeDensityChart(const AnalysisState& state) {
  QChart* chart = NewChart("Solution densities");
  auto* series = new QScatterSeries;
  series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
  series->setMarkerSize(4);  // radius 2
  series->setColor(Qt::blue);
  series->setBorderColor(Qt::blue);
  for (int i = 1; i <= state.PointCount; ++i) {
    // Points go in AxisOrder, each at its first coordinate against its density.
    const int m = state.AxisOrder[i];
    series->append(state.Coordinate(m, 0), state.Points[m].Density);
  }
  chart->addSeries(series);
  auto* x = new QValueAxis;
  // The x range is set from the table's first axis only when Class is not 0.
  if (state.Class != 0) x->setRange(state.Table().AxisMin[0], state.Table().AxisMax[0]);
  QFont font = x->labelsFont();
  font.setPointSize(7);
  x->setLabelsFont(font);
  x->setLabelFormat("%g");
  chart->addAxis(x, Qt::AlignBottom);
  series->attachAxis(x);
  QValueAxis* y = LeftAxis(*chart, "density", state.MaxDensity);
  y->applyNiceNumbers();
  series->attachAxis(y);
  return chart;
}

// The new chart is set before the old one is deleted, so the view never holds a deleted chart.
void ReplaceChart(QChartView& view, QChart* chart) {
  QChart* old = view.chart();
  view.setChart(chart);
  delete old;
}

QImage RenderChart(QChartView& view) {
  // A view that is already shown, or already marked off screen, is rendered as it is.
  if (!view.isVisible() && !view.testAttribute(Qt::WA_DontShowOnScreen)) {
    // A chart lays itself out only in a shown view: show it off screen.
    if (!view.testAttribute(Qt::WA_Resized)) view.resize(kChartSize);
    view.setAttribute(Qt::WA_DontShowOnScreen, true);
    view.show();
  }
  // Lets the pending resize and layout of the chart run before it is painted.
  QCoreApplication::processEvents();
  QImage image(view.size(), QImage::Format_RGB32);
  // A new QImage's pixels are uninitialised, so the background is filled white before the view
  // paints.
  image.fill(Qt::white);
  QPainter painter(&image);
  view.render(&painter);
  return image;
}

QByteArray ChartSvg(QChartView& view) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  // Size and view box both equal the view's pixel size, one SVG unit per pixel.
  svg.setSize(view.size());
  svg.setViewBox(QRect(QPoint(0, 0), view.size()));
  svg.setResolution(96);
  QPainter painter(&svg);
  view.render(&painter);
  painter.end();
  return bytes;
}

void WriteChartSvg(QChartView& view, const QString& path) { WriteBytes(ChartSvg(view), path); }

std::vector<std::string> WriteStatisticsCharts(const AnalysisState& state, bool sorted, const std::string& base,
                                               QSize size) {
  std::vector<std::string> written;
  const auto save = [&](QChart* chart, const std::string& path) {
    // The QChartView on the stack takes the chart and deletes it when the lambda returns.
    QChartView view(chart);
    view.setRenderHint(QPainter::Antialiasing);
    view.resize(size);
    SaveImageFile(RenderChart(view), QString::fromStdString(path));
    written.push_back(path);
  };
  // Bin numbers appear only when the picture is wider than 207, e.g. at the batch's 600 x 600. The
  // runs chart follows only for sorted batches.
  save(MakeChi2Chart(state, size.width() > kChartSize.width()), base + "_chi.bmp");
  if (sorted) save(MakeRunsChart(state), base + "_runs.bmp");
  return written;
}

}  // namespace velta::app
