#pragma once
// A picture of one experiment's fit: a title with the experiment, its
// spectra and chi^2 above the spectrum area as the window draws it (the
// experimental and simulated spectra, the domains and the difference).
// Saved as SVG or PNG by `korvel plot` and the spectrum area's context menu.
#include <QByteArray>
#include <QSize>
#include <QString>

#include "spectrum_area.h"
#include "project/records.h"

class QPainter;
class QRect;

namespace korvel::draw {

struct FitPicture {
  SpectrumShown shown;  // the buffers of the experiment's last simulation
  SpectrumLayers layers{true, true, false};
  QString title;
};

// "exp. J: iso1.dat, iso2.asc  chi^2 = 1.234" (the chi sign as U+03C7).
QString FitTitle(int J, const Tspcmf& exp);

// Paints the picture into `rect`: a white title strip, the area below.
void DrawFitPicture(QPainter& painter, const QRect& rect, const FitPicture& picture);

// The picture as the bytes of an "svg" or "png" file at `size` pixels;
// empty with `error` set for another format or a failed encoding.
QByteArray FitPictureBytes(const QString& format, const FitPicture& picture, QSize size, QString* error);

// Writes the picture to `path` as "svg" or "png" at `size` pixels. Returns
// an error text, empty on success. The file is written through
// common::OutputFile: only a writable regular file is replaced, a folder
// that cannot be written is found before drawing, and a failed write leaves
// an older picture intact.
QString SaveFitPicture(const QString& path, const QString& format, const FitPicture& picture,
                       QSize size = QSize(1200, 800));

}  // namespace korvel::draw
