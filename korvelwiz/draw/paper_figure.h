#pragma once
// The figure of a fit as a journal prints it: on white, per spectrum a
// panel with the experiment (black, thin) and the simulation (red, thick),
// the weighted components (dashed, one colour and dash pattern each) when
// there are two or more, a legend, below it the residual (experiment -
// simulation) in a panel of its own on the same field axis, zero in its
// middle, magnified by a stated factor when small, and the field axis with
// ticks and numbers in mT or G; optionally a g-value axis on top of each
// panel and a box with the fitted parameters, their errors, the derived
// quantities and chi^2. The spectra of a multi-spectrum experiment are
// stacked, each with its own axes. Sizes are in points of the device (its
// logical dots per inch), so the same figure paints a QImage, a PDF page
// and an SVG file alike.
#include <QRectF>
#include <QString>
#include <QStringList>

#include "engine/sim_buffers.h"
#include "project/records.h"

class QPainter;

namespace korvel::draw {

enum class FieldUnit { kMilliTesla, kGauss };

struct PaperOptions {
  FieldUnit unit = FieldUnit::kMilliTesla;
  bool g_axis = false;  // g = h nu / (mu_B B) on top, nu the recorded frequency
  bool params = false;  // the parameter box
};

// What the figure shows: an experiment (its spectra, domains, values,
// errors and switches, after the simulation whose buffers are given) and
// the project's tensors for the derived quantities.
struct PaperFigure {
  const ProjectSettings* settings = nullptr;
  const Tspcmf* exp = nullptr;
  const SimBuffers* buffers = nullptr;
  PaperOptions options;
  QString title;  // the files' title (not drawn): experiment, spectra, chi^2
};

// Where the parts of spectrum W's block lie, in the painter's coordinates.
struct PanelRects {
  QRectF spectrum;  // the frame of the spectrum panel
  QRectF residual;  // the frame of the residual panel, below it; zero at its middle
};

struct PaperLayout {
  int spectra = 0;
  PanelRects panels[kMaxSpectra];
  QRectF params;  // the parameter box (empty without one)
};

// The lines of the parameter box: per domain a heading ("1 mem, weight
// 0.62 ± 0.03"), its fitted (switched) parameters with errors, aN, g_iso
// and the exchange frequency; then chi^2.
QStringList ParameterLines(const ProjectSettings& settings, const Tspcmf& exp);

// Height in millimetres a figure `width_mm` wide needs for its spectra,
// axes and (when asked for) its parameter box.
double PaperHeightMm(double width_mm, const PaperFigure& figure);

// The layout DrawPaperFigure uses in `rect` on a device of `dpi` dots per
// inch.
PaperLayout LayoutPaperFigure(const QRectF& rect, double dpi, const PaperFigure& figure);

// Paints the figure into `rect` (device pixels of the painter's device).
void DrawPaperFigure(QPainter& painter, const QRectF& rect, const PaperFigure& figure);

}  // namespace korvel::draw
