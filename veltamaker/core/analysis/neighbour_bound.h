#pragma once
// The lower bound of the kernel-width factor that the analysed solutions
// themselves set. The S/N rule narrows the kernels as the spectrum gets
// cleaner, because the solutions of a cleaner spectrum scatter less; but
// their scatter does not shrink below what the optimizer's convergence and
// the model leave, so past some S/N the rule would make kernels narrower
// than the spacing of the solutions, every point would see only itself and
// no cluster, slice or domain solution would form.
#include <array>

#include "analysis/analysis_state.h"

namespace velta {

// The median, over the points, of the distance to the kBoundNeighbours-th
// nearest other point, in the metric of the density and clustering steps
// (root mean square over the dimensions of the coordinate differences, each
// in units of AxisRange[k] x widths[k]); widths are the kernel widths at
// factor 1, dimensions 0..DimCount-1. A factor at least this large gives
// half the points that many neighbours within one width. 0 when there are
// no more points than kBoundNeighbours. Uses the state's work arrays;
// allocates nothing.
double NeighbourFactor(AnalysisState& state, const std::array<double, kMaxDims + 1>& widths);

}  // namespace velta
