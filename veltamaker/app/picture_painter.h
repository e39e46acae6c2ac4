#pragma once
// Painting a condensation picture: the bubble chart (frame, axes, the
// points, outlines and markers) and the weight labels with their leader
// lines. The same code paints the window's pictures, the zoom charts, the
// bitmap files and the SVG files.
#include <QImage>
#include <QString>

#include <string>
#include <vector>

#include "pictures/condensation_pictures.h"

class QPainter;

namespace velta::app {

QColor ToQColor(std::uint32_t colour);  // 0x00BBGGRR

// The chart in the 250 x 250 picture coordinates (the painter may scale).
void PaintBubbleChart(QPainter& painter, const ChartPicture& chart);

// The labels; `bitmap` ends the leader lines one pixel left of the outline
// point, as the bitmap copy has them (the vector copy ends on it).
void PaintLabels(QPainter& painter, const ChartPicture& chart, bool bitmap);

// The picture with its labels, at 96 dots per inch: 250 x 250 pixels, or
// `size` x `size` with everything scaled.
QImage RenderPicture(const ChartPicture& chart, int size = kPictureSize);

// The vector picture (chart, then labels) as SVG, and the same written to
// a file, replaced only when it has been written completely (throws
// VeltaError).
// `size` is the SVG's width and height in pixels; its drawing keeps the
// 250 x 250 units.
QByteArray PictureSvg(const ChartPicture& chart, const QString& title, int size = kPictureSize);
void WritePictureSvg(const ChartPicture& chart, const QString& path, const QString& title,
                     int size = kPictureSize);

// Puts a picture on the clipboard both as an image and as SVG, so that
// programs that take vector drawings get one.
void CopyPictureToClipboard(const QImage& image, const QByteArray& svg);

// Writes the bytes through a temporary file beside `path`, renamed over it
// when complete. Throws VeltaError.
void WriteBytes(const QByteArray& bytes, const QString& path);

// Saves an image in the format of the file name's extension (BMP, PNG),
// replacing the file only when it has been written completely. Throws
// VeltaError.
void SaveImageFile(const QImage& image, const QString& path);

}  // namespace velta::app

namespace velta::app {

// Writes the vector picture of every chart of the set (PictureVectorName)
// and, with `bitmaps`, its bitmap (PictureBitmapName), `size` pixels
// square. Returns the paths.
std::vector<std::string> WritePictureFiles(const PictureSet& set, const std::string& caption, bool bitmaps,
                                           int size = kPictureSize);

}  // namespace velta::app
