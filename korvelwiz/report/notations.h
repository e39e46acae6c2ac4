#pragma once
// Number notations of the printed report. "." is the decimal separator.
#include <string>

namespace korvel::report {

// Fixed point with exactly k decimals; when the integer part has more than
// p digits, exponent notation with p significant digits instead
// (FixedText(12.3, 5, 3) == "12.300", FixedText(123456, 3, 0) == "1.23E+05").
std::string FixedText(double v, int p, int k);

// At most p significant digits with trailing zeros and a trailing decimal
// point removed; exponent notation (mantissa, "E", sign, at least k exponent
// digits) when the integer part has more than p digits or 0 < |v| < 0.00001
// (GeneralText(2.0088, 5, 4) == "2.0088", GeneralText(6.2, 3, 1) == "6.2",
// GeneralText(1234, 3, 1) == "1.23E+3").
std::string GeneralText(double v, int p, int k);

}  // namespace korvel::report
