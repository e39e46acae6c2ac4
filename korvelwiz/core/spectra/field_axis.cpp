/*
 * Converts between a fractional 1-based point and its field in G; the two functions invert each
 * other about midpoint 512.5.
 */
#include "spectra/field_axis.h"

namespace korvel {

double FieldOfPoint(double center_field, double sweep, double point) {
  return center_field + sweep * (point - 512.5) / 1023.0;
}

double PointOfField(double center_field, double sweep, double field) {
  return 512.5 + (field - center_field) * 1023.0 / sweep;
}

}  // namespace korvel
