#include "report_pages.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "axis_ticks.h"
#include "spectra/field_axis.h"

namespace korvel::print {
namespace {

using report::PageUnits;

int Round(double x) { return static_cast<int>(std::nearbyint(x)); }

// Texts of the report are 8-bit; file names come as stored (UTF-8 on this
// platform), the rest is ASCII but for the 0xB1 plus-minus byte.
QString FromEightBit(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
QString FromFileName(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A condensed sans face keeps the longest lines (the 12 pt headers, line 1
// of the settings page) inside the page; no shaping, so that "fi" stays two
// letters for whoever searches the PDF's text.
void SetFont(QPainter& p, int points, bool bold) {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStretch(QFont::Condensed);
  f.setStyleStrategy(QFont::PreferNoShaping);
  f.setPointSize(points);
  f.setBold(bold);
  p.setFont(f);
}

// Text with its top-left corner at (x, y).
void TextAt(QPainter& p, int x, int y, const QString& text) {
  p.drawText(QPoint(x, y + QFontMetrics(p.font(), p.device()).ascent()), text);
}

void Header(QPainter& p, const PageUnits& u, const std::string& title, const std::string& mtp_file_name,
            bool bold) {
  SetFont(p, 12, bold);
  TextAt(p, u.G, u.H, FromEightBit(title));
  SetFont(p, 10, bold);
  TextAt(p, u.G, Round(1.6 * u.H), FromEightBit(report::ProjectFileLine("")) + FromFileName(mtp_file_name));
}

void ListLines(QPainter& p, const PageUnits& u, const std::vector<report::ListLine>& lines) {
  const int bottom = 30 * u.H;
  for (const report::ListLine& l : lines) {
    const int y = report::ListLineY(u, l.m);
    if (y >= bottom) break;  // no second page: what falls below the page is lost
    SetFont(p, 9, l.bold);
    TextAt(p, u.G, y, FromEightBit(l.text));
  }
}

// A curve of Wd columns from x = 5 G, value i at x = 5 G + i (column 1 at
// 5 G itself).
void Curve(QPainter& p, const PageUnits& u, int R, int W, const Spectrum1024& curve, double offset,
           QPolygon& line) {
  line.resize(u.Wd);
  for (int i = 1; i <= u.Wd; ++i) {
    const int x = i == 1 ? 5 * u.G : 5 * u.G + i;
    line[i - 1] = QPoint(x, report::CurveY(u, R, W, report::SampleCurve(curve, i, u.Wd), offset));
  }
  p.drawPolyline(line);
}

// A curve of Wd columns mapped by `to_y` (from the column's value).
template <typename Map>
void MappedCurve(QPainter& p, const PageUnits& u, Map&& to_y, QPolygon& line) {
  line.resize(u.Wd);
  for (int i = 1; i <= u.Wd; ++i) line[i - 1] = QPoint(i == 1 ? 5 * u.G : 5 * u.G + i, to_y(i));
  p.drawPolyline(line);
}

void SetPenWidth(QPainter& p, int width) {
  QPen pen = p.pen();
  pen.setWidth(width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
}

void ScaleBarOf(QPainter& p, const PageUnits& u, int R, int W, double sweep) {
  const report::ScaleBar bar = report::ScaleBarOf(u, R, W, sweep);
  SetPenWidth(p, kThickPen);
  p.drawLine(bar.x_right, bar.y, bar.x_left, bar.y);
  // On the paper's white, so that the residual drawn under it in a low
  // band (four or five spectra) does not run through the text.
  const QString text = QStringLiteral("1 mT");
  const QFontMetrics fm(p.font(), p.device());
  p.fillRect(QRect(bar.text_x, bar.text_y, fm.horizontalAdvance(text), fm.height()), Qt::white);
  TextAt(p, bar.text_x, bar.text_y, text);
}

// The field axis of a spectrum along the plot, in mT as the scale bar:
// a line, ticks at round fields and their numbers below, the unit at its
// right end.
void FieldAxis(QPainter& p, const PageUnits& u, const report::ExperimentBand& band, const Tspcsf& s) {
  if (!(s.Sweep > 0)) return;
  SetPenWidth(p, kThinPen);
  const int left = 5 * u.G, right = 5 * u.G + u.Wd;
  p.drawLine(left, band.axis_y, right, band.axis_y);
  const double first = FieldOfPoint(s.CenterField, s.Sweep, 1) / 10.0;
  const double last = FieldOfPoint(s.CenterField, s.Sweep, kPoints) / 10.0;
  const draw::AxisTicks ticks = draw::NiceTicks(first, last, 7);
  const int tick = Round(0.15 * u.H);
  const QFontMetrics fm(p.font(), p.device());
  for (double v : ticks.major) {
    const int x = Round(report::FieldX(u, s.CenterField, s.Sweep, v * 10.0));
    p.drawLine(x, band.axis_y, x, band.axis_y + tick);
    const QString text = QString::fromStdString(draw::TickText(v, ticks.decimals));
    TextAt(p, x - fm.horizontalAdvance(text) / 2, band.axis_y + tick, text);
  }
  for (double v : ticks.minor) {
    const int x = Round(report::FieldX(u, s.CenterField, s.Sweep, v * 10.0));
    p.drawLine(x, band.axis_y, x, band.axis_y + tick / 2);
  }
  TextAt(p, right + Round(0.2 * u.G), band.axis_y - fm.height() / 2, QStringLiteral("mT"));
}

int Spectra(const Tspcmf& exp) { return std::clamp<int>(exp.SpectrumCount, 0, kMaxSpectra); }

}  // namespace

void DrawSettingsPage(QPainter& p, const PageUnits& u, const ProjectSettings& settings,
                      const std::string& mtp_file_name, const report::PrintTime& when) {
  p.save();
  Header(p, u, report::SettingsTitle(when), mtp_file_name, true);
  ListLines(p, u, report::SettingsLines(settings));
  p.restore();
}

void DrawExperimentPage(QPainter& p, const PageUnits& u, const ExperimentPage& page) {
  const Tspcmf& exp = *page.exp;
  const SimBuffers& buf = *page.buffers;
  p.save();
  Header(p, u, report::ExperimentTitle(page.J, page.when), page.mtp_file_name, true);
  TextAt(p, u.G, Round(2.2 * u.H), FromEightBit(report::FitnessLine(exp)));
  ListLines(p, u, report::DomainLines(exp, page.settings));
  SetFont(p, 9, false);
  const int R = report::BandHeight(u, Spectra(exp));
  QPolygon line;
  for (int W = 1; W <= Spectra(exp); ++W) {
    const Tspcsf& s = exp.Spectra[W];
    TextAt(p, 5 * u.G, Round(2.6 * u.H + (W - 1) * R), FromFileName(s.FileName));
    TextAt(p, 5 * u.G, 3 * u.H + (W - 1) * R, FromEightBit(report::ConditionsText(s)));
    const report::ExperimentBand band = report::ExperimentBandOf(u, R, W);
    const Spectrum1024& e = buf.ExpCorrected[W];
    const Spectrum1024& f = buf.SimTotal[W];
    auto sample = [&](const Spectrum1024& c, int i) { return report::SampleCurve(c, i, u.Wd); };
    SetPenWidth(p, kThinPen);
    MappedCurve(p, u, [&](int i) { return report::ExperimentCurveY(band, sample(e, i)); }, line);
    SetPenWidth(p, kThickPen);
    MappedCurve(p, u, [&](int i) { return report::ExperimentCurveY(band, sample(f, i)); }, line);
    // The residual at the curves' scale below them, around a dashed zero.
    QPen zero = p.pen();
    zero.setWidth(2);
    zero.setStyle(Qt::DashLine);
    p.setPen(zero);
    p.drawLine(5 * u.G, Round(band.residual_zero), 5 * u.G + u.Wd, Round(band.residual_zero));
    zero.setStyle(Qt::SolidLine);
    p.setPen(zero);
    SetPenWidth(p, kThinPen);
    MappedCurve(p, u, [&](int i) { return report::ResidualY(band, sample(e, i) - sample(f, i)); }, line);
    FieldAxis(p, u, band, s);
    ScaleBarOf(p, u, R, W, s.Sweep);
  }
  p.restore();
}

void DrawComponentPage(QPainter& p, const PageUnits& u, const ExperimentPage& page) {
  const Tspcmf& exp = *page.exp;
  const SimBuffers& buf = *page.buffers;
  p.save();
  Header(p, u, report::ExperimentTitle(page.J, page.when), page.mtp_file_name, false);
  TextAt(p, u.G, Round(2.2 * u.H), FromEightBit(report::FitnessLine(exp)));
  SetFont(p, 9, false);
  const int R = report::BandHeight(u, Spectra(exp));
  const int N = std::clamp<int>(exp.DomainCount, 0, kMaxDomains);
  QPolygon line;
  for (int W = 1; W <= Spectra(exp); ++W) {
    // The header names the experiment by number only; its spectra are named
    // where they are drawn, as on the experiment page.
    TextAt(p, 5 * u.G, Round(2.6 * u.H + (W - 1) * R), FromFileName(exp.Spectra[W].FileName));
    TextAt(p, 5 * u.G, 3 * u.H + (W - 1) * R, FromEightBit(report::ConditionsText(exp.Spectra[W])));
    SetPenWidth(p, kThinPen);
    for (int S = 1; S <= N; ++S) {
      const double offset = ((S - 1) - (N - 1) / 2.0) * 0.1;
      Curve(p, u, R, W, buf.SimDomains[W][S], offset, line);
      TextAt(p, u.G, Round(2.85 * u.H + (offset + W - 0.5) * R), FromEightBit(report::DomainCaption(exp, S)));
    }
    ScaleBarOf(p, u, R, W, exp.Spectra[W].Sweep);
  }
  p.restore();
}

}  // namespace korvel::print
