/*
 * Draws a batch run's pictures without a window: the zoom charts and condensation pictures are
 * built into one PictureSet and written as bitmaps and SVG files. The chi-square and runs charts
 * are then appended to the returned paths.
 */
#include "batch_pictures.h"

#include "picture_painter.h"
#include "pictures/condensation_pictures.h"
#include "statistics_charts.h"

namespace velta::app {

std::vector<std::string> WriteBatchPictures(const Session& session, int plotting_option, bool after_wc,
                                            int picture_size) {
  PictureSet set;
  BuildZoomCharts(set, *session.State);
  BuildPictures(set, *session.State, plotting_option, after_wc);
  // `true` asks for a bitmap beside each SVG file.
  std::vector<std::string> files = WritePictureFiles(set, session.Names.Caption, true, picture_size);
  // The statistics do not change with the weight correction.
  for (std::string& f : WriteStatisticsCharts(*session.State, session.Batch->Sorted, OutputBase(session),
                                                     QSize(picture_size, picture_size)))
    files.push_back(std::move(f));
  return files;
}

}  // namespace velta::app
