#pragma once
// A zoom chart (Chart1, Chart2, Chart3, Chart10, Chart11): the bubble chart
// of one picture without its labels, scaled to the widget.
#include <QWidget>

#include "pictures/condensation_pictures.h"

namespace velta::app {

class BubbleChartView : public QWidget {
 public:
  explicit BubbleChartView(QWidget* parent = nullptr);
  void SetChart(const ChartPicture* chart);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const ChartPicture* chart_ = nullptr;
};

}  // namespace velta::app
