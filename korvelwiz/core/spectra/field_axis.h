#pragma once

namespace korvel {

// The field axis of a 1024-point spectrum as the spectral files record it:
// point 1 at CenterField - Sweep/2, point 1024 at CenterField + Sweep/2,
// spacing Sweep/1023. Fields in G, points 1-based (fractional allowed).
double FieldOfPoint(double center_field, double sweep, double point);
double PointOfField(double center_field, double sweep, double field);

}  // namespace korvel
