/*
 * Parses the figure size given on the command line and writes a paper figure to a PDF, SVG or PNG
 * file. SavePaperFigure fills in a missing height from PaperHeightMm and opens a
 * common::OutputFile for the target first. It then draws through DrawPaperFigure into an in-memory
 * buffer, on the device the format asks for, and commits the bytes only once drawing is done. A
 * common::FileError raised along the way becomes the returned message.
 */
#include "figure_files.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string_view>

#include "common/text_file.h"

namespace korvel::draw {
namespace {

constexpr double kSmallestMm = 20, kLargestMm = 1000;
// SVG coordinates: four per point keeps curves smooth in viewers that
// round to whole units.
constexpr int kSvgDpi = 288;
constexpr double kMmPerInch = 25.4;

// Rounds millimetres at `dpi` to whole pixels, never below 1; for example 85 mm at 600 dpi is 85 /
// 25.4 * 600 = 2007.87, so 2008 px.
int Pixels(double mm, int dpi) { return std::max(1, static_cast<int>(std::lround(mm / kMmPerInch * dpi))); }

}  // namespace

bool ParseFigureSize(const std::string& text, FigureSize& size, std::string& error) {
  // Takes a number with optional decimals and optional "mm", then optionally "x" or "X" and a
  // second such number, with blanks allowed around each part; signs and exponents do not match, so
  // "-5" and "1e2" are refused.
  static const std::regex form(R"(^\s*([0-9]+(?:\.[0-9]+)?)\s*(?:mm)?\s*(?:[xX]\s*([0-9]+(?:\.[0-9]+)?)\s*(?:mm)?)?\s*$)");
  std::smatch match;
  if (!std::regex_match(text, match, form)) {
    error = "--size " + text + ": expected 85mm, 170mm or WIDTHxHEIGHT in millimetres";
    return false;
  }
  FigureSize parsed;
  parsed.width_mm = std::strtod(match[1].str().c_str(), nullptr);
  // A width alone leaves the height at 0, which SavePaperFigure later replaces with the height the
  // figure needs.
  parsed.height_mm = match[2].matched ? std::strtod(match[2].str().c_str(), nullptr) : 0;
  auto inside = [](double v) { return v >= kSmallestMm && v <= kLargestMm; };
  // The height is range-checked only when it was given, since an absent one is held as 0.
  if (!inside(parsed.width_mm) || (match[2].matched && !inside(parsed.height_mm))) {
    error = "--size " + text + ": sizes between 20 and 1000 mm";
    return false;
  }
  // `size` is written only on success, so a refused text leaves the caller's previous size in
  // place.
  size = parsed;
  return true;
}

QString SavePaperFigure(const QString& path, const QString& format, const PaperFigure& figure, FigureSize size,
                        int dpi) {
  // Any height of zero or less means the natural height at this width.
  if (size.height_mm <= 0) size.height_mm = PaperHeightMm(size.width_mm, figure);
  // An unknown format is refused before OutputFile is made.
  if (format != QLatin1String("pdf") && format != QLatin1String("svg") && format != QLatin1String("png"))
    return QStringLiteral("unknown picture format \"%1\" (pdf, svg or png)").arg(format);
  try {
    // The temporary file is made before drawing: a folder that cannot be
    // written is reported at once, in one message, and nothing is drawn.
    common::OutputFile out(path.toStdString());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == QLatin1String("pdf")) {
      QPdfWriter pdf(&buffer);
      pdf.setCreator(QStringLiteral("korvel plot"));
      pdf.setTitle(figure.title);
      // DrawPaperFigure reads the device's logical dpi to size points, so this resolution also
      // sets the line widths and type size in pdf.width() units.
      pdf.setResolution(dpi);
      pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size.width_mm, size.height_mm), QPageSize::Millimeter),
                                    QPageLayout::Portrait, QMarginsF()));
      QPainter p;
      if (!p.begin(&pdf)) return QStringLiteral("cannot write ") + path;
      DrawPaperFigure(p, QRectF(0, 0, pdf.width(), pdf.height()), figure);
      p.end();
    } else if (format == QLatin1String("svg")) {
      // SVG always uses kSvgDpi, whatever `dpi` says: 85 mm gives 85 / 25.4 * 288 = 963.78, so 964
      // units, and the view box equals the size, so one unit is one pixel.
      const QSize px(Pixels(size.width_mm, kSvgDpi), Pixels(size.height_mm, kSvgDpi));
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setResolution(kSvgDpi);
      svg.setSize(px);
      svg.setViewBox(QRect(QPoint(0, 0), px));
      svg.setTitle(figure.title);
      QPainter p;
      if (!p.begin(&svg)) return QStringLiteral("cannot write ") + path;
      DrawPaperFigure(p, QRectF(0, 0, px.width(), px.height()), figure);
      p.end();
    } else {
      // A picture too large to allocate gives a null image, which is reported rather than drawn
      // on.
      QImage image(Pixels(size.width_mm, dpi), Pixels(size.height_mm, dpi), QImage::Format_RGB32);
      if (image.isNull()) return QStringLiteral("cannot make a picture that large: ") + path;
      // PNG stores its resolution per metre: 600 dpi / 0.0254 = 23622.05, so 23622.
      const int dots_per_metre = static_cast<int>(std::lround(dpi / 0.0254));
      image.setDotsPerMeterX(dots_per_metre);
      image.setDotsPerMeterY(dots_per_metre);
      // The white fill sets every pixel before drawing, since a new RGB32 image has undefined
      // contents.
      image.fill(Qt::white);
      {
        // The painter's scope closes before save(), so all drawing has finished when the image is
        // encoded.
        QPainter p(&image);
        DrawPaperFigure(p, QRectF(image.rect()), figure);
      }
      if (!image.save(&buffer, "PNG")) return QStringLiteral("cannot write ") + path;
    }
    buffer.close();
    // Only this line hands bytes to the output file; none of the early returns above reach it.
    out.Commit(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const common::FileError& e) {
    // Errors from opening or committing the output file come back as text, decoded in the local
    // 8-bit encoding.
    return QString::fromLocal8Bit(e.what());
  }
  return {};
}

}  // namespace korvel::draw
