/*
 * Draws the picture of one experiment's fit: a title strip, a legend of the three curve colours,
 * and the spectrum area below. FitPictureBytes picks an SVG generator or a PNG image as the paint
 * device, calls DrawFitPicture on it, and returns the encoded bytes. SaveFitPicture opens the
 * output file before drawing and commits the bytes only when no error came back.
 */
#include "fit_picture.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "common/text_file.h"
#include "notations.h"

namespace korvel::draw {

// Spectra are indexed from 1 and listed up to SpectrumCount, but never beyond kMaxSpectra.
QString FitTitle(int J, const Tspcmf& exp) {
  QStringList files;
  for (int W = 1; W <= std::min<int>(exp.SpectrumCount, kMaxSpectra); ++W)
    files << QString::fromStdString(exp.Spectra[W].FileName);
  return QStringLiteral("exp. %1: %2   \u03C7\u00B2 = %3")
      .arg(J)
      .arg(files.join(QStringLiteral(", ")))
      .arg(QString::fromStdString(report::FixedText(exp.Fitness, 5, 3)));
}

void DrawFitPicture(QPainter& p, const QRect& rect, const FitPicture& picture) {
  p.save();
  p.fillRect(rect, Qt::white);
  QFont font = p.font();
  font.setPointSize(12);
  p.setFont(font);
  // The strip is two lines of the 12-point font as measured on this device, so it grows with the
  // device's resolution.
  const int strip = QFontMetrics(font, p.device()).height() * 2;
  p.setPen(Qt::black);
  p.drawText(QRect(rect.left(), rect.top(), rect.width(), strip), Qt::AlignCenter, picture.title);
  QFont small = font;
  small.setPointSize(9);
  p.setFont(small);
  // Which curve is which, in the colours of the area below.
  const QString legend[] = {QStringLiteral("experimental"), QStringLiteral("simulated"),
                            QStringLiteral("difference")};
  const QColor colours[] = {kExperimental, kSimulated, kDifference};
  // Legend labels are placed from 8 px inside the right edge leftwards, each as wide as its text
  // plus 12 px; the loop runs from "difference" down so "experimental" ends up leftmost.
  int x = rect.right() - 8;
  for (int i = 2; i >= 0; --i) {
    const int w = QFontMetrics(small, p.device()).horizontalAdvance(legend[i]) + 12;
    x -= w;
    // A background patch half the strip high sits behind each label, matching the spectrum area's
    // background.
    p.fillRect(QRect(x - 4, rect.top() + strip / 4, w, strip / 2), kBackground);
    p.setPen(colours[i]);
    p.drawText(QRect(x, rect.top(), w, strip), Qt::AlignLeft | Qt::AlignVCenter, legend[i]);
  }
  // The spectrum area takes everything below the strip at the full width.
  DrawSpectrumArea(p, QRect(rect.left(), rect.top() + strip, rect.width(), rect.height() - strip), picture.shown,
                   picture.layers);
  p.restore();
}

QByteArray FitPictureBytes(const QString& format, const FitPicture& picture, QSize size, QString* error) {
  const QRect rect(QPoint(0, 0), size);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (format == QLatin1String("svg")) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(rect);
    svg.setTitle(picture.title);
    QPainter p;
    if (!p.begin(&svg)) {
      if (error) *error = QStringLiteral("cannot draw the SVG picture");
      return {};
    }
    DrawFitPicture(p, rect, picture);
    p.end();
  } else if (format == QLatin1String("png")) {
    // The image is not cleared here; DrawFitPicture's white fill of `rect`, which equals the image
    // size, sets every pixel.
    QImage image(size, QImage::Format_RGB32);
    {
      QPainter p(&image);
      DrawFitPicture(p, rect, picture);
    }
    // Encoding failures leave `bytes` unused and return an empty array with the message.
    if (!image.save(&buffer, "PNG")) {
      if (error) *error = QStringLiteral("cannot encode the PNG picture");
      return {};
    }
  } else {
    // Only "svg" and "png" are drawn; any other text, including "pdf", ends here.
    if (error) *error = QStringLiteral("unknown picture format \"%1\" (svg or png)").arg(format);
    return {};
  }
  return bytes;
}

QString SaveFitPicture(const QString& path, const QString& format, const FitPicture& picture, QSize size) {
  try {
    // The temporary file is made before drawing: a folder that cannot be
    // written is reported at once, in one message.
    common::OutputFile out(path.toStdString());
    QString error;
    const QByteArray bytes = FitPictureBytes(format, picture, size, &error);
    // A non-empty error returns before Commit, so nothing is written to the target.
    if (!error.isEmpty()) return error;
    out.Commit(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const common::FileError& e) {
    return QString::fromLocal8Bit(e.what());
  }
  return {};
}

}  // namespace korvel::draw
