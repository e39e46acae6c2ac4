/*
 * Writes one replotting file per spectrum of an experiment, taken from the buffers after that
 * experiment has been shown. ExportFileName builds each name from the experiment's result file
 * name, and ExportColumns fixes the column list. ExportText writes the header and one line per
 * point. WriteExportFiles shows the experiment and checks every name against the project's own
 * files, and only then writes any file.
 */
#include "session/spectrum_export.h"

#include <algorithm>
#include <filesystem>

#include "common/fixed_format.h"
#include "common/text_file.h"
#include "session/result_file_guard.h"
#include "spectra/field_axis.h"

namespace korvel {
namespace {

// Counts are clamped to 0 up to the array limits, so an out-of-range count cannot make the loops
// run past the arrays.
int Spectra(const Tspcmf& exp) { return std::clamp<int>(exp.SpectrumCount, 0, kMaxSpectra); }
int Domains(const Tspcmf& exp) { return std::clamp<int>(exp.DomainCount, 0, kMaxDomains); }

// "%.*f" written with "." whatever the locale: FormatFixed with no padding.
std::string Number(double v, int decimals) { return common::FormatFixed(v, 1, decimals); }

}  // namespace

const char* ExportExtension(ExportFormat format) { return format == ExportFormat::kCsv ? "csv" : "txt"; }

std::string ExportFileName(const Tspcmf& exp, int W, ExportFormat format) {
  std::string base = ResultFileName(exp);
  // ResultFileName always ends in ".dat", so this strips it: "a1_a3.dat" with W 2 and csv gives
  // "a1_a3_2.csv".
  if (base.size() >= 4) base.resize(base.size() - 4);
  return base + "_" + std::to_string(W) + "." + ExportExtension(format);
}

std::vector<std::string> ExportColumns(const Tspcmf& exp) {
  std::vector<std::string> columns{"field_G", "field_mT", "experiment", "simulation", "residual"};
  for (int k = 1; k <= Domains(exp); ++k)
    columns.push_back("component_" + std::to_string(k) + "_" + std::string(TypeKeyword(exp.Domains[k].type)));
  return columns;
}

std::string ExportText(const std::string& mtp_file, int J, const Tspcmf& exp, const SimBuffers& buf, int W,
                       ExportFormat format) {
  const std::string sep = format == ExportFormat::kCsv ? "," : "\t";
  // W is not clamped here; the caller passes 1..SpectrumCount.
  const Tspcsf& sp = exp.Spectra[W];
  common::CrLfText text;
  text.Line("# KORVEL fit of one spectrum");
  text.Line("# project: " + mtp_file);
  std::string files;
  for (int s = 1; s <= Spectra(exp); ++s) files += (s > 1 ? ", " : "") + exp.Spectra[s].FileName;
  text.Line("# experiment: " + std::to_string(J) + " (spectra " + files + ")");
  text.Line("# spectrum: " + std::to_string(W) + " of " + std::to_string(Spectra(exp)) + ", file " + sp.FileName);
  // The simulated frequency adds ExpParams[W].Value, the spectrum's frequency correction, which
  // ShowExperiment starts at 0.
  text.Line("# center field " + Number(sp.CenterField, 3) + " G, sweep " + Number(sp.Sweep, 3) + " G, frequency " +
            Number(sp.Frequency, 5) + " GHz (simulated at " + Number(sp.Frequency + exp.ExpParams[W].Value, 5) +
            " GHz), angle " + Number(sp.Angle, 4) + " rad");
  text.Line("# chi2 of the experiment: " + Number(exp.Fitness, 4));
  std::string domains;
  for (int k = 1; k <= Domains(exp); ++k)
    domains += (k > 1 ? ", " : "") + std::to_string(k) + " " + std::string(TypeKeyword(exp.Domains[k].type)) +
               " (weight " + Number(exp.Domains[k].AbsoluteWeight(), 4) + ")";
  text.Line("# components: " + domains);
  text.Line("# columns: field_G [G], field_mT [mT], experiment (baseline corrected), simulation, "
            "residual (experiment - simulation), component_k_TYPE (component k scaled by its weight; "
            "the components sum to the simulation); intensities in arbitrary units, the simulation "
            "fitted to the experiment");
  std::string line;
  const std::vector<std::string> columns = ExportColumns(exp);
  // The column-name line uses the same separator as the data, so it can serve as a spreadsheet
  // header.
  for (std::size_t c = 0; c < columns.size(); ++c) line += (c > 0 ? sep : "") + columns[c];
  text.Line(line);
  for (int l = 1; l <= kPoints; ++l) {
    const double field = FieldOfPoint(sp.CenterField, sp.Sweep, l);
    // The residual is e − f per point: an experiment value of 0.52 and a simulation of 0.50 give
    // 0.020000.
    const double e = buf.ExpCorrected[W][l], f = buf.SimTotal[W][l];
    line = Number(field, 3) + sep + Number(field / 10.0, 4) + sep + Number(e, 6) + sep + Number(f, 6) + sep +
           Number(e - f, 6);
    // Domain columns follow in the same order as ExportColumns, so names and values line up.
    for (int k = 1; k <= Domains(exp); ++k) line += sep + Number(buf.SimDomains[W][k][l], 6);
    text.Line(line);
  }
  return text.str();
}

std::vector<std::string> WriteExportFiles(Session& session, int J, const std::string& dir, ExportFormat format) {
  ShowExperiment(session, J);
  const Tspcmf& exp = session.project.Experiment(J);
  std::vector<std::string> paths;
  // The first pass only builds and checks names, so a clash on any spectrum throws before a single
  // file is written.
  for (int W = 1; W <= Spectra(exp); ++W) {
    std::string path = ExportFileName(exp, W, format);
    if (!dir.empty()) path = (std::filesystem::path(dir) / path).string();
    RefuseProjectFileAt(session.project, path, J);
    paths.push_back(path);
  }
  // The second pass writes the files; paths is 0-based while W is 1-based.
  for (int W = 1; W <= Spectra(exp); ++W)
    common::WriteFileAtomically(paths[W - 1],
                                ExportText(session.project.MtpFileName, J, exp, *session.buffers, W, format));
  return paths;
}

}  // namespace korvel
