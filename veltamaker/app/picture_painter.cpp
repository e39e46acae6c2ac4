/*
 * Paints condensation pictures with QPainter in fixed 250 x 250 picture coordinates and turns them
 * into bitmaps, SVG bytes, clipboard data and files. PaintBubbleChart draws the axes, titles,
 * bubbles and frame, and PaintLabels draws over that result, so every output calls them in that
 * order. RenderPicture scales the drawing with a painter transform, and PictureSvg scales it with
 * its view box. Files go through WriteBytes, which writes atomically and turns file errors into
 * VeltaError; WritePictureFiles loops over a PictureSet's charts with these pieces.
 */
#include "picture_painter.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/text_file.h"
#include "velta_error.h"

namespace velta::app {
namespace {

// Stored as the bitmap's resolution, so point-sized text converts to the same pixel size as at 96
// dots per inch (3780 x 0.0254 is about 96).
constexpr int kDotsPerMetre96 = 3780;  // 96 dots per inch: point sizes as on a usual screen

// About `wanted` ticks of lo..hi at 1, 2 or 5 times a power of ten, with
// the decimals that tell them apart.
std::vector<double> NiceTicks(double lo, double hi, int wanted, int& decimals) {
  std::vector<double> ticks;
  decimals = 0;
  // NaN or infinite ends, and empty or reversed ranges, give no ticks and zero decimals.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return ticks;
  const double rough = (hi - lo) / wanted;
  // `power` is the power of ten at or below the rough step; e.g. 0..7 with 4 wanted gives rough
  // 1.75 and power 1.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = power, best = 1e300;
  // Picks the multiplier whose step is nearest to `rough` on a log scale. For rough 1.75, 2 misses
  // by ln(1.14) and 1 misses by ln(1.75), so the step is 2; 10 covers a rough step just under the
  // next power.
  for (double f : {1.0, 2.0, 5.0, 10.0}) {
    const double miss = std::abs(std::log(f * power / rough));
    if (miss < best) {
      best = miss;
      step = f * power;
    }
  }
  // Step 0.2 has floor(log10) = -1, so one decimal; the 1e-9 keeps log10(0.1) from rounding just
  // below -1, which would give two decimals.
  decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // Ticks are the multiples of `step` inside lo..hi, widened by a tiny tolerance so an end on a
  // multiple survives rounding; 0..7 with step 2 gives 0, 2, 4, 6.
  const double tolerance = step * 1e-9;
  for (long k = static_cast<long>(std::ceil((lo - tolerance) / step));
       k <= static_cast<long>(std::floor((hi + tolerance) / step)); ++k)
    ticks.push_back(k * step);
  return ticks;
}

QString Tick(double value, int decimals) {
  QString text = QString::number(value, 'f', decimals);
  // Rounding can print a tiny negative value as "-0.0"; the minus is dropped when the text reads
  // as zero.
  if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0) text.remove(0, 1);
  return text;
}

}  // namespace

// The top byte is ignored and the colour is opaque, e.g. 0x0000FF00 gives pure green.
QColor ToQColor(std::uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFFu), static_cast<int>((colour >> 8) & 0xFFu),
                static_cast<int>((colour >> 16) & 0xFFu));
}

void PaintBubbleChart(QPainter& painter, const ChartPicture& chart) {
  const PlotRect& r = kPlotRect;
  const QRect plot(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  // The outer save/restore hands the caller's font, pen, clip and transform back unchanged for
  // PaintLabels.
  painter.save();
  painter.fillRect(QRect(0, 0, kPictureSize, kPictureSize), Qt::white);

  QFont small = painter.font();
  small.setPointSizeF(6.5);
  painter.setFont(small);
  painter.setPen(QPen(Qt::black, 1));
  const double xspan = chart.XMax - chart.XMin;
  const double yspan = chart.YMax - chart.YMin;
  // Numbers at round values of the parameters, about four per axis.
  int decimals = 0;
  for (double v : NiceTicks(chart.XMin, chart.XMax, 4, decimals)) {
    // x grows rightward from XMin; y below is subtracted from Bottom because picture y grows
    // downward.
    const int x = static_cast<int>(std::lround(r.Left + (v - chart.XMin) / xspan * (r.Right - r.Left)));
    painter.drawLine(x, r.Bottom, x, r.Bottom + 3);
    painter.drawText(QRect(x - 20, r.Bottom + 3, 40, 12), Qt::AlignHCenter | Qt::AlignTop, Tick(v, decimals));
  }
  // The y call overwrites `decimals`, which is harmless because the x labels are already drawn.
  for (double v : NiceTicks(chart.YMin, chart.YMax, 4, decimals)) {
    const int y = static_cast<int>(std::lround(r.Bottom - (v - chart.YMin) / yspan * (r.Bottom - r.Top)));
    painter.drawLine(r.Left - 3, y, r.Left, y);
    painter.drawText(QRect(r.Left - 36, y - 6, 32, 12), Qt::AlignRight | Qt::AlignVCenter, Tick(v, decimals));
  }
  QFont title = painter.font();
  title.setPointSizeF(7.5);
  painter.setFont(title);
  painter.drawText(QRect(r.Left, r.Bottom + 15, r.Right - r.Left, 14), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(chart.XTitle));
  // The y title is rotated -90 degrees about a point two units from the left edge at mid-height,
  // so it reads bottom to top. The inner restore undoes the rotation.
  painter.save();
  painter.translate(2, (r.Top + r.Bottom) / 2.0);
  painter.rotate(-90);
  painter.drawText(QRect(-(r.Bottom - r.Top) / 2, 0, r.Bottom - r.Top, 12), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromStdString(chart.YTitle));
  painter.restore();

  // Bubbles are clipped one unit inside the frame's top-left line, and the frame is drawn over
  // them last.
  painter.setClipRect(plot.adjusted(1, 1, 0, 0));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  const double sx = (r.Right - r.Left) / xspan;
  const double sy = (r.Bottom - r.Top) / yspan;
  for (const Bubble& b : chart.Bubbles) {
    // The radius is in y units and converted with the y scale only, so bubbles stay circles when
    // the axis scales differ. Zero or negative radii are skipped.
    const double radius = b.Radius * sy;
    if (radius <= 0) continue;
    painter.setBrush(ToQColor(b.Colour));
    painter.drawEllipse(QPointF(r.Left + (b.X - chart.XMin) * sx, r.Bottom - (b.Y - chart.YMin) * sy), radius, radius);
  }
  // Clipping and antialiasing are switched off so the frame comes out a crisp one-pixel rectangle.
  painter.setClipping(false);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(plot);
  painter.restore();
}

void PaintLabels(QPainter& painter, const ChartPicture& chart, bool bitmap) {
  painter.save();
  // Labels and leader lines stay unantialiased, even when RenderPicture turned antialiasing on for
  // a scaled picture.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const PictureLabel& label : chart.Labels) {
    const QColor grey = ToQColor(label.Grey);
    QFont font = painter.font();
    font.setPointSize(label.FontSize);
    painter.setFont(font);
    painter.setPen(QPen(grey, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRect(label.X, label.Y, 60, 20), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(label.Text));
    painter.drawLine(label.LineFromX, label.LineFromY, bitmap ? label.LineToX - 1 : label.LineToX, label.LineToY);
  }
  painter.restore();
}

QImage RenderPicture(const ChartPicture& chart, int size) {
  // No alpha channel is needed, because PaintBubbleChart fills the whole 250 x 250 area white.
  QImage image(size, size, QImage::Format_RGB32);
  image.setDotsPerMeterX(kDotsPerMetre96);
  image.setDotsPerMeterY(kDotsPerMetre96);
  QPainter painter(&image);
  // The picture is laid out in 250 x 250 units (the label slots are);
  // a larger picture scales all of it, texts included.
  if (size != kPictureSize) {
    // Antialiasing is used only when scaling, e.g. size 600 draws at 2.4 units per pixel. At 250
    // the drawing stays pixel-exact.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(size / static_cast<double>(kPictureSize), size / static_cast<double>(kPictureSize));
  }
  PaintBubbleChart(painter, chart);
  PaintLabels(painter, chart, true);
  return image;
}

QByteArray PictureSvg(const ChartPicture& chart, const QString& title, int size) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(QSize(size, size));
  // The view box keeps the drawing in 250 x 250 units while setSize gives the displayed size, so
  // the viewer scales the drawing, not the painter.
  svg.setViewBox(QRect(0, 0, kPictureSize, kPictureSize));
  svg.setResolution(96);
  svg.setTitle(title);
  QPainter painter(&svg);
  PaintBubbleChart(painter, chart);
  PaintLabels(painter, chart, false);
  // Ending the painter makes the generator write the closing SVG into `bytes` before they are
  // returned.
  painter.end();
  return bytes;
}

void WritePictureSvg(const ChartPicture& chart, const QString& path, const QString& title, int size) {
  WriteBytes(PictureSvg(chart, title, size), path);
}

void CopyPictureToClipboard(const QImage& image, const QByteArray& svg) {
  // The clipboard takes ownership of the QMimeData, so it is created with new and not deleted
  // here.
  auto* data = new QMimeData;
  data->setImageData(image);
  data->setData("image/svg+xml", svg);
  QGuiApplication::clipboard()->setMimeData(data);
}

void SaveImageFile(const QImage& image, const QString& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Takes the format from the extension, e.g. out.png gives "PNG"; a name without one is saved as
  // BMP. Encoding into memory first means an unsupported format throws before the file is touched.
  const QByteArray format = QFileInfo(path).suffix().toUpper().toLatin1();
  if (!image.save(&buffer, format.isEmpty() ? "BMP" : format.constData()))
    throw VeltaError(path.toStdString() + ": the picture cannot be encoded as " + format.toStdString());
  WriteBytes(bytes, path);
}

void WriteBytes(const QByteArray& bytes, const QString& path) {
  try {
    // A common::FileError is rethrown as VeltaError, so callers handle one exception type.
    common::WriteFileAtomically(path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const common::FileError& e) {
    throw VeltaError(e.what());
  }
}

}  // namespace velta::app

namespace velta::app {

std::vector<std::string> WritePictureFiles(const PictureSet& set, const std::string& caption, bool bitmaps,
                                           int size) {
  std::vector<std::string> written;
  // Charts are indexed 1..ChartCount. Each chart adds its bitmap path (when asked) and then its
  // SVG path, whose title is "YTitle against XTitle".
  for (int k = 1; k <= set.ChartCount; ++k) {
    const ChartPicture& chart = set.Charts[k];
    if (bitmaps) {
      const std::string bmp = PictureBitmapName(caption, k);
      SaveImageFile(RenderPicture(chart, size), QString::fromStdString(bmp));
      written.push_back(bmp);
    }
    const std::string svg = PictureVectorName(caption, k);
    WritePictureSvg(chart, QString::fromStdString(svg),
                    QString::fromStdString(chart.YTitle + " against " + chart.XTitle), size);
    written.push_back(svg);
  }
  return written;
}

}  // namespace velta::app
