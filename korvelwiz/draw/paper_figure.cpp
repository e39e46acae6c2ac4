/*
 * Lays out and draws the publication figure of one experiment: a legend, then one block per
 * spectrum, each a spectrum panel above a residual panel with field ticks and an optional g axis,
 * and an optional parameter box. Every size is in points, converted through a Metrics built from
 * the device dpi and width. PaperHeightMm runs these measurements at 72 dpi to find the height a
 * width needs, LayoutPaperFigure places the rectangles, and DrawPaperFigure recomputes the same
 * layout and paints into it. The three use the same helpers for legend rows, box shape and block
 * heights, so a change to one helper changes all of them together.
 */
#include "paper_figure.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "axis_ticks.h"
#include "common/fixed_format.h"
#include "session/derived_quantities.h"
#include "session/presentation.h"
#include "spectra/field_axis.h"

namespace korvel::draw {
namespace {

// h / mu_B [G/GHz]: the field of g = 1 at 1 GHz.
constexpr double kFieldPerGHzAtG1 = 714.4773;

const QColor kInk(0, 0, 0);
const QColor kSimulationRed(214, 0, 0);
const QColor kResidualGrey(70, 70, 70);
const QColor kZeroLine(150, 150, 150);
// Colours that stay apart from each other, from the red of the simulation
// and on grey-scale prints (with the dash patterns below).
const std::array<QColor, kMaxDomains> kComponentColours{QColor(0, 90, 200), QColor(0, 150, 60),
                                                        QColor(150, 60, 170), QColor(230, 120, 0),
                                                        QColor(0, 160, 170)};

// Sizes in points; one point is dpi / 72 device pixels.
struct Metrics {
  double pt = 1;             // device pixels per point
  double small_pt = 7;       // numbers, legend, parameter box
  double label_pt = 8;       // axis titles
  QFont small, label;
  double small_h = 0, label_h = 0;  // line heights [px]
  double tick = 0;                  // major tick length [px]
};

// Fonts are sized in device pixels, rounded and at least 1, so one Metrics serves PDF, SVG and PNG
// alike.
QFont FontOf(double size_px) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size_px))));
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

// With 600 dpi, pt = 8.33 px; 170 mm is 4016 px, or 482 pt, which is at least 340 and gets
// 8/9-point type, while 85 mm (241 pt) keeps 7/8. The threshold of 340 pt lies near 120 mm.
Metrics MetricsOf(double dpi, double width_px) {
  Metrics m;
  m.pt = dpi / 72.0;
  // A double column (170 mm) gets a size larger type than a single one.
  if (width_px / m.pt >= 340) {
    m.small_pt = 8;
    m.label_pt = 9;
  }
  m.small = FontOf(m.small_pt * m.pt);
  m.label = FontOf(m.label_pt * m.pt);
  m.small_h = QFontMetricsF(m.small).height();
  m.label_h = QFontMetricsF(m.label).height();
  m.tick = 3.5 * m.pt;
  return m;
}

// Counts are clamped, so a negative or oversized count in the record never indexes past the fixed
// arrays.
int Spectra(const Tspcmf& exp) { return std::clamp<int>(exp.SpectrumCount, 0, kMaxSpectra); }
int Domains(const Tspcmf& exp) { return std::clamp<int>(exp.DomainCount, 0, kMaxDomains); }

QString UnitName(FieldUnit unit) { return unit == FieldUnit::kGauss ? QStringLiteral("G") : QStringLiteral("mT"); }
// Fields are held in gauss; 1 mT is 10 G, so 3400 G shows as 340 mT.
double InUnit(double gauss, FieldUnit unit) { return unit == FieldUnit::kGauss ? gauss : gauss / 10.0; }

QString PlusMinus(const std::string& ascii) {
  QString s = QString::fromStdString(ascii);
  s.replace(QStringLiteral("+-"), QStringLiteral(" \u00B1 "));
  return s;
}

// "value ± error" with the error to two significant digits; a value without
// error (nothing it depends on was fitted) with `decimals` decimals alone.
QString WithError(double value, double error, int decimals) {
  // The test !(error > 0) also sends zero, negative and NaN errors to the plain value.
  if (!(error > 0)) return QString::fromStdString(common::FormatFixed(value, 1, decimals));
  return PlusMinus(ValueWithErrorText(value, error, decimals));
}

QString DomainName(const Tspcmf& exp, int k) {
  return QStringLiteral("%1 %2").arg(k).arg(QString::fromLatin1(TypeKeyword(exp.Domains[k].type).data(),
                                                                 TypeKeyword(exp.Domains[k].type).size()));
}

// The legend's entries: a sample of the curve's pen and its name.
struct LegendEntry {
  QPen pen;  // width in points, scaled when drawn
  QString name;
};

// k counts from 1; (k - 1) % kMaxDomains picks both the colour and the dash pattern, so domain k
// always gets the same pair and the pairs repeat after kMaxDomains.
QPen ComponentPen(int k) {
  QPen pen(kComponentColours[(k - 1) % kMaxDomains], 0.75);
  static const std::array<QList<qreal>, kMaxDomains> patterns{
      QList<qreal>{6, 3}, QList<qreal>{2, 2}, QList<qreal>{6, 2, 2, 2}, QList<qreal>{10, 3}, QList<qreal>{4, 2, 1, 2}};
  pen.setDashPattern(patterns[(k - 1) % kMaxDomains]);
  return pen;
}
QPen ExperimentPen() { return QPen(kInk, 0.6); }
QPen SimulationPen() { return QPen(kSimulationRed, 1.2); }
QPen ResidualPen() { return QPen(kResidualGrey, 0.6); }

// Component entries appear only with two or more domains, matching DrawPaperFigure, which draws
// component curves only when D >= 2.
std::vector<LegendEntry> LegendOf(const Tspcmf& exp) {
  std::vector<LegendEntry> entries{{ExperimentPen(), QStringLiteral("experiment")},
                                   {SimulationPen(), QStringLiteral("simulation")}};
  if (Domains(exp) >= 2)
    for (int k = 1; k <= Domains(exp); ++k) entries.push_back({ComponentPen(k), DomainName(exp, k)});
  entries.push_back({ResidualPen(), QStringLiteral("residual")});
  return entries;
}

constexpr double kSampleLength = 16;  // legend line sample [pt]

// Rows of the legend laid out from the left across `width` px.
int LegendRows(const std::vector<LegendEntry>& entries, const Metrics& m, double width,
               std::vector<QPointF>* at = nullptr) {
  const QFontMetricsF fm(m.small);
  double x = 0;
  int row = 0;
  for (const LegendEntry& e : entries) {
    const double w = (kSampleLength + 3) * m.pt + fm.horizontalAdvance(e.name) + 9 * m.pt;
    if (x > 0 && x + w > width) {
      x = 0;
      ++row;
    }
    if (at) at->push_back(QPointF(x, row * m.small_h));
    x += w;
  }
  return row + 1;
}

// The parameter box's columns: as many as fit across `width`.
struct BoxShape {
  int columns = 1, rows = 0;
  double column_width = 0;
};
// Columns are as wide as the widest line plus 10 pt, as many as fit, between 1 and the line count;
// for example, 7 lines of 110 pt columns in 300 pt give 2 columns of 4 rows.
BoxShape BoxShapeOf(const QStringList& lines, const Metrics& m, double width) {
  BoxShape b;
  const QFontMetricsF fm(m.small);
  for (const QString& l : lines) b.column_width = std::max(b.column_width, fm.horizontalAdvance(l));
  b.column_width += 10 * m.pt;
  b.columns = std::clamp(static_cast<int>(width / b.column_width), 1, std::max<int>(1, lines.size()));
  b.rows = (static_cast<int>(lines.size()) + b.columns - 1) / b.columns;
  return b;
}

// Vertical pieces of one spectrum block [px].
struct BlockHeights {
  double above = 0;     // g axis or breathing space above the panel
  double spectrum = 0;  // the spectrum panel
  double gap = 0;       // between the spectrum and the residual panel
  double residual = 0;  // the residual panel
  double below = 0;     // ticks, numbers and the axis title
  double Total() const { return above + spectrum + gap + residual + below; }
};

BlockHeights Heights(const Metrics& m, const PaperOptions& o, double width_px, int spectra) {
  BlockHeights h;
  // With a g axis the space above holds a tick, 2 pt, a line of numbers and the "g" title; without
  // it, 4 pt.
  h.above = o.g_axis ? m.tick + 2 * m.pt + m.small_h + m.label_h : 4 * m.pt;
  // The spectrum panel about half as high as a single column is wide, a
  // third of a double column, and lower again in a stack, so that a
  // figure of two or three spectra still fits a page.
  const double share = (width_px / m.pt >= 340 ? 0.32 : 0.46) * (spectra > 1 ? 0.75 : 1.0);
  // A single column at 72 dpi is 241 pt wide, so 0.46 * 241 = 110.9 pt of spectrum and 33.3 pt of
  // residual; 60 pt is the floor.
  h.spectrum = std::max(60 * m.pt, share * width_px);
  h.gap = 3 * m.pt;
  h.residual = 0.3 * h.spectrum;
  h.below = 2 * m.pt + m.small_h + m.label_h + 3 * m.pt;
  return h;
}

// The left margin leaves room for the rotated axis title.
double LeftMargin(const Metrics& m) { return m.label_h + 5 * m.pt; }
double RightMargin(const Metrics& m) { return 12 * m.pt; }

// A box at the right starts at 400 pt, about 141 mm, so a 170 mm figure puts it beside the plot
// and an 85 mm one puts it below.
bool BoxAtRight(const Metrics& m, double width_px) { return width_px / m.pt >= 400; }

}  // namespace

// One heading per domain that has parameters, then only the switched-on rows 1..n-1, then the
// derived quantities, and finally chi^2.
QStringList ParameterLines(const ProjectSettings& settings, const Tspcmf& exp) {
  QStringList lines;
  const int N = Domains(exp);
  for (int k = 1; k <= N; ++k) {
    const Domain& d = exp.Domains[k];
    const int n = ParamCount(d.type);
    if (n == 0) continue;
    QString heading = DomainName(exp, k);
    if (N >= 2) {
      // The weight is the domain's last parameter: slot n of the 1-based Values and Errors arrays,
      // and entry n - 1 of the 0-based Param table.
      const ParamInfo& w = Param(d.type, n - 1);
      heading += QStringLiteral(", weight ") +
                 (RowShowsError(exp, k, n) ? WithError(d.AbsoluteWeight(), d.Errors[n], w.decimals)
                                           : QString::number(d.AbsoluteWeight(), 'f', w.decimals));
    }
    lines << heading;
    for (int row = 1; row < n; ++row) {
      if (!d.Switches[row]) continue;
      const ParamInfo& p = Param(d.type, row - 1);
      QString text = QStringLiteral("  ") + QString::fromLatin1(p.name.data(), p.name.size()) + QStringLiteral(" = ") +
                     WithError(d.Values[row], d.Errors[row], p.decimals);
      if (!p.unit.empty()) text += QLatin1Char(' ') + QString::fromLatin1(p.unit.data(), p.unit.size());
      lines << text;
    }
    const DomainDerived q = DeriveDomainQuantities(settings, exp, k);
    if (q.has_coupling)
      lines << QStringLiteral("  aN = %1 G = %2 MHz")
                   .arg(WithError(q.aN_gauss.value, q.aN_gauss.error, kCouplingDecimals),
                        WithError(q.aN_MHz.value, q.aN_MHz.error, kCouplingDecimals));
    // Each spectrum has its own g_iso; the "(s)" suffix appears only when there are several.
    for (int s = 1; s <= q.spectra; ++s)
      lines << QStringLiteral("  g_iso%1 = %2")
                   .arg(q.spectra > 1 ? QStringLiteral(" (%1)").arg(s) : QString(),
                        WithError(q.g_iso[s].value, q.g_iso[s].error, kGDecimals));
    if (q.has_exchange)
      lines << QStringLiteral("  \u03BD_ex = %1 MHz")
                   .arg(WithError(q.exchange_MHz.value, q.exchange_MHz.error, kCouplingDecimals));
  }
  lines << QStringLiteral("\u03C7\u00B2 = %1").arg(QString::number(exp.Fitness, 'f', 3));
  return lines;
}

// At 72 dpi a pixel is a point, so the layout arithmetic below works directly in points.
double PaperHeightMm(double width_mm, const PaperFigure& figure) {
  // Laid out at 72 dpi, where a pixel is a point.
  const double width_pt = width_mm / 25.4 * 72.0;
  const Metrics m = MetricsOf(72.0, width_pt);
  const Tspcmf& exp = *figure.exp;
  // At least one block is counted, so an experiment without spectra still gets a nonzero height.
  const int N = std::max(1, Spectra(exp));
  double plot_width = width_pt - LeftMargin(m) - RightMargin(m);
  QStringList lines;
  if (figure.options.params) lines = ParameterLines(*figure.settings, exp);
  double box_height = 0;
  if (figure.options.params && !BoxAtRight(m, width_pt)) {
    const BoxShape b = BoxShapeOf(lines, m, width_pt - LeftMargin(m) - RightMargin(m));
    // A box below adds its rows plus 6 pt: the 4 pt padding and 2 pt gap that LayoutPaperFigure
    // uses.
    box_height = b.rows * m.small_h + 6 * m.pt;
  } else if (figure.options.params) {
    // A box at the right narrows the plot, which can add legend rows.
    plot_width -= BoxShapeOf(lines, m, width_pt).column_width;
  }
  const double legend = LegendRows(LegendOf(exp), m, plot_width) * m.small_h + 2 * m.pt;
  const BlockHeights h = Heights(m, figure.options, width_pt, N);
  double height = legend + N * h.Total() + box_height + 2 * m.pt;
  if (figure.options.params && BoxAtRight(m, width_pt))
    height = std::max(height, lines.size() * m.small_h + 10 * m.pt);
  // Points back to millimetres: 72 pt per 25.4 mm.
  return height / 72.0 * 25.4;
}

PaperLayout LayoutPaperFigure(const QRectF& rect, double dpi, const PaperFigure& figure) {
  PaperLayout out;
  const Metrics m = MetricsOf(dpi, rect.width());
  const Tspcmf& exp = *figure.exp;
  const int N = Spectra(exp);
  out.spectra = N;
  double left = rect.left() + LeftMargin(m);
  double right = rect.right() - RightMargin(m);
  double bottom = rect.bottom();
  // The parameter box is placed first, because it takes either a strip at the right (narrowing the
  // panels) or a strip at the bottom (shortening them).
  if (figure.options.params) {
    const QStringList lines = ParameterLines(*figure.settings, exp);
    if (BoxAtRight(m, rect.width())) {
      const BoxShape b = BoxShapeOf(lines, m, rect.width());
      out.params = QRectF(rect.right() - b.column_width, rect.top() + 4 * m.pt, b.column_width,
                          lines.size() * m.small_h + 4 * m.pt);
      right = out.params.left() - 4 * m.pt;
    } else {
      const BoxShape b = BoxShapeOf(lines, m, rect.right() - RightMargin(m) - left);
      const double h = b.rows * m.small_h + 4 * m.pt;
      out.params = QRectF(left, rect.bottom() - h, b.columns * b.column_width, h);
      bottom = out.params.top() - 2 * m.pt;
    }
  }
  // Without spectra only the parameter box is laid out.
  if (N < 1) return out;
  const double legend = LegendRows(LegendOf(exp), m, right - left) * m.small_h + 2 * m.pt;
  // The blocks share what is left in proportion to their natural heights.
  BlockHeights h = Heights(m, figure.options, rect.width(), N);
  const double room = bottom - rect.top() - legend;
  // A height given smaller than the axes need still leaves every panel a
  // sliver rather than a negative height.
  const double stretch =
      std::max(0.05, (room - N * (h.above + h.gap + h.below)) / (N * (h.spectrum + h.residual)));
  h.spectrum *= stretch;
  h.residual *= stretch;
  double y = rect.top() + legend;
  for (int W = 1; W <= N; ++W) {
    y += h.above;
    out.panels[W - 1].spectrum = QRectF(left, y, right - left, h.spectrum);
    y += h.spectrum + h.gap;
    out.panels[W - 1].residual = QRectF(left, y, right - left, h.residual);
    y += h.residual + h.below;
  }
  return out;
}

namespace {

// Draws text centred on x with its top at y (or its bottom at y).
void TextCentred(QPainter& p, double x, double y, const QString& text, bool top) {
  const QFontMetricsF fm(p.font());
  const double w = fm.horizontalAdvance(text);
  p.drawText(QPointF(x - w / 2, top ? y + fm.ascent() : y - fm.descent()), text);
}

QPen Scaled(QPen pen, const Metrics& m) {
  pen.setWidthF(pen.widthF() * m.pt);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

}  // namespace

void DrawPaperFigure(QPainter& p, const QRectF& rect, const PaperFigure& figure) {
  // Point sizes follow the device's logical dpi; without a device they fall back to 72, where a
  // pixel is a point.
  const double dpi = p.device() ? p.device()->logicalDpiX() : 72.0;
  const Metrics m = MetricsOf(dpi, rect.width());
  // The layout is recomputed with the same dpi and rect, so it matches the Metrics above.
  const PaperLayout layout = LayoutPaperFigure(rect, dpi, figure);
  const Tspcmf& exp = *figure.exp;
  const SimBuffers& buf = *figure.buffers;
  const PaperOptions& o = figure.options;
  const int N = layout.spectra;
  const int D = Domains(exp);

  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.fillRect(rect, Qt::white);
  const QPen frame_pen = Scaled(QPen(kInk, 0.6), m);

  // The legend across the top, over the first panel.
  if (N >= 1) {
    const std::vector<LegendEntry> entries = LegendOf(exp);
    std::vector<QPointF> at;
    const QRectF first = layout.panels[0].spectrum;
    LegendRows(entries, m, first.width(), &at);
    p.setFont(m.small);
    const QFontMetricsF fm(m.small);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const QPointF origin(first.left() + at[i].x(), rect.top() + 1 * m.pt + at[i].y());
      const double mid = origin.y() + m.small_h / 2;
      p.setPen(Scaled(entries[i].pen, m));
      p.drawLine(QPointF(origin.x(), mid), QPointF(origin.x() + kSampleLength * m.pt, mid));
      p.setPen(kInk);
      p.drawText(QPointF(origin.x() + (kSampleLength + 3) * m.pt, origin.y() + fm.ascent()), entries[i].name);
    }
  }

  // A single polygon of kPoints points is refilled for every curve.
  QPolygonF line(kPoints);
  for (int W = 1; W <= N; ++W) {
    const PanelRects& panel = layout.panels[W - 1];
    const QRectF& sr = panel.spectrum;
    const QRectF& rr = panel.residual;
    const Tspcsf& sp = exp.Spectra[W];
    const double b_first = FieldOfPoint(sp.CenterField, sp.Sweep, 1);
    const double b_last = FieldOfPoint(sp.CenterField, sp.Sweep, kPoints);
    // The x axis runs from the field of point 1 to that of point kPoints; curves are spaced evenly
    // by index, and ticks are placed by field.
    auto x_of_field = [&](double gauss) { return sr.left() + (gauss - b_first) / (b_last - b_first) * sr.width(); };
    auto x_of_point = [&](int l) { return sr.left() + (l - 1) / double(kPoints - 1) * sr.width(); };

    const Spectrum1024& e = buf.ExpCorrected[W];
    const Spectrum1024& f = buf.SimTotal[W];
    // lo and hi start at 0, so the zero level is always inside the panel's range.
    double lo = 0, hi = 0, res = 0;
    for (int l = 1; l <= kPoints; ++l) {
      lo = std::min({lo, e[l], f[l]});
      hi = std::max({hi, e[l], f[l]});
      // Component curves widen the range only when there are two or more of them, matching what is
      // drawn.
      for (int k = 1; k <= D && D >= 2; ++k) {
        lo = std::min(lo, buf.SimDomains[W][k][l]);
        hi = std::max(hi, buf.SimDomains[W][k][l]);
      }
      res = std::max(res, std::abs(e[l] - f[l]));
    }
    // A flat spectrum gets a range of 1, so the scale below stays finite.
    if (!(hi > lo)) hi = lo + 1;
    // A line of the panel's name leaves room at the top in a stack.
    const double headroom = N > 1 ? m.small_h + 2 * m.pt : 2 * m.pt;
    const double pad = 0.04 * (hi - lo);
    lo -= pad;
    hi += pad;
    const double scale = (sr.height() - headroom - 2 * m.pt) / (hi - lo);  // px per unit
    auto y_of = [&](double v) { return sr.bottom() - 2 * m.pt - (v - lo) * scale; };

    // Curves, clipped to their panel: components under the experiment,
    // the simulation on top.
    p.save();
    p.setClipRect(sr);
    if (D >= 2) {
      for (int k = 1; k <= D; ++k) {
        for (int l = 1; l <= kPoints; ++l) line[l - 1] = QPointF(x_of_point(l), y_of(buf.SimDomains[W][k][l]));
        p.setPen(Scaled(ComponentPen(k), m));
        p.drawPolyline(line);
      }
    }
    for (int l = 1; l <= kPoints; ++l) line[l - 1] = QPointF(x_of_point(l), y_of(e[l]));
    p.setPen(Scaled(ExperimentPen(), m));
    p.drawPolyline(line);
    for (int l = 1; l <= kPoints; ++l) line[l - 1] = QPointF(x_of_point(l), y_of(f[l]));
    p.setPen(Scaled(SimulationPen(), m));
    p.drawPolyline(line);
    p.restore();

    // The residual: zero in the middle, at the spectrum's scale times a
    // factor of 1, 2 or 5 times a power of ten that lets it fill up to
    // three quarters of its half height.
    double factor = 1;
    if (res > 0) {
      const double room = 0.75 * rr.height() / 2 / (res * scale);
      const double power = std::pow(10.0, std::floor(std::log10(room)));
      factor = power;
      for (double c : {2.0, 5.0, 10.0})
        if (c * power <= room) factor = c * power;
    }
    const double zero = rr.center().y();
    p.save();
    p.setClipRect(rr);
    QPen zero_pen = Scaled(QPen(kZeroLine, 0.5), m);
    zero_pen.setStyle(Qt::DashLine);
    p.setPen(zero_pen);
    p.drawLine(QPointF(rr.left(), zero), QPointF(rr.right(), zero));
    // The residual is drawn at the spectrum's scale times the factor, upward from the panel's
    // middle.
    for (int l = 1; l <= kPoints; ++l) line[l - 1] = QPointF(x_of_point(l), zero - (e[l] - f[l]) * scale * factor);
    p.setPen(Scaled(ResidualPen(), m));
    p.drawPolyline(line);
    p.restore();

    // Frames, ticks, numbers and titles.
    p.setPen(frame_pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(sr);
    p.drawRect(rr);
    const double b_lo = InUnit(b_first, o.unit), b_hi = InUnit(b_last, o.unit);
    // About one numbered tick per 40 pt of panel width, never fewer than 3 wanted.
    const AxisTicks ticks = NiceTicks(b_lo, b_hi, std::max(3, static_cast<int>(sr.width() / m.pt / 40)));
    // Ticks are chosen in the shown unit and converted back to gauss for placement.
    auto x_of_unit = [&](double v) { return x_of_field(o.unit == FieldUnit::kGauss ? v : v * 10.0); };
    p.setFont(m.small);
    for (double v : ticks.major) {
      const double x = x_of_unit(v);
      p.setPen(frame_pen);
      for (const QRectF& r : {sr, rr}) {
        p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() - m.tick));
        // Top-edge ticks go on the spectrum panel only without a g axis, which uses that edge.
        if (r == rr || !o.g_axis) p.drawLine(QPointF(x, r.top()), QPointF(x, r.top() + m.tick));
      }
      p.setPen(kInk);
      // Numbers are written once, under the residual panel.
      TextCentred(p, x, rr.bottom() + 2 * m.pt, QString::fromStdString(TickText(v, ticks.decimals)), true);
    }
    p.setPen(frame_pen);
    for (double v : ticks.minor) {
      const double x = x_of_unit(v);
      for (const QRectF& r : {sr, rr}) p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() - m.tick / 2));
    }
    p.setFont(m.label);
    p.setPen(kInk);
    TextCentred(p, sr.center().x(), rr.bottom() + 2 * m.pt + m.small_h,
                QStringLiteral("Magnetic field (%1)").arg(UnitName(o.unit)), true);

    // g = 714.4773 * nu / B with B in G and nu in GHz: at 9.5 GHz, 3390 G gives 2.0022. High field
    // means low g, so the range runs from b_last to b_first.
    if (o.g_axis && sp.Frequency > 0) {
      // g = h nu / (mu_B B) with the recorded frequency: the g value each
      // field has in this measurement.
      const double nu = sp.Frequency;
      const AxisTicks g = NiceTicks(kFieldPerGHzAtG1 * nu / b_last, kFieldPerGHzAtG1 * nu / b_first,
                                    std::max(3, static_cast<int>(sr.width() / m.pt / 40)));
      p.setFont(m.small);
      for (double v : g.major) {
        // Each g tick goes back to its field, B = 714.4773 * nu / g, so the g ticks are not evenly
        // spaced.
        const double x = x_of_field(kFieldPerGHzAtG1 * nu / v);
        p.setPen(frame_pen);
        p.drawLine(QPointF(x, sr.top()), QPointF(x, sr.top() + m.tick));
        p.setPen(kInk);
        TextCentred(p, x, sr.top() - 2 * m.pt, QString::fromStdString(TickText(v, g.decimals)), false);
      }
      p.setPen(frame_pen);
      for (double v : g.minor) {
        const double x = x_of_field(kFieldPerGHzAtG1 * nu / v);
        p.drawLine(QPointF(x, sr.top()), QPointF(x, sr.top() + m.tick / 2));
      }
      p.setFont(m.label);
      p.setPen(kInk);
      TextCentred(p, sr.center().x(), sr.top() - 2 * m.pt - m.small_h, QStringLiteral("g"), false);
    }

    // The vertical titles: arbitrary units, and the residual's factor.
    p.setFont(m.label);
    p.setPen(kInk);
    p.save();
    // The title is turned about a point 3 pt left of the panel and drawn with its bottom at that
    // point.
    p.translate(sr.left() - 3 * m.pt, sr.center().y());
    p.rotate(-90);
    TextCentred(p, 0, 0, QStringLiteral("EPR signal (a.u.)"), false);
    p.restore();
    p.setFont(m.small);
    // A factor of 1 is not shown in the title.
    const QString residual_title = factor == 1 ? QStringLiteral("residual")
                                               : QStringLiteral("residual \u00D7%1").arg(factor);
    p.drawText(QPointF(rr.left() + 3 * m.pt, rr.top() + 1.5 * m.pt + QFontMetricsF(m.small).ascent()),
               residual_title);
    // In a stack each panel is labelled a, b, c... with its file name and its frequency to 4
    // decimals.
    if (N > 1) {
      p.drawText(QPointF(sr.left() + 3 * m.pt, sr.top() + 1.5 * m.pt + QFontMetricsF(m.small).ascent()),
                 QStringLiteral("%1  %2, %3 GHz")
                     .arg(QChar('a' + W - 1))
                     .arg(QString::fromStdString(sp.FileName))
                     .arg(sp.Frequency, 0, 'f', 4));
    }
  }

  if (o.params && !layout.params.isEmpty()) {
    const QStringList lines = ParameterLines(*figure.settings, exp);
    // Measuring again with the box's own width, plus 1 against rounding, gives the layout's
    // columns back: one at the right, and the same count below.
    const BoxShape b = BoxShapeOf(lines, m, layout.params.width() + 1);
    p.setFont(m.small);
    p.setPen(kInk);
    const QFontMetricsF fm(m.small);
    for (int i = 0; i < lines.size(); ++i) {
      // Lines fill the box column by column, down one column before moving to the next.
      const int column = i / std::max(1, b.rows), row = i % std::max(1, b.rows);
      p.drawText(QPointF(layout.params.left() + 4 * m.pt + column * b.column_width,
                         layout.params.top() + 2 * m.pt + row * m.small_h + fm.ascent()),
                 lines[i]);
    }
  }
  p.restore();
}

}  // namespace korvel::draw
