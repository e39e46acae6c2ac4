// The paper figure drawn into images and SVG files: its axis numbers, the
// residual panel, the legend and the colours of the curves, on a synthetic
// two-component fit whose curves are known.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "axis_ticks.h"
#include "figure_files.h"
#include "paper_figure.h"
#include "spectra/field_axis.h"

namespace korvel::draw {
namespace {

// A first-derivative Gaussian line at point c with width w (points).
double Line(int l, double c, double w) {
  // The shape is positive below c, negative above it and zero at c, with extremes of about ±0.607
  // at x = ∓1.
  const double x = (l - c) / w;
  return -x * std::exp(-0.5 * x * x);
}

struct Fit {
  ProjectSettings settings;
  Tspcmf exp;
  // The figure keeps raw pointers to these members, so a Fit must outlive every figure and render
  // made from it.
  std::unique_ptr<SimBuffers> buf = MakeSimBuffers();
};

// Two iso components over one spectrum 3334..3434 G at 9.5 GHz; the
// experiment is the simulation plus `bump` at point 700.
std::unique_ptr<Fit> TwoComponents(double bump, int spectra = 1) {
  auto f = std::make_unique<Fit>();
  // These tensors feed only the aN and g_iso lines of the parameter box, whose labels alone are
  // checked.
  f->settings.gxx = 2.0088;
  f->settings.gyy = 2.0061;
  f->settings.gzz = 2.0027;
  f->settings.Axx = 6.2;
  f->settings.Ayy = 5.9;
  f->settings.Azz = 33.5;
  Tspcmf& e = f->exp;
  e.SpectrumCount = spectra;
  e.DomainCount = 2;
  e.Fitness = 1.25f;
  for (int W = 1; W <= spectra; ++W) {
    e.Spectra[W].FileName = "a" + std::to_string(W) + ".dat";
    // Each spectrum is centred 100 G above the previous one, so three spectra span 333.4, 343.4
    // and 353.4 mT onward.
    e.Spectra[W].CenterField = 3384 + 100 * (W - 1);
    e.Spectra[W].Sweep = 100;
    e.Spectra[W].Frequency = 9.5;
  }
  for (int k = 1; k <= 2; ++k) {
    Domain& d = e.Domains[k];
    d.type = kIso;
    // Index 0 is the weight (0.6 and 0.4); switch and error 2 make tc a fitted parameter printed
    // as 1.000 ± 0.040 ns.
    d.Values.fill(1.0);
    d.Values[0] = k == 1 ? 0.6 : 0.4;
    d.Switches[2] = true;  // tc
    d.Errors[2] = 0.04;
  }
  // Component 1 is a narrow line at point 400 and component 2 a wider one at 600; the experiment
  // equals their sum except at point 700, so with bump 0 the residual is exactly zero.
  for (int W = 1; W <= spectra; ++W)
    for (int l = 1; l <= kPoints; ++l) {
      f->buf->SimDomains[W][1][l] = 0.6 * Line(l, 400, 30);
      f->buf->SimDomains[W][2][l] = 0.4 * Line(l, 600, 60);
      f->buf->SimTotal[W][l] = f->buf->SimDomains[W][1][l] + f->buf->SimDomains[W][2][l];
      f->buf->ExpCorrected[W][l] = f->buf->SimTotal[W][l] + (l == 700 ? bump : 0.0);
    }
  return f;
}

// Default options: mT, no g axis, no parameter box.
PaperFigure FigureOf(const Fit& f, PaperOptions o = {}) {
  PaperFigure figure;
  figure.settings = &f.settings;
  figure.exp = &f.exp;
  figure.buffers = f.buf.get();
  figure.options = o;
  return figure;
}

// The figure is saved through SavePaperFigure and read back as text; a default FigureSize leaves
// the size to SavePaperFigure.
QString SvgOf(const PaperFigure& figure, const QTemporaryDir& dir, FigureSize size = {}) {
  const QString path = dir.filePath(QStringLiteral("figure.svg"));
  const QString error = SavePaperFigure(path, QStringLiteral("svg"), figure, size);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

// The numbers written as texts of the SVG, in order of appearance.
QStringList SvgTexts(const QString& svg) {
  QStringList texts;
  static const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
  // Only text elements without nested tags match, and surrounding spaces are trimmed.
  for (auto it = text.globalMatch(svg); it.hasNext();) texts << it.next().captured(1).trimmed();
  return texts;
}

QList<double> Numbers(const QStringList& texts) {
  QList<double> out;
  for (const QString& t : texts) {
    bool ok = false;
    // Texts that are not numbers, such as titles and legend names, are dropped, leaving the axis
    // numbers in order.
    const double v = t.toDouble(&ok);
    if (ok) out << v;
  }
  return out;
}

TEST(AxisTicks, NiceStepsBetweenTheEnds) {
  // 333.4..343.4 asked for about 5 ticks gives step 2 and the multiples 334, 336, ..., 342 inside
  // the range.
  const AxisTicks mT = NiceTicks(333.4, 343.4, 5);
  EXPECT_DOUBLE_EQ(mT.step, 2.0);
  ASSERT_EQ(mT.major.size(), 5u);
  EXPECT_DOUBLE_EQ(mT.major.front(), 334.0);
  EXPECT_DOUBLE_EQ(mT.major.back(), 342.0);
  // Reversed ends, as on a g axis, where g falls as the field rises.
  const AxisTicks g = NiceTicks(2.0302, 1.9714, 6);  // either order
  EXPECT_DOUBLE_EQ(g.step, 0.01);
  EXPECT_EQ(g.decimals, 2);
  EXPECT_EQ(TickText(g.major.front(), g.decimals), "1.98");
  // A value just below zero prints without a minus sign.
  EXPECT_EQ(TickText(-0.00001, 2), "0.00");
  // Equal ends or a NaN end yield no ticks.
  EXPECT_TRUE(NiceTicks(1, 1, 5).major.empty());
  EXPECT_TRUE(NiceTicks(0, NAN, 5).major.empty());
}

struct UnitCase {
  const char* name;
  FieldUnit unit;
  double first, last;  // the spectrum's ends in the unit
};

class FieldAxisNumbers : public ::testing::TestWithParam<UnitCase> {};

// The axis numbers span the spectrum's ends: the first within one step
// above its start, the last within one step below its end.
TEST_P(FieldAxisNumbers, SpanTheSpectrumsEnds) {
  const UnitCase& c = GetParam();
  const auto fit = TwoComponents(0);
  PaperOptions o;
  o.unit = c.unit;
  QTemporaryDir dir;
  const QString svg = SvgOf(FigureOf(*fit, o), dir);
  const QList<double> numbers = Numbers(SvgTexts(svg));
  ASSERT_GE(numbers.size(), 3);
  // The step comes from the first two numbers, so the field axis numbers must come first among the
  // SVG's numeric texts.
  const double step = numbers[1] - numbers[0];
  EXPECT_GT(step, 0);
  EXPECT_GE(numbers.front(), c.first - 1e-9);
  EXPECT_LT(numbers.front(), c.first + step);
  EXPECT_LE(numbers.back(), c.last + 1e-9);
  EXPECT_GT(numbers.back(), c.last - step);
  EXPECT_TRUE(svg.contains(c.unit == FieldUnit::kGauss ? QStringLiteral("Magnetic field (G)")
                                                       : QStringLiteral("Magnetic field (mT)")));
}

// The name generator gives each instance its unit's name, e.g. SpanTheSpectrumsEnds/mT.
INSTANTIATE_TEST_SUITE_P(Units, FieldAxisNumbers,
                         ::testing::Values(UnitCase{"mT", FieldUnit::kMilliTesla, 333.4, 343.4},
                                           UnitCase{"G", FieldUnit::kGauss, 3334, 3434}),
                         [](const ::testing::TestParamInfo<UnitCase>& param_info) { return std::string(param_info.param.name); });

TEST(PaperFigure, TheLegendNamesEveryCurve) {
  const auto fit = TwoComponents(0);
  QTemporaryDir dir;
  const QStringList texts = SvgTexts(SvgOf(FigureOf(*fit), dir));
  // Components are named by domain number and type, and the residual panel has a legend entry too.
  for (const char* name : {"experiment", "simulation", "1 iso", "2 iso", "residual"})
    EXPECT_TRUE(texts.contains(QString::fromLatin1(name))) << name;
}

TEST(PaperFigure, TheGAxisCarriesTheGValuesOfTheSweep) {
  const auto fit = TwoComponents(0);
  PaperOptions o;
  o.g_axis = true;
  QTemporaryDir dir;
  const QStringList texts = SvgTexts(SvgOf(FigureOf(*fit, o), dir));
  // 714.4773 * 9.5 / 3434 = 1.977 .. 714.4773 * 9.5 / 3334 = 2.036.
  EXPECT_TRUE(texts.contains(QStringLiteral("2.00")));
  EXPECT_TRUE(texts.contains(QStringLiteral("g")));
}

TEST(PaperFigure, TheParameterBoxShowsErrorsDerivedQuantitiesAndChiSquare) {
  const auto fit = TwoComponents(0);
  PaperOptions o;
  o.params = true;
  QTemporaryDir dir;
  const QString svg = SvgOf(FigureOf(*fit, o), dir);
  // tc is Values[2] = 1.0 with Errors[2] = 0.04, and χ² is the Fitness of 1.25, each with three
  // decimals.
  EXPECT_TRUE(svg.contains(QStringLiteral("tc = 1.000 \u00B1 0.040 ns"))) << svg.toStdString();
  EXPECT_TRUE(svg.contains(QStringLiteral("aN = ")));
  EXPECT_TRUE(svg.contains(QStringLiteral("g_iso = ")));
  EXPECT_TRUE(svg.contains(QStringLiteral("\u03C7\u00B2 = 1.250")));
}

// Rendered at 150 dpi: pixels of a colour in a rectangle.
struct Render {
  QImage image;
  PaperLayout layout;
};

Render RenderOf(const PaperFigure& figure) {
  Render r;
  const int dpi = 150;
  const double width_mm = 85, height_mm = PaperHeightMm(width_mm, figure);
  // 85 mm at 150 dpi is lround(85 / 25.4 * 150) = 502 px wide; PaperHeightMm supplies a height the
  // figure fits.
  r.image = QImage(std::lround(width_mm / 25.4 * dpi), std::lround(height_mm / 25.4 * dpi), QImage::Format_RGB32);
  // The dots per metre give the painter's device 150 dpi, which the figure uses to turn points
  // into pixels.
  r.image.setDotsPerMeterX(std::lround(dpi / 0.0254));
  r.image.setDotsPerMeterY(std::lround(dpi / 0.0254));
  QPainter p(&r.image);
  DrawPaperFigure(p, QRectF(r.image.rect()), figure);
  // The layout is recomputed with the same rect and dpi to locate the panels the drawing used.
  r.layout = LayoutPaperFigure(QRectF(r.image.rect()), dpi, figure);
  return r;
}

bool Reddish(QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }
// Dark and nearly neutral: this catches the black experiment and grey residual lines but not
// white, whose red exceeds 150.
bool Grey(QRgb c) { return qRed(c) < 150 && std::abs(qRed(c) - qGreen(c)) < 12 && std::abs(qRed(c) - qBlue(c)) < 12; }

int Count(const QImage& image, const QRectF& r, bool (*match)(QRgb)) {
  int n = 0;
  // A 3 px inset on each side keeps the frame and its ticks out of the count.
  for (int y = std::lround(r.top()) + 3; y < std::lround(r.bottom()) - 3; ++y)
    for (int x = std::lround(r.left()) + 3; x < std::lround(r.right()) - 3; ++x) n += match(image.pixel(x, y));
  return n;
}

TEST(PaperFigure, WhiteWithTheSimulationInRedAndTheResidualZeroCentred) {
  const auto fit = TwoComponents(0);
  const Render r = RenderOf(FigureOf(*fit));
  // Pixel (1, 1) lies outside every panel, so it shows the white background.
  EXPECT_EQ(r.image.pixel(1, 1), qRgb(255, 255, 255));
  const PanelRects& panel = r.layout.panels[0];
  ASSERT_GT(panel.residual.height(), 10);
  EXPECT_GT(panel.residual.top(), panel.spectrum.bottom());
  EXPECT_GT(Count(r.image, panel.spectrum, Reddish), 100);
  // The red simulation must stay within its own panel.
  EXPECT_EQ(Count(r.image, panel.residual, Reddish), 0);
  // A perfect fit: the residual is its zero line, in the panel's middle.
  const double middle = panel.residual.center().y();
  const int x = std::lround(panel.residual.left() + 0.3 * panel.residual.width());
  for (int y = std::lround(panel.residual.top()) + 2; y < std::lround(panel.residual.bottom()) - 2; ++y) {
    // Rows within 2 px of the middle are skipped, since the zero line may spread over them.
    if (std::abs(y - middle) <= 2) continue;
    EXPECT_FALSE(Grey(r.image.pixel(x, y))) << "residual off zero at y " << y << ", middle " << middle;
  }
  EXPECT_TRUE(Grey(r.image.pixel(x, std::lround(middle))));
}

bool Bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 140; }

// Two or more components are drawn dashed in their colours and named in
// the legend; a single one is the simulation itself and is left out.
TEST(PaperFigure, ComponentsAppearOnlyWhenThereAreTwoOrMore) {
  auto fit = TwoComponents(0);
  const Render two = RenderOf(FigureOf(*fit));
  // At least one component colour counts as bluish; with DomainCount 1 no component is drawn.
  EXPECT_GT(Count(two.image, two.layout.panels[0].spectrum, Bluish), 50);
  fit->exp.DomainCount = 1;
  const Render one = RenderOf(FigureOf(*fit));
  EXPECT_EQ(Count(one.image, one.layout.panels[0].spectrum, Bluish), 0);
  QTemporaryDir dir;
  // With one domain the legend drops the component name too.
  EXPECT_FALSE(SvgTexts(SvgOf(FigureOf(*fit), dir)).contains(QStringLiteral("1 iso")));
}

TEST(PaperFigure, AMisfitShowsInTheResidualPanelAtItsField) {
  const auto fit = TwoComponents(0.2);
  const Render r = RenderOf(FigureOf(*fit));
  const PanelRects& panel = r.layout.panels[0];
  // Point 700 of 1024 across the panel; the residual goes up from the middle.
  const double x = panel.residual.left() + (700 - 1) / 1023.0 * panel.residual.width();
  int darkest_y = -1;
  // Only rows above the zero line are scanned, so any grey pixel there belongs to the upward
  // residual of the bump.
  for (int y = std::lround(panel.residual.top()) + 2; y < std::lround(panel.residual.center().y()) - 3; ++y)
    if (Grey(r.image.pixel(std::lround(x), y))) darkest_y = y;
  EXPECT_GT(darkest_y, 0) << "no residual peak above the zero line at point 700";
}

TEST(PaperFigure, StackedSpectraHaveAxesOfTheirOwn) {
  const auto fit = TwoComponents(0, 3);
  QTemporaryDir dir;
  const PaperFigure figure = FigureOf(*fit);
  const QStringList texts = SvgTexts(SvgOf(figure, dir));
  // Each spectrum has its field title and its own numbers (100 G apart).
  EXPECT_EQ(texts.count(QStringLiteral("Magnetic field (mT)")), 3);
  // Each of these numbers lies only within its own spectrum's range.
  for (const char* n : {"334", "344", "354"}) EXPECT_TRUE(texts.contains(QString::fromLatin1(n))) << n;
  // An arbitrary 1000 × 2000 rect at 300 dpi; panels are indexed from 0 although spectra are
  // numbered from 1.
  const PaperLayout layout = LayoutPaperFigure(QRectF(0, 0, 1000, 2000), 300, figure);
  ASSERT_EQ(layout.spectra, 3);
  // Each block starts below the previous block's residual panel.
  for (int W = 1; W < 3; ++W) EXPECT_GT(layout.panels[W].spectrum.top(), layout.panels[W - 1].residual.bottom());
}

TEST(FigureSize, ColumnsAndWidthTimesHeight) {
  FigureSize s;
  std::string error;
  ASSERT_TRUE(ParseFigureSize("85mm", s, error));
  EXPECT_EQ(s.width_mm, 85);
  // A width alone sets height_mm to 0.
  EXPECT_EQ(s.height_mm, 0);
  ASSERT_TRUE(ParseFigureSize("170x120", s, error));
  EXPECT_EQ(s.width_mm, 170);
  EXPECT_EQ(s.height_mm, 120);
  // Refused inputs: empty, a wrong unit, zero, too small a size, a missing side and an
  // out-of-range value.
  for (const char* bad : {"", "85 inch", "0mm", "5x5", "85x", "x60", "1e9"}) {
    EXPECT_FALSE(ParseFigureSize(bad, s, error)) << bad;
  }
  EXPECT_EQ(s.width_mm, 170);  // a refused size leaves the last one
}

TEST(FigureFiles, PdfPngAndSvgAreWrittenAndAFailedWriteLeavesNothing) {
  const auto fit = TwoComponents(0);
  QTemporaryDir dir;
  for (const char* format : {"pdf", "png", "svg"}) {
    const QString path = dir.filePath(QStringLiteral("f.") + QLatin1String(format));
    // Each format is written at 150 dpi, must exceed 1000 bytes and must leave no .part file
    // behind.
    EXPECT_TRUE(SavePaperFigure(path, QLatin1String(format), FigureOf(*fit), {85, 0}, 150).isEmpty()) << format;
    EXPECT_GT(QFileInfo(path).size(), 1000) << format;
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
  }
  const QImage png(dir.filePath(QStringLiteral("f.png")));
  // The PNG is 502 px wide, matching 85 mm at 150 dpi.
  EXPECT_EQ(png.width(), std::lround(85 / 25.4 * 150));
  const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/f.png"));
  // A missing folder and the unsupported bmp format both return a non-empty error.
  EXPECT_FALSE(SavePaperFigure(nowhere, QStringLiteral("png"), FigureOf(*fit), {85, 0}, 150).isEmpty());
  EXPECT_FALSE(SavePaperFigure(dir.filePath(QStringLiteral("f.bmp")), QStringLiteral("bmp"), FigureOf(*fit), {})
                   .isEmpty());
}

}  // namespace
}  // namespace korvel::draw

int main(int argc, char** argv) {
  // Test discovery runs without the test's environment: no display needed.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A QGuiApplication must exist before any painting or font use; setenv overrides nothing, since
  // an existing QT_QPA_PLATFORM is kept.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
