#pragma once
// Where things go on a printed page, in device pixels of the page. Every
// position derives from the page size through the units G (a twentieth of
// the width) and H (a thirtieth of the height); Round is half to even.
#include "spectra/spectrum1024.h"

namespace korvel::report {

struct PageUnits {
  int G = 0;   // Round(width / 20)
  int H = 0;   // Round(height / 30)
  int Wd = 0;  // plot width, 14 G
};
PageUnits UnitsOfPage(int width, int height);

// y of numbered list line m (1, 2, ...) of the settings page and of the
// domain list: Round((0.4 m + 2.6) H); every list line starts at x = G.
int ListLineY(const PageUnits& u, int m);

// Band height R of the spectrum rows: (24 H) div N, but at most 12 H, so
// that one or two spectra use the page down to its last sixth and three
// or more share 24 H (8 H for three).
int BandHeight(const PageUnits& u, int spectra);

// y of curve value v (a spectrum normalised to magnitude 1) in band W
// (1..N), shifted by `offset` bands (the component page spreads the domains
// by tenths of a band): Round((offset + W - 0.5 - 0.45 v) R + 3 H).
int CurveY(const PageUnits& u, int band_height, int W, double v, double offset = 0);

// The parts of band W (height R) of an experiment page, top to bottom: the
// experimental and simulated curves, zero at 0.36 R below the band's top
// and a value of 1 at 0.27 R above it; the residual (experiment -
// simulation) at the same scale around 0.70 R, kept within 0.06 R of its
// zero; the field axis at 0.8 R, the line of the 1 mT scale bar, with its
// numbers below.
struct ExperimentBand {
  double top = 0;
  double curve_zero = 0, curve_unit = 0;  // y of 0 and pixels per unit value
  double residual_zero = 0, residual_half = 0;
  int axis_y = 0;
};
ExperimentBand ExperimentBandOf(const PageUnits& u, int band_height, int W);
int ExperimentCurveY(const ExperimentBand& b, double v);
int ResidualY(const ExperimentBand& b, double residual);

// x of a field [G] on the plot of a spectrum (centre field and sweep in
// G): plot column i shows point 1024 i / Wd, at x = 5 G + i.
double FieldX(const PageUnits& u, double center_field, double sweep, double field);

// The curve's value at plot column i = 1..Wd: b = 1024 i / Wd,
// lo = Round(b - 0.5); point 1 when lo < 1, else linear between points lo
// and hi = Round(b + 0.5). Columns past the last point keep point 1024.
double SampleCurve(const Spectrum1024& curve, int i, int Wd);

// The 1 mT scale bar of band W for a sweep in G: a line from (x_right, y)
// to (x_left, y), 150 G / sweep long, and its text's top-left corner.
struct ScaleBar {
  int x_right = 0, x_left = 0, y = 0;
  int text_x = 0, text_y = 0;
};
ScaleBar ScaleBarOf(const PageUnits& u, int band_height, int W, double sweep);

}  // namespace korvel::report
