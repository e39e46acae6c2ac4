#pragma once
// The pages of the printed report drawn with a QPainter from plain data, so
// the same drawing goes to a printer, a PDF file and a test's QImage. All
// positions are device pixels of the page (PageUnits); texts are placed by
// their top-left corner, fonts sized in points, pens in device pixels.
#include <string>

#include "engine/sim_buffers.h"
#include "page_layout.h"
#include "page_texts.h"
#include "project/records.h"

class QPainter;

namespace korvel::print {

// What an experiment page and its component page show: experiment J after
// its error analysis and the buffers of that analysis' last simulation.
struct ExperimentPage {
  int J = 1;
  const Tspcmf* exp = nullptr;
  const SimBuffers* buffers = nullptr;
  std::string mtp_file_name;
  report::PrintTime when;
  const ProjectSettings* settings = nullptr;  // limits and grids, for the marks of values at a limit
};

// Pen widths of the curves: the experimental and domain curves are thin,
// the simulated curve and the scale bar thick.
inline constexpr int kThinPen = 5;
inline constexpr int kThickPen = 15;

// The settings page: header, file line and list lines 1..59.
void DrawSettingsPage(QPainter& p, const report::PageUnits& u, const ProjectSettings& settings,
                      const std::string& mtp_file_name, const report::PrintTime& when);

// Header, domain list and per spectrum its file name, conditions, the
// experimental and the simulated curve, the residual below them, the field
// axis in mT with its numbers and the 1 mT scale bar on it
// (ExperimentBandOf). Domain list lines that would start below the page
// are left out.
void DrawExperimentPage(QPainter& p, const report::PageUnits& u, const ExperimentPage& page);

// Header in the regular style and per spectrum its file name, the
// conditions, every domain's curve shifted by tenths of a band with its
// caption, and the scale bar.
void DrawComponentPage(QPainter& p, const report::PageUnits& u, const ExperimentPage& page);

}  // namespace korvel::print
