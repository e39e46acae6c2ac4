/*
 * Shows one ChartPicture's bubble chart in a widget; SetChart keeps only a pointer, which the
 * caller must keep alive, and repaints.
 */
#include "bubble_chart_view.h"

#include <QPainter>

#include <algorithm>

#include "picture_painter.h"

namespace velta::app {

BubbleChartView::BubbleChartView(QWidget* parent) : QWidget(parent) { setMinimumSize(kPictureSize, kPictureSize); }

void BubbleChartView::SetChart(const ChartPicture* chart) {
  chart_ = chart;
  update();
}

void BubbleChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!chart_) return;
  // The smaller side sets the scale so the square picture fits, e.g. a 500 x 400 widget draws at
  // 400/250 = 1.6.
  const double scale = std::min(width(), height()) / static_cast<double>(kPictureSize);
  painter.scale(scale, scale);
  PaintBubbleChart(painter, *chart_);
}

}  // namespace velta::app
