#pragma once
// Pieces shared by every model: the fast-motion line widths, the
// first-derivative line-shape table and the drawing of one stick.
#include "engine/constants.h"
#include "engine/scratch_isotropic.h"
#include "engine/sim_buffers.h"

namespace korvel {

struct LineWidths {
  double plus = 0;   // w(+1): low-field line [points]
  double zero = 0;   // w(0): central line
  double minus = 0;  // w(-1): high-field line
};

// Half widths at half height of the three nitrogen lines, in points, from
// the fast-motion relaxation formulas (tc [ns], W [G], factors pa, pg).
LineWidths FastMotionWidths(double tc, double W, double pa, double pg, const CallConstants& call,
                            const SpectrumConstants& consts);

// Fills table.h[1..N] with the derivative of a line of half width w points
// and Lorentzian fraction L (1 = Lorentzian, 0 = Gaussian),
// N = min(round(10 w), 1024); N <= 0 means the line is not drawn.
// h(n) = -x [L/(1+x^2)^2 + (1-L) cG exp(-ln2 x^2)], x = n/w.
void DerivativeShape(double w, double L, double cG, LineTable& table);

// N = min(round(10 w), 1024): the points a line of half width w points
// reaches on either side of its centre; 0 (no line) for w <= 0.05 or no number.
int LineExtent(double w);

// Adds q times the derivative line of half width w points and Lorentzian
// fraction L centred on the fractional point P (1-based, as FieldPosition):
// every point l of 1..1024 with |l - P| <= N, N = min(round(10 w), 1024),
// gets q h((l - P)/w), h as in DerivativeShape. The line is evaluated at its
// true offsets, so it moves continuously with P; at an integer P it is the
// line DrawStick draws. N <= 0 draws nothing, as does a P that is no number.
void DrawLine(Spectrum1024& target, double P, double q, double w, double L, double cG);

// Adds one derivative line centred on integer point p with amplitude q:
// S[p+n] += q h(n), S[p-n] -= q h(n), both wings clipped to 1..1024. The
// centre point itself is never drawn (the derivative is zero there).
void DrawStick(Spectrum1024& target, long p, double q, const LineTable& table);

}  // namespace korvel
