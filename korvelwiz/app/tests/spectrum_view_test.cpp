// The spectrum area rendered into a QImage: bands, sampling, the vertical
// mappings and the colours, checked at computed pixel positions.
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "spectrum_view.h"

using namespace korvel;
using namespace korvel::app;

namespace {

constexpr int kWidth = 700;
constexpr int kHeight = 600;

int Rint(double v) { return static_cast<int>(std::nearbyint(v)); }

struct Picture {
  std::unique_ptr<SimBuffers> buf = MakeSimBuffers();
  SpectrumShown shown{buf.get(), 1, 1};
  SpectrumLayers layers;

  // Every point of each spectrum: experimental `exp`, simulated `sim`, each
  // domain `dom`.
  void Fill(double exp, double sim, double dom) {
    for (int j = 1; j <= kMaxSpectra; ++j) {
      buf->ExpCorrected[j].fill(exp);
      buf->SimTotal[j].fill(sim);
      for (int k = 1; k <= kMaxDomains; ++k) buf->SimDomains[j][k].fill(dom);
    }
  }

  QImage Render(int width = kWidth, int height = kHeight) const {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    DrawSpectrumArea(p, QRect(0, 0, width, height), shown, layers);
    return image;
  }
};

bool HasColour(const QImage& image, const QRect& where, const QColor& colour) {
  for (int y = where.top(); y <= where.bottom(); ++y)
    for (int x = where.left(); x <= where.right(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

}  // namespace

class SpectrumViewTest : public QObject {
  Q_OBJECT

 private slots:
  void anEmptyExperimentLeavesOnlyTheBackground() {
    Picture pic;
    pic.shown.spectra = 0;
    pic.Fill(0.5, 0.5, 0.5);
    const QImage image = pic.Render();
    for (const QPoint p : {QPoint(0, 0), QPoint(350, 150), QPoint(kWidth - 1, kHeight - 1)})
      QCOMPARE(image.pixelColor(p), kBackground);
  }

  void threeSpectraGetThreeBandsOfEqualHeightWithAMargin() {
    const BandGeometry g = Bands(kHeight, 3);
    QCOMPARE(g.margin, (kHeight / 3) / 20);
    QCOMPARE(g.height, (kHeight - 2 * g.margin) / 3);
    QCOMPARE(g.Top(0, 1), g.margin);
    // What the integer division leaves over stays below the last band.
    const int below = kHeight - (g.Top(0, 3) + g.height);
    QVERIFY(below >= g.margin && below < g.margin + 3);

    // Each band draws its experimental spectrum (0.5 everywhere) a quarter
    // of a band below its top and its simulation (-0.5) three quarters down.
    Picture pic;
    pic.shown.spectra = 3;
    pic.Fill(0.5, -0.5, 0);
    const QImage image = pic.Render();
    for (int j = 1; j <= 3; ++j) {
      const int top = g.Top(0, j);
      QCOMPARE(image.pixelColor(300, top + Rint(0.25 * g.height)), kExperimental);
      QCOMPARE(image.pixelColor(300, top + Rint(0.75 * g.height)), kSimulated);
      QCOMPARE(image.pixelColor(300, top + Rint(0.5 * g.height)), kBackground);
    }
    QCOMPARE(image.pixelColor(300, g.margin / 2), kBackground);
  }

  void theSimulationIsDrawnOverTheExperiment() {
    Picture pic;
    pic.Fill(0.2, 0.2, 0);
    const QImage image = pic.Render();
    const BandGeometry g = Bands(kHeight, 1);
    QCOMPARE(image.pixelColor(123, g.Top(0, 1) + Rint(0.4 * g.height)), kSimulated);
  }

  void eachColumnShowsItsOwnPoint_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("point");
    QTest::newRow("column 0 shows point 1") << 512 << 0 << 1;
    QTest::newRow("narrow: 512 columns skip every other point") << 512 << 1 << 2;
    QTest::newRow("narrow: the last column shows point 1024") << 512 << 512 << 1024;
    QTest::newRow("wide: 2048 columns round half to even") << 2048 << 1 << 1;
    QTest::newRow("wide: columns 3 and 4 both show point 2") << 2048 << 3 << 2;
    QTest::newRow("wide: column 4 repeats point 2") << 2048 << 4 << 2;
    QTest::newRow("700 columns") << 700 << 350 << 512;
  }
  void eachColumnShowsItsOwnPoint() {
    QFETCH(int, width);
    QFETCH(int, column);
    QFETCH(int, point);
    QCOMPARE(PointOfColumn(column, width), point);
  }

  void aNarrowAreaDrawsTheSampledPoints() {
    // A spectrum that is +1 on odd points and -1 on even ones: 512 columns
    // show the even points only, so nothing is drawn at the top line.
    Picture pic;
    pic.Fill(0, 0, 0);
    for (int l = 1; l <= kPoints; ++l) pic.buf->SimTotal[1][l] = l % 2 ? 1.0 : -1.0;
    const QImage image = pic.Render(512, kHeight);
    const BandGeometry g = Bands(kHeight, 1);
    QVERIFY(!HasColour(image, QRect(1, g.Top(0, 1), 511, 2), kSimulated));
    QCOMPARE(image.pixelColor(200, g.Top(0, 1) + g.height), kSimulated);
  }

  void domainNumbersAppearOnlyWithDomeneDown() {
    Picture pic;
    pic.shown.domains = 2;
    pic.Fill(0, 0, 0);
    const QRect numbers(30, 0, 60, 16);
    QVERIFY(!HasColour(pic.Render(), numbers, DomainColour(1)));
    pic.layers.domains = true;
    const QImage image = pic.Render();
    QVERIFY(HasColour(image, QRect(30, 0, 30, 16), DomainColour(1)));
    QVERIFY(HasColour(image, QRect(60, 0, 30, 16), DomainColour(2)));
    QVERIFY(!HasColour(image, QRect(90, 0, 30, 16), DomainColour(3)));
  }

  void domainsAreDrawnInTheirColours() {
    Picture pic;
    pic.shown.domains = 1;
    pic.layers.domains = true;
    pic.Fill(0.9, 0.9, -0.6);
    const QImage image = pic.Render();
    const BandGeometry g = Bands(kHeight, 1);
    QCOMPARE(image.pixelColor(400, g.Top(0, 1) + Rint(0.8 * g.height)), QColor(0, 255, 255));
  }

  void theDifferenceIsABarFromEightyPercentOfTheBand() {
    Picture pic;
    pic.layers.difference = true;
    pic.Fill(0.3, 0.1, 0);  // difference 0.2: bars from 0.8 h up to 0.7 h
    const QImage image = pic.Render();
    const BandGeometry g = Bands(kHeight, 1);
    const int top = g.Top(0, 1);
    QCOMPARE(image.pixelColor(250, top + Rint(0.75 * g.height)), kDifference);
    QCOMPARE(image.pixelColor(250, top + Rint(0.8 * g.height)), kDifference);
    QCOMPARE(image.pixelColor(250, top + Rint(0.85 * g.height)), kBackground);
    QCOMPARE(image.pixelColor(250, top + Rint(0.65 * g.height)), kBackground);
  }

  void integralsAreNormalisedToTheirLargestMagnitude() {
    // A constant spectrum integrates to a straight line rising to 0.1 h at
    // the last point; at column x the running sum is about x/W of it.
    Picture pic;
    pic.layers.integral = true;
    pic.Fill(0, 0, 0);
    pic.buf->ExpCorrected[1].fill(0.001);
    const QImage image = pic.Render();
    const BandGeometry g = Bands(kHeight, 1);
    const int top = g.Top(0, 1);
    const int x = kWidth / 2;
    const double r = PointOfColumn(x, kWidth) / 1024.0;
    QCOMPARE(image.pixelColor(x, top + Rint((0.8 - r * 0.7) * g.height)), kExperimentalIntegral);
    // The simulation is zero everywhere: no running sum to draw.
    QVERIFY(!HasColour(image, QRect(0, 0, kWidth, kHeight), kSimulatedIntegral));
    // The double integral text sits at nine tenths of the width.
    QVERIFY(HasColour(image, QRect(Rint(0.9 * kWidth), g.margin + Rint(0.9 * g.height), 60, 16),
                      kExperimentalIntegral));
  }

  void theDoubleIntegralHasFourDigitsAndATwoDigitExponent_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("positive") << 123.456 << "1.235E+02";
    QTest::newRow("negative small") << -0.00012344 << "-1.234E-04";
    QTest::newRow("zero") << 0.0 << "0.000E+00";
  }
  void theDoubleIntegralHasFourDigitsAndATwoDigitExponent() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(DoubleIntegralText(value), text);
  }
};

QTEST_MAIN(SpectrumViewTest)
#include "spectrum_view_test.moc"
