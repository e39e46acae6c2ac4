#pragma once
// Constants derived once per engine call (from the settings) and once per
// spectrum slot, handed to every model.
#include "project/records.h"

namespace korvel {

// pi as the engine takes it where the single-precision value is used.
inline constexpr double kPiSingle = 3.1415927849;
inline constexpr double kGFree = 2.0023;  // free-electron g value

struct CallConstants {
  double giso = 0, Aiso = 0;  // isotropic g and A [G]
  double Gg = 0, GA = 0, GgA = 0;  // tensor anisotropy invariants
  double kappaA = 0;  // (Axx + Ayy + Azz) / 170 [1/ns]
  double cG = 0;      // (ln 2 / pi)^(3/2), Gaussian share of the line shape
  double p_perp = 0, p_par = 0;  // 3X/(2X+1), 3/(2X+1) from AsymDist1
};

struct SpectrumConstants {
  double nu = 0;     // frequency incl. the slot's correction [GHz]
  double B0 = 0;     // 356.82423 nu [G]: resonance of g = 2.0023
  double omega = 0;  // 6.283185308 nu [rad/ns]
  double delta = 0;  // point spacing Sweep/1023 [G] (point 1 and 1024 at the sweep's ends)
  double Bc = 0, Sw = 0;
  double angle = 0;       // sample angle [rad]
  double grid_step = 0;   // 0.6 sqrt(B0/3400): angular step scale of the grids
};

CallConstants MakeCallConstants(const ProjectSettings& s);

// Slot s (1..5) of the experiment, with ExpParams[s] as its frequency correction.
SpectrumConstants MakeSpectrumConstants(const Tspcmf& exp, int s);

// Fractional point (1-based, may lie outside 1..1024) of a resonance at
// field B [G] on the spectrum's field axis (PointOfField): point 1 at
// Bc - Sw/2, point 1024 at Bc + Sw/2.
double FieldPosition(double B, const SpectrumConstants& c);

// The nearest point of FieldPosition, halves to even; -1000000 far outside
// the axis or for no number.
long FieldToPoint(double B, const SpectrumConstants& c);

// FieldPosition as one multiplication and addition, for the inner loops of
// the orientation averages: 512.5 + (B - Bc) / delta. It agrees with
// FieldPosition to a few units in the last place.
struct PositionMap {
  double centre = 0;  // Bc [G]
  double scale = 1;   // 1 / delta [points per G]
  explicit PositionMap(const SpectrumConstants& s) : centre(s.Bc), scale(1.0 / s.delta) {}
  double operator()(double B) const { return 512.5 + (B - centre) * scale; }
};

}  // namespace korvel
