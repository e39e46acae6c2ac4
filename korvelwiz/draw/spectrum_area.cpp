/*
 * Paints the window's spectrum area from the engine buffers alone. DrawSpectrumArea fills the
 * background, splits the height into one band per spectrum with Bands, and then draws each band's
 * layers in a fixed order: difference bars, domain curves, experimental and simulated curves, then
 * the integrals. Later layers therefore lie over earlier ones. Every curve goes through Curve,
 * which samples the 1024 points once per pixel column via PointOfColumn and reuses one polygon
 * buffer. The painter state is saved and restored around the drawing, so switching off
 * antialiasing stays local.
 */
#include "spectrum_area.h"

#include <QLocale>
#include <QPainter>
#include <QPolygon>

#include <array>
#include <cmath>
#include <cstdio>

namespace korvel::draw {
namespace {

// Rounding half to even, as the screen mapping rounds.
int Rint(double v) { return static_cast<int>(std::nearbyint(v)); }

// Draws one 1024-point curve across the area with y = top + rint(f(v) h).
template <typename Map>
void Curve(QPainter& p, const QRect& area, const Spectrum1024& values, Map&& to_y, QPolygon& line) {
  // One vertex per column 0..w inclusive, hence w + 1 points; with w = 300, column 150 shows point
  // rint(1024 * 150 / 300) = 512.
  const int w = area.width();
  line.resize(w + 1);
  for (int i = 0; i <= w; ++i) line[i] = QPoint(area.left() + i, to_y(values[PointOfColumn(i, w)]));
  p.drawPolyline(line);
}

// Running sum of a spectrum (the first integral) and its largest magnitude.
double RunningSum(const Spectrum1024& in, Spectrum1024& out) {
  double r = 0, largest = 0;
  // Only indices 1..kPoints are written; largest stays 0 for an all-zero input, which
  // DrawSpectrumArea uses to skip that curve.
  for (int l = 1; l <= kPoints; ++l) {
    r += in[l];
    out[l] = r;
    largest = std::max(largest, std::abs(r));
  }
  return largest;
}

}  // namespace

QColor DomainColour(int k) {
  static const std::array<QColor, 5> colours{QColor(0, 255, 255), QColor(255, 0, 0), QColor(255, 0, 255),
                                             QColor(255, 255, 0), QColor(255, 150, 0)};
  // k is 1-based and wraps every five, so domain 6 gets the colour of domain 1.
  return colours[(k - 1) % 5];
}

BandGeometry Bands(int area_height, int spectra) {
  BandGeometry g;
  // A count below one leaves margin and height at 0 instead of dividing by zero.
  if (spectra < 1) return g;
  // Integer division throughout: H = 600 and N = 2 give margin 300 / 20 = 15 and band height (600
  // - 30) / 2 = 285.
  g.margin = (area_height / spectra) / 20;
  g.height = (area_height - 2 * g.margin) / spectra;
  return g;
}

int PointOfColumn(int i, int width) {
  if (width < 1) return 1;
  const int p = Rint(1024.0 * i / width);
  // Column 0 rounds to 0 and is lifted to point 1; the last column gives rint(1024) = 1024.
  return p < 1 ? 1 : p > kPoints ? kPoints : p;
}

QString DoubleIntegralText(double s) {
  char text[32];
  // One digit before the point and three after, so 123.4 becomes 1.234E+02; the dot is then
  // replaced with the default QLocale's decimal point.
  std::snprintf(text, sizeof text, "%.3E", s);
  QString out = QString::fromLatin1(text);
  out.replace(QLatin1Char('.'), QLocale().decimalPoint());
  return out;
}

void DrawSpectrumArea(QPainter& p, const QRect& area, const SpectrumShown& shown, const SpectrumLayers& layers) {
  p.fillRect(area, kBackground);
  if (!shown.buffers || shown.spectra < 1) return;
  const SimBuffers& buf = *shown.buffers;
  // Counts are clamped to the buffer capacities so the SimBuffers indexing stays in range.
  const int n = std::min(shown.spectra, kMaxSpectra);
  const int domains = std::min(shown.domains, kMaxDomains);
  const BandGeometry g = Bands(area.height(), n);
  const int h = g.height;
  const int w = area.width();
  const int x0 = area.left();
  const int y0 = area.top();
  QPolygon line;
  Spectrum1024 sum{};

  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int j = 1; j <= n; ++j) {
    const int top = g.Top(y0, j);
    // Value +1 maps to the band's top, 0 to its middle and -1 to its bottom; with h = 200, v = 0.5
    // lands 50 px below top.
    auto spectrum_y = [&](double v) { return top + Rint((0.5 - v * 0.5) * h); };
    const Spectrum1024& exp = buf.ExpCorrected[j];
    const Spectrum1024& sim = buf.SimTotal[j];

    if (layers.difference) {
      // A bar per column from the zero line at 80 % of the band.
      p.setPen(kDifference);
      const int zero = top + Rint(0.8 * h);
      for (int i = 0; i <= w; ++i) {
        const int l = PointOfColumn(i, w);
        // Each unit of difference is half a band high, and a positive difference rises above the
        // zero line.
        p.drawLine(x0 + i, zero, x0 + i, top + Rint((0.8 - (exp[l] - sim[l]) * 0.5) * h));
      }
    }
    if (layers.domains) {
      for (int k = 1; k <= domains; ++k) {
        p.setPen(DomainColour(k));
        // The numbers sit in a row along the area's top, 30 px apart from x0 + 30, each in its
        // domain's colour, and are redrawn at the same place for every band.
        p.drawText(QRect(x0 + 30 * k, y0, 30, p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop,
                   QString::number(k));
        Curve(p, area, buf.SimDomains[j][k], spectrum_y, line);
      }
    }
    p.setPen(kExperimental);
    Curve(p, area, exp, spectrum_y, line);
    p.setPen(kSimulated);
    Curve(p, area, sim, spectrum_y, line);

    if (layers.integral) {
      // Running sums normalised by their largest magnitude, zero at 80 % of
      // the band; a flat zero spectrum has no integral to draw.
      double largest = RunningSum(exp, sum);
      double s = 0;
      // s, the sum of the running sum, is the double integral; it is printed even when the curve
      // is skipped.
      for (int l = 1; l <= kPoints; ++l) s += sum[l];
      p.setPen(kExperimentalIntegral);
      if (largest > 0) {
        // The largest magnitude spans 0.7 h from the zero line at 0.8 h, so a positive extreme
        // reaches 0.1 h below the band's top and a negative one 1.5 h below it.
        Curve(p, area, sum, [&](double r) { return top + Rint((0.8 - r * 0.7 / largest) * h); }, line);
      }
      // The text sits at 90 % of the width and 0.9 h into band j, since the band top is y0 +
      // margin + (j - 1) h.
      p.drawText(QRect(x0 + Rint(0.9 * w), y0 + g.margin + Rint((j - 0.1) * h), w, p.fontMetrics().height()),
                 Qt::AlignLeft | Qt::AlignTop, DoubleIntegralText(s));
      // The simulated integral gets a curve but no text.
      largest = RunningSum(sim, sum);
      if (largest > 0) {
        p.setPen(kSimulatedIntegral);
        Curve(p, area, sum, [&](double r) { return top + Rint((0.8 - r * 0.7 / largest) * h); }, line);
      }
    }
  }
  p.restore();
}

}  // namespace korvel::draw
