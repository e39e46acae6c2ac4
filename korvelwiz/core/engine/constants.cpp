/*
 * Derives the constants one engine call needs from the settings, the per-spectrum constants from
 * an experiment's spectrum slot, and the point of a field on the spectrum's axis.
 */
#include "engine/constants.h"

#include <cmath>

#include "common/rounding.h"
#include "spectra/field_axis.h"

namespace korvel {

CallConstants MakeCallConstants(const ProjectSettings& s) {
  CallConstants c;
  c.giso = (s.gxx + s.gyy + s.gzz) / 3.0;
  c.Aiso = (s.Axx + s.Ayy + s.Azz) / 3.0;
  const double gz = s.gzz - (s.gxx + s.gyy) / 2.0, gd = s.gxx - s.gyy;
  const double az = s.Azz - (s.Axx + s.Ayy) / 2.0, ad = s.Axx - s.Ayy;
  c.Gg = (2.0 / 3.0) * gz * gz + 0.5 * gd * gd;
  c.GA = (2.0 / 3.0) * az * az + 0.5 * ad * ad;
  c.GgA = (2.0 / 3.0) * gz * az + 0.5 * gd * ad;
  c.kappaA = (s.Axx + s.Ayy + s.Azz) / 170.0;
  c.cG = std::pow(std::log(2.0) / kPiSingle, 1.5);
  const double X = s.AsymDist1;
  // With AsymDist1 = 1 both factors are 1; with 2, p_perp = 6/5 = 1.2 and p_par = 3/5 = 0.6.
  c.p_perp = 3.0 * X / (2.0 * X + 1.0);
  c.p_par = 3.0 / (2.0 * X + 1.0);
  return c;
}

SpectrumConstants MakeSpectrumConstants(const Tspcmf& exp, int s) {
  const Tspcsf& sp = exp.Spectra[s];
  SpectrumConstants c;
  // The slot's correction shifts the frequency before B0 and omega are derived from it.
  c.nu = sp.Frequency + exp.ExpParams[s].Value;
  c.B0 = 356.82423 * c.nu;
  c.omega = 6.283185308 * c.nu;
  c.delta = sp.Sweep / 1023.0;
  c.Bc = sp.CenterField;
  c.Sw = sp.Sweep;
  c.angle = sp.Angle;
  // At B0 = 3400 G the step is exactly 0.6.
  c.grid_step = 0.6 * std::sqrt(c.B0 / 3400.0);
  return c;
}

double FieldPosition(double B, const SpectrumConstants& c) { return PointOfField(c.Bc, c.Sw, B); }

long FieldToPoint(double B, const SpectrumConstants& c) {
  // Ties round to even: a position of 2.5 gives point 2, and 3.5 gives point 4.
  const double x = common::RoundHalfEven(FieldPosition(B, c));
  // Far outside the axis (or not a number): a point no drawing reaches.
  if (!(x > -1.0e6 && x < 1.0e6)) return -1000000;
  return static_cast<long>(x);
}

}  // namespace korvel
