/*
 * Reads a spectral file the way the loader does and builds a SpectrumInfo: the reader's metadata,
 * the field-axis ends and mean step, and notes on uneven spacing and on what loading will do.
 * SpectrumInfoText then turns that record into terminal lines. The notes keep the reader's notes
 * first, then the spacing note, then at most one note on loading.
 */
#include "spectra/spectrum_info.h"

#include <algorithm>
#include <cmath>

#include "common/fixed_format.h"
#include "spectra/spectrum1024.h"
#include "spectra/spectral_values.h"

namespace korvel {

SpectrumInfo DescribeSpectralFile(const std::string& path, const TextChoice& choice) {
  const SpectralValues file = ReadSpectralValues(path, choice);
  SpectrumInfo info;
  info.path = path;
  info.format = file.format;
  info.points = file.values.size();
  info.center_field = file.center_field;
  info.sweep = file.sweep;
  info.frequency = file.frequency;
  info.modulation_amplitude = file.modulation_amplitude;
  info.temperature = file.temperature;
  info.comment = file.comment;
  info.notes = file.notes;

  const auto& axis = file.field_axis;
  if (!axis.empty()) {
    info.field_first = axis.front();
    info.field_last = axis.back();
    if (axis.size() > 1) {
      // Mean step over the whole axis, e.g. 101 points from 3000 to 3100 G give 100/100 = 1 G.
      const double step = (axis.back() - axis.front()) / static_cast<double>(axis.size() - 1);
      info.field_step = step;
      // Two-column text files may carry any axis; the engine assumes even
      // spacing, so say when the file's is not. Two neighbours rounded to
      // the printed precision differ from the true step by up to one unit
      // of the last decimal (a three-decimal mT axis of step 0.00244 mT
      // prints steps of 0.002 and 0.003); that is still an even axis.
      double worst = 0;
      for (std::size_t k = 1; k < axis.size(); ++k)
        worst = std::max(worst, std::fabs(axis[k] - axis[k - 1] - step));
      // Whichever is larger decides: a thousandth of the step, or the printed resolution with a
      // 0.1% margin for rounding. Example: a three-decimal mT axis has a resolution of 0.01 G, so
      // steps may stray by 0.01001 G.
      const double tolerance = std::max(1e-3 * std::fabs(step), 1.001 * file.field_resolution);
      if (worst > tolerance)
        info.notes.push_back("the field axis is not evenly spaced");
    }
  }

  // This is true for an empty file too, but the point-count test below comes first, so an empty
  // file gets the "too few" note.
  const bool all_zero =
      std::all_of(file.values.begin(), file.values.end(), [](double v) { return v == 0; });
  // Only the first matching case adds a note, so a one-point file of zeros is reported only as too
  // short.
  if (info.points < 2)
    info.notes.push_back("too few values to load (at least 2 are needed)");
  else if (all_zero)
    info.notes.push_back("all values are 0: the spectrum cannot be loaded");
  else if (info.points != static_cast<std::size_t>(kPoints))
    info.notes.push_back("brought to 1024 points when loaded");
  return info;
}

std::string SpectrumInfoText(const SpectrumInfo& info) {
  using common::FormatFixed;
  std::string text = info.path + ": " + info.format + ", " + std::to_string(info.points) +
                     (info.points == 1 ? " point\n" : " points\n");
  // field_first and field_last are set together above, so both are present here.
  if (info.field_first) {
    text += "  field axis: " + FormatFixed(*info.field_first, 0, 3) + " .. " +
            FormatFixed(*info.field_last, 0, 3) + " G";
    if (info.field_step) text += ", step " + FormatFixed(*info.field_step, 0, 6) + " G";
    text += "\n";
  }
  std::string conditions;
  // Joins the pieces with ", " after the first, so the condition line has no leading comma.
  auto add = [&conditions](const std::string& piece) {
    conditions += (conditions.empty() ? "" : ", ") + piece;
  };
  if (info.center_field) add("center field: " + FormatFixed(*info.center_field, 0, 3) + " G");
  if (info.sweep) add("sweep: " + FormatFixed(*info.sweep, 0, 3) + " G");
  if (info.frequency) add("frequency: " + FormatFixed(*info.frequency, 0, 6) + " GHz");
  // A file with none of these conditions gets no condition line at all.
  if (!conditions.empty()) text += "  " + conditions + "\n";
  std::string more;
  if (info.modulation_amplitude) more += "modulation: " + FormatFixed(*info.modulation_amplitude, 0, 3) + " G";
  if (info.temperature)
    more += (more.empty() ? "" : ", ") + std::string("temperature: ") + FormatFixed(*info.temperature, 0, 1) + " K";
  if (!more.empty()) text += "  " + more + "\n";
  if (!info.comment.empty()) text += "  comment: " + info.comment + "\n";
  for (const std::string& note : info.notes) text += "  note: " + note + "\n";
  return text;
}

}  // namespace korvel
