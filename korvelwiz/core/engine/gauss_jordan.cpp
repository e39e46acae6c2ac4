/*
 * Supplies the diagnostic's header and CR LF line end, plus the non-template entry point running
 * the elimination at the full 100 x 100 capacity.
 */
#include "engine/gauss_jordan.h"

namespace korvel {

namespace gauss_jordan_detail {

std::string DiagnosticHeader() { return "Singular matrix detected during GaussJ in STDCalc calculation\r\n"; }

void AppendCrLf(std::string& text) { text += "\r\n"; }

}  // namespace gauss_jordan_detail

bool GaussJordan(GaussMatrix& a, int np, GaussRhs& b, int m, const DiagnosticSink& sink) {
  return GaussJordan<kGaussMaxOrder, kGaussMaxOrder>(a, np, b, m, sink);
}

}  // namespace korvel
