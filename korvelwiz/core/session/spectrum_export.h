#pragma once
// The numbers behind a picture of a fit, for replotting: per spectrum of an
// experiment one file with the field (G and mT), the baseline-corrected
// experiment, the simulation, the residual (experiment - simulation) and
// each domain's weighted contribution (the contributions sum to the
// simulation), under a header naming the project, the experiment, the
// files, the recording conditions and every column with its unit.
#include <string>
#include <vector>

#include "engine/sim_buffers.h"
#include "project/records.h"
#include "session/session.h"

namespace korvel {

// csv: comma-separated; txt: tab-separated. Both start with "# " header
// lines and one line of column names, have "." as decimal separator and
// CR LF line ends.
enum class ExportFormat { kCsv, kTxt };

// "csv" or "txt".
const char* ExportExtension(ExportFormat format);

// The file of spectrum W (1..SpectrumCount) of an experiment: its result
// file's name without ".dat", "_", W, and the format's extension
// ("mix_a_mix_b_2.csv").
std::string ExportFileName(const Tspcmf& exp, int W, ExportFormat format);

// The columns of spectrum W's file, in order: "field_G", "field_mT",
// "experiment", "simulation", "residual", then "component_k_TYPE" for each
// domain k.
std::vector<std::string> ExportColumns(const Tspcmf& exp);

// The text of spectrum W's file for experiment J of the project file
// `mtp_file`, from the buffers of the experiment's last simulation. Fields
// come from FieldOfPoint, with 3 decimals in G and 4 in mT; intensities
// have 6 decimals.
std::string ExportText(const std::string& mtp_file, int J, const Tspcmf& exp, const SimBuffers& buf, int W,
                       ExportFormat format);

// Shows experiment J (1..ExperimentCount) and writes the file of each of
// its spectra into `dir` (empty: the current folder), each replaced only
// when written completely. Returns the paths written. Throws the loader's
// error when a spectral file cannot be read and ResultFileClash, before
// writing anything, when a name falls on a file the project reads.
std::vector<std::string> WriteExportFiles(Session& session, int J, const std::string& dir, ExportFormat format);

}  // namespace korvel
