#pragma once
// The spectrum area of the window: one band per spectrum with the
// experimental and the simulated spectrum and, on request, the domains, the
// difference and the first integrals. The drawing reads only the engine
// buffers of the last simulation and the experiment's spectrum and domain
// counts, so the same code paints the screen, a QImage (tests, benchmarks),
// a picture file or a printer page.
#include <QColor>
#include <QRect>
#include <QString>

#include "engine/sim_buffers.h"

class QPainter;

namespace korvel::draw {

// What the area shows: the buffers of the last simulation and the counts
// of the experiment they belong to (0 spectra: only the background).
struct SpectrumShown {
  const SimBuffers* buffers = nullptr;
  int spectra = 0;
  int domains = 0;
};

// The three check buttons of the toolbar.
struct SpectrumLayers {
  bool domains = false;     // domene
  bool difference = false;  // razlika
  bool integral = false;    // showintegral
};

// Colours of the area.
inline const QColor kBackground(128, 128, 128);  // the window's grey-text colour
inline const QColor kDifference(0, 0, 0);
inline const QColor kExperimental(0, 255, 0);
inline const QColor kSimulated(255, 255, 255);
inline const QColor kExperimentalIntegral(30, 150, 30);
inline const QColor kSimulatedIntegral(150, 150, 150);
// Domain k (1..5) is drawn in DomainColour(k).
QColor DomainColour(int k);

// Band geometry of an area H pixels high with N spectra: the margin
// m = (H div N) div 20 above the first band and the band height
// h = (H - 2m) div N; band j (1..N) starts at top + m + (j - 1) h.
struct BandGeometry {
  int margin = 0;
  int height = 0;
  int Top(int area_top, int j) const { return area_top + margin + (j - 1) * height; }
};
BandGeometry Bands(int area_height, int spectra);

// Point (1..1024) shown in screen column i (0..width) of an area `width`
// pixels wide: rint(1024 i / width), column 0 showing point 1.
int PointOfColumn(int i, int width);

// The double integral text: the sum of the running sum in exponent notation
// with four significant digits and a two-digit exponent ("1.234E+02").
QString DoubleIntegralText(double s);

// Paints the area `area` (x0, y0, W, H): background, then for each band the
// difference bars, the domains with their numbers at the top of the area,
// the experimental and simulated spectra and the integrals with the double
// integral text, as `layers` asks.
void DrawSpectrumArea(QPainter& painter, const QRect& area, const SpectrumShown& shown,
                      const SpectrumLayers& layers);

}  // namespace korvel::draw
