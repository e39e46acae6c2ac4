#pragma once
// The pictures of `veltamaker --batch`, drawn without a display: the
// condensation pictures as <base>_k.bmp and their vector copies (.svg), and
// the chi-square and runs charts as <base>_chi.bmp and <base>_runs.bmp, all
// `picture_size` pixels square (--picture-size).
#include <string>
#include <vector>

#include "pipeline/pipeline.h"

namespace velta::app {

inline constexpr int kBatchPictureSize = 600;

std::vector<std::string> WriteBatchPictures(const Session& session, int plotting_option, bool after_wc,
                                            int picture_size = kBatchPictureSize);

}  // namespace velta::app
