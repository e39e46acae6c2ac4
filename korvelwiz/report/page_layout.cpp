#include "page_layout.h"

#include <algorithm>

#include "common/rounding.h"

namespace korvel::report {
namespace {

int Round(double x) { return static_cast<int>(common::RoundToInt(x)); }

}  // namespace

PageUnits UnitsOfPage(int width, int height) {
  PageUnits u;
  u.G = Round(width / 20.0);
  u.H = Round(height / 30.0);
  u.Wd = 14 * u.G;
  return u;
}

int ListLineY(const PageUnits& u, int m) { return Round((0.4 * m + 2.6) * u.H); }

int BandHeight(const PageUnits& u, int spectra) {
  if (spectra <= 3) return 8 * u.H;
  return (24 * u.H) / spectra;
}

int CurveY(const PageUnits& u, int band_height, int W, double v, double offset) {
  return Round((offset + W - 0.5 - 0.45 * v) * band_height + 3 * u.H);
}

double SampleCurve(const Spectrum1024& curve, int i, int Wd) {
  if (Wd < 1) return curve[1];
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
