#pragma once
// The spectrum area of the main window: a widget that paints the drawing of
// the drawing library over its whole rect.
#include <QWidget>

#include "spectrum_area.h"

namespace korvel::app {

// The drawing's names, as the window and its tests use them.
using draw::BandGeometry;
using draw::Bands;
using draw::DomainColour;
using draw::DoubleIntegralText;
using draw::DrawSpectrumArea;
using draw::kBackground;
using draw::kDifference;
using draw::kExperimental;
using draw::kExperimentalIntegral;
using draw::kSimulated;
using draw::kSimulatedIntegral;
using draw::PointOfColumn;
using draw::SpectrumLayers;
using draw::SpectrumShown;

// The widget of the main window that paints the area over its whole rect.
class SpectrumView : public QWidget {
 public:
  explicit SpectrumView(QWidget* parent = nullptr);

  void SetShown(const SpectrumShown& shown);
  void SetLayers(const SpectrumLayers& layers);
  const SpectrumShown& Shown() const { return shown_; }
  const SpectrumLayers& Layers() const { return layers_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SpectrumShown shown_;
  SpectrumLayers layers_;
};

}  // namespace korvel::app
