#pragma once
// Writing the paper figure of a fit to a PDF, SVG or PNG file at a size
// in millimetres.
#include <QString>

#include <string>

#include "paper_figure.h"

namespace korvel::draw {

// Width and height in millimetres; a height of 0 is the height the figure
// needs at that width (PaperHeightMm).
struct FigureSize {
  double width_mm = 85;
  double height_mm = 0;
};

// "85mm" (a single journal column), "170mm" (a double one), "W" or "Wmm"
// for a width, "WxH" or "WmmxHmm" for both, in millimetres, each between
// 20 and 1000. Returns false with `error` set for anything else.
bool ParseFigureSize(const std::string& text, FigureSize& size, std::string& error);

// Writes the figure to `path` as "pdf" (vector, fonts embedded), "svg"
// (vector, texts as text) or "png" (at `dpi` dots per inch, recorded in
// the file). Returns an error text, empty on success; the file is written
// beside the target and renamed over it, so a failed write leaves an older
// picture intact.
QString SavePaperFigure(const QString& path, const QString& format, const PaperFigure& figure, FigureSize size,
                        int dpi = 600);

}  // namespace korvel::draw
