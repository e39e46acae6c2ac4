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

// Band height R of the spectrum rows: 8 H for 1 to 3 spectra, (24 H) div N
// for 4 or 5.
int BandHeight(const PageUnits& u, int spectra);

// y of curve value v (a spectrum normalised to magnitude 1) in band W
// (1..N), shifted by `offset` bands (the component page spreads the domains
// by tenths of a band): Round((offset + W - 0.5 - 0.45 v) R + 3 H).
int CurveY(const PageUnits& u, int band_height, int W, double v, double offset = 0);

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
