#pragma once
// Tick marks of a plot axis at "nice" values (1, 2 or 5 times a power of
// ten apart), and their numbers as text.
#include <string>
#include <vector>

namespace korvel::draw {

struct AxisTicks {
  double step = 0;               // distance of two numbered ticks
  int decimals = 0;              // decimals that tell the numbers apart
  std::vector<double> major;     // numbered ticks inside [lo, hi], ascending
  std::vector<double> minor;     // unnumbered ticks between them (and beyond, inside [lo, hi])
};

// Ticks of the range lo..hi (in either order) with about `wanted` numbered
// ticks (at least 2 when the range allows). An empty or non-finite range
// gives no ticks.
AxisTicks NiceTicks(double lo, double hi, int wanted);

// A tick's number with `decimals` decimals and "." as separator; a value
// that rounds to zero is written without a sign.
std::string TickText(double value, int decimals);

}  // namespace korvel::draw
