/*
 * Keeps the shown data and layers, calls update() on each change, and paints its whole rect with
 * DrawSpectrumArea; WA_OpaquePaintEvent skips erasing the background first.
 */
#include "spectrum_view.h"

#include <QPainter>

namespace korvel::app {

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(100, 100);
}

void SpectrumView::SetShown(const SpectrumShown& shown) {
  shown_ = shown;
  update();
}

void SpectrumView::SetLayers(const SpectrumLayers& layers) {
  layers_ = layers;
  update();
}

void SpectrumView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawSpectrumArea(p, rect(), shown_, layers_);
}

}  // namespace korvel::app
