// The report's pages drawn from plain data: positions and pen widths
// checked on a page rendered into a QImage, texts on a PDF through
// pdftotext.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "report_pages.h"

namespace korvel::print {
namespace {

// An A4 page at 150 dots per inch: G = 62, H = 58.
constexpr int kWidth = 1240, kHeight = 1754;

struct Page {
  std::unique_ptr<SimBuffers> buf = MakeSimBuffers();
  Tspcmf exp;
  report::PageUnits u = report::UnitsOfPage(kWidth, kHeight);

  // `spectra` spectra of 100 G with an experimental curve at 0 and a
  // simulated one at 1, one iso domain.
  explicit Page(int spectra) {
    exp.SpectrumCount = spectra;
    exp.DomainCount = 1;
    exp.Domains[1].type = kIso;
    for (int W = 1; W <= spectra; ++W) {
      exp.Spectra[W].FileName = "s" + std::to_string(W) + ".dat";
      exp.Spectra[W].Sweep = 100;
      exp.Spectra[W].CenterField = 3384;
      exp.Spectra[W].Frequency = 9.5;
      for (int l = 1; l <= kPoints; ++l) {
        buf->ExpCorrected[W][l] = 0;
        buf->SimTotal[W][l] = 1;
      }
    }
  }

  ExperimentPage Data() const { return {1, &exp, buf.get(), "p.mtp", {"12:00:00", "12.12.2026"}}; }

  QImage Render() const {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.setDotsPerMeterX(5906);  // 150 dpi
    image.setDotsPerMeterY(5906);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawExperimentPage(p, u, Data());
    return image;
  }
};

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// Height of the dark run through (x, y).
int RunHeight(const QImage& image, int x, int y) {
  if (!Dark(image, x, y)) return 0;
  int top = y, bottom = y;
  while (top > 0 && Dark(image, x, top - 1)) --top;
  while (bottom + 1 < image.height() && Dark(image, x, bottom + 1)) ++bottom;
  return bottom - top + 1;
}

TEST(ExperimentPage, DrawsTheExperimentThinAndTheSimulationThick) {
  const Page page(1);
  ASSERT_EQ(page.u.G, 62);
  ASSERT_EQ(page.u.H, 58);
  const QImage image = page.Render();
  const int R = report::BandHeight(page.u, 1);
  const report::ExperimentBand band = report::ExperimentBandOf(page.u, R, 1);
  const int x = 12 * page.u.G;
  EXPECT_EQ(RunHeight(image, x, report::ExperimentCurveY(band, 0.0)), kThinPen);
  EXPECT_EQ(RunHeight(image, x, report::ExperimentCurveY(band, 1.0)), kThickPen);
  // The curves span the plot width from 5 G.
  EXPECT_TRUE(Dark(image, 5 * page.u.G + 1, report::ExperimentCurveY(band, 0.0)));
  EXPECT_TRUE(Dark(image, 5 * page.u.G + page.u.Wd - 1, report::ExperimentCurveY(band, 0.0)));
  EXPECT_FALSE(Dark(image, 5 * page.u.G + page.u.Wd + 3, report::ExperimentCurveY(band, 0.0)));
}

// Below the curves: the residual (here experiment 0 - simulation 1, kept
// at the strip's edge) and the field axis on the scale bar's line, with
// ticks at the whole mT of the 3334..3434 G sweep.
TEST(ExperimentPage, HasAResidualAndAFieldAxisInsideTheBand) {
  const Page page(1);
  const QImage image = page.Render();
  const int R = report::BandHeight(page.u, 1);
  const report::ExperimentBand band = report::ExperimentBandOf(page.u, R, 1);
  const int x = 12 * page.u.G;
  EXPECT_GT(report::ResidualY(band, 0.0), report::ExperimentCurveY(band, -1.0));
  EXPECT_EQ(RunHeight(image, x, report::ResidualY(band, -1.0)), kThinPen);
  EXPECT_GT(band.axis_y, report::ResidualY(band, -1.0));
  EXPECT_LT(band.axis_y, 3 * page.u.H + R);
  // The axis line and a tick below it at 336 mT, none half way to 337.
  EXPECT_TRUE(Dark(image, 6 * page.u.G, band.axis_y));
  const int tick = static_cast<int>(std::lround(report::FieldX(page.u, 3384, 100, 3360)));
  const int between = static_cast<int>(std::lround(report::FieldX(page.u, 3384, 100, 3365)));
  const int below = band.axis_y + 6;
  EXPECT_TRUE(Dark(image, tick, below));
  EXPECT_FALSE(Dark(image, between, below));
}

TEST(ExperimentPage, AHundredGaussSweepGivesAScaleBarOfOneAndAHalfUnits) {
  const Page page(1);
  const QImage image = page.Render();
  const report::ScaleBar bar = report::ScaleBarOf(page.u, report::BandHeight(page.u, 1), 1, 100.0);
  ASSERT_EQ(bar.x_right - bar.x_left, 93);  // 1.5 G
  EXPECT_EQ(RunHeight(image, bar.x_right - 2, bar.y), kThickPen);
  EXPECT_EQ(RunHeight(image, bar.x_left + 2, bar.y), kThickPen);
  EXPECT_FALSE(Dark(image, bar.x_right + 2, bar.y));
  // The bar lies on the field axis, which goes on thin to its left.
  EXPECT_EQ(RunHeight(image, bar.x_left - 2, bar.y), kThinPen);
}

TEST(ExperimentPage, FiveSpectraShareTwentyFourUnitsInBandsOfAFifth) {
  const Page page(5);
  const QImage image = page.Render();
  const int R = (24 * page.u.H) / 5;
  ASSERT_EQ(report::BandHeight(page.u, 5), R);
  for (int W = 1; W <= 5; ++W) {
    const report::ExperimentBand band = report::ExperimentBandOf(page.u, R, W);
    EXPECT_NEAR(band.top, 3 * page.u.H + R * (W - 1), 1e-9);
    EXPECT_EQ(RunHeight(image, 12 * page.u.G, report::ExperimentCurveY(band, 0.0)), kThinPen) << "band " << W;
    EXPECT_EQ(RunHeight(image, 12 * page.u.G, report::ExperimentCurveY(band, 1.0)), kThickPen) << "band " << W;
  }
}

TEST(SettingsPage, EndsWithLineFiftyNine) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.setDotsPerMeterX(5906);
  image.setDotsPerMeterY(5906);
  image.fill(Qt::white);
  const report::PageUnits u = report::UnitsOfPage(kWidth, kHeight);
  {
    QPainter p(&image);
    DrawSettingsPage(p, u, ProjectSettings{}, "p.mtp", {"12:00:00", "12.12.2026"});
  }
  int lowest = -1;
  for (int y = 0; y < kHeight && lowest < 0; ++y) {
    const int row = kHeight - 1 - y;
    for (int x = 0; x < kWidth; ++x)
      if (Dark(image, x, row)) {
        lowest = row;
        break;
      }
  }
  const int line59 = report::ListLineY(u, 59);  // Round(26.2 H)
  ASSERT_EQ(line59, 1520);
  EXPECT_GT(lowest, line59);
  EXPECT_LT(lowest, report::ListLineY(u, 60));
}

// Draws `draw` into a one-page A4 PDF and returns its text.
template <typename Draw>
QString PdfText(Draw&& draw) {
  QTemporaryDir dir;
  const QString path = dir.filePath("page.pdf");
  {
    QPdfWriter pdf(path);
    pdf.setResolution(150);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&pdf);
    draw(p, report::UnitsOfPage(pdf.width(), pdf.height()));
  }
  QProcess text;
  text.start("pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
  text.waitForFinished();
  return QString::fromUtf8(text.readAllStandardOutput());
}

TEST(ExperimentPage, PrintsValuesWithTheirErrorsAndThePlusMinusSign) {
  Page page(1);
  Domain& d = page.exp.Domains[1];
  d.Values[1] = 1.23456, d.Errors[1] = 0.0123, d.Switches[1] = true;   // Lw, 3 decimals
  d.Values[3] = 12.3, d.Errors[3] = 2.5, d.Switches[3] = true;         // W, 3 decimals, G
  d.Values[5] = 0.123456, d.Errors[5] = 0.000234, d.Switches[5] = true;  // pg, 6 decimals
  d.Values[2] = 1.5;                                                    // tc, not switched
  const QString text = PdfText([&](QPainter& p, const report::PageUnits& u) { DrawExperimentPage(p, u, page.Data()); });
  EXPECT_TRUE(text.contains(QString::fromUtf8("Lw = 1.235 (±12)"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("pg = 0.12346 (±23)")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("W = 12.3 (±25) G")));
  EXPECT_TRUE(text.contains("tc = 1.500 ns"));  // no error shown: the parameter's own decimals
}

TEST(ExperimentPage, DomainLinesBelowThePageAreLost) {
  Page page(1);
  page.exp.DomainCount = 5;  // five trp domains: 105 lines, the page holds 68
  for (int S = 1; S <= 5; ++S) page.exp.Domains[S].type = kTrp;
  const QString text = PdfText([&](QPainter& p, const report::PageUnits& u) { DrawExperimentPage(p, u, page.Data()); });
  EXPECT_TRUE(text.contains("Domain 4 of trp type"));
  EXPECT_FALSE(text.contains("Domain 5 of trp type"));
}

TEST(ComponentPage, SpreadsTheDomainsByTenthsOfABandWithTheirCaptions) {
  Page page(1);
  page.exp.DomainCount = 2;
  page.exp.Domains[2].type = kMem;
  for (int l = 1; l <= kPoints; ++l) page.buf->SimDomains[1][1][l] = page.buf->SimDomains[1][2][l] = 0;
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.setDotsPerMeterX(5906);
  image.setDotsPerMeterY(5906);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    DrawComponentPage(p, page.u, page.Data());
  }
  const int R = report::BandHeight(page.u, 1);
  EXPECT_EQ(RunHeight(image, 12 * page.u.G, report::CurveY(page.u, R, 1, 0.0, -0.05)), kThinPen);
  EXPECT_EQ(RunHeight(image, 12 * page.u.G, report::CurveY(page.u, R, 1, 0.0, 0.05)), kThinPen);
  EXPECT_FALSE(Dark(image, 12 * page.u.G, report::CurveY(page.u, R, 1, 0.0)));
  const QString text = PdfText([&](QPainter& p, const report::PageUnits& u) { DrawComponentPage(p, u, page.Data()); });
  EXPECT_TRUE(text.contains("Domain 2 of mem type"));
  EXPECT_TRUE(text.contains("s1.dat")) << "the page names the spectra of its experiment";
}

}  // namespace
}  // namespace korvel::print

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
