/*
 * Turns a page's pixel size into the units G and H and derives every position the report draws
 * from them: list lines, the heights of the spectrum bands, the parts of an experiment band, field
 * columns, curve samples and the scale bar. Each function is a pure calculation. Callers first get
 * the units from UnitsOfPage and R from BandHeight, then pass both to the band, curve and bar
 * functions.
 */
#include "page_layout.h"

#include <algorithm>

#include "common/rounding.h"
#include "spectra/field_axis.h"

namespace korvel::report {
namespace {

int Round(double x) { return static_cast<int>(common::RoundToInt(x)); }

}  // namespace

PageUnits UnitsOfPage(int width, int height) {
  PageUnits u;
  // For a 1240 x 1754 page: G = Round(62) = 62, H = Round(58.47) = 58, Wd = 868.
  u.G = Round(width / 20.0);
  u.H = Round(height / 30.0);
  u.Wd = 14 * u.G;
  return u;
}

int ListLineY(const PageUnits& u, int m) { return Round((0.4 * m + 2.6) * u.H); }

int BandHeight(const PageUnits& u, int spectra) {
  // A zero or negative count is treated as one spectrum, which also keeps the division below from
  // dividing by zero.
  if (spectra < 1) spectra = 1;
  return std::min(12 * u.H, (24 * u.H) / spectra);
}

ExperimentBand ExperimentBandOf(const PageUnits& u, int band_height, int W) {
  ExperimentBand b;
  const double R = band_height;
  b.top = 3.0 * u.H + (W - 1) * R;
  b.curve_zero = b.top + 0.36 * R;
  b.curve_unit = 0.27 * R;
  b.residual_zero = b.top + 0.70 * R;
  b.residual_half = 0.06 * R;
  // The scale bar's line: Round(R (W - 0.2) + 3 H).
  b.axis_y = Round(R * (W - 0.2) + 3 * u.H);
  return b;
}

int ExperimentCurveY(const ExperimentBand& b, double v) { return Round(b.curve_zero - v * b.curve_unit); }

int ResidualY(const ExperimentBand& b, double residual) {
  const double d = std::clamp(residual * b.curve_unit, -b.residual_half, b.residual_half);
  return Round(b.residual_zero - d);
}

double FieldX(const PageUnits& u, double center_field, double sweep, double field) {
  return 5.0 * u.G + PointOfField(center_field, sweep, field) * u.Wd / 1024.0;
}

int CurveY(const PageUnits& u, int band_height, int W, double v, double offset) {
  return Round((offset + W - 0.5 - 0.45 * v) * band_height + 3 * u.H);
}

double SampleCurve(const Spectrum1024& curve, int i, int Wd) {
  if (Wd < 1) return curve[1];
  // b is the point index shown by column i, possibly fractional; with Wd = 868 and i = 434, b =
  // 512.
  const double b = 1024.0 / Wd * i;
  const int lo = Round(b - 0.5);
  if (lo < 1) return curve[1];
  // At the last column b is 1024 and hi would be 1025: the curve ends there.
  if (lo >= kPoints) return curve[kPoints];
  const int hi = std::min(Round(b + 0.5), kPoints);
  return curve[lo] + (curve[hi] - curve[lo]) * (b - lo);
}

ScaleBar ScaleBarOf(const PageUnits& u, int band_height, int W, double sweep) {
  ScaleBar s;
  const double length = sweep > 0 ? 150.0 / sweep : 0.0;
  s.x_right = 19 * u.G;
  s.x_left = Round((19 - length) * u.G);
  s.y = Round(band_height * (W - 0.2) + 3 * u.H);
  s.text_x = Round((19.25 - length) * u.G);
  s.text_y = Round(2.3 * u.H + band_height * (W - 0.2));
  return s;
}

}  // namespace korvel::report
