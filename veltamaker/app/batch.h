#pragma once
// `veltamaker --batch`: the load pipeline without a window.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "pipeline/pipeline.h"
#include "wc/weight_correction.h"

namespace velta::app {

struct BatchOptions {
  std::string run_file;
  std::string ini_path;  // empty: the usual place of VeltaMaker.ini
  bool json = false;
  bool no_wc = false;
  std::string engine;     // korvelBBW named on the command line, remembered in the settings file
  int wc_timeout = 600;   // seconds to wait for the weight correction
};

// Exit status when the weight correction started but did not finish.
inline constexpr int kWcNotFinished = 3;
// Exit status when the weight correction was asked for but no engine was
// found (beside the project, beside the program, on PATH, remembered).
inline constexpr int kWcNoEngine = 4;
// Exit status when the analysis found no domain solution (the JSON's
// "status" is "no domain solution" and its "reason" says why); the report
// and the statistics files are written all the same.
inline constexpr int kNoDomainSolution = 5;

// Runs the pipeline on the run set of options.run_file, writes the best
// file, "_chi.txt", "_runs.txt" and VELTAlog.txt into the run folder, and
// prints the report (or the JSON summary) on `out`; notes, progress and
// errors go to `err`. With "Automatic WC" on (settings file, unless
// --no-wc) the weight correction runs before the report is saved, polled
// once a second up to options.wc_timeout. Returns the exit status (3 when
// the correction started but did not finish, 4 when no engine was found, 5
// when there is no domain solution, in which case no correction starts).
// Renders the pictures and charts of an analysed session beside the run
// files and returns their paths (after_wc: the display after weight
// correction). Throws VeltaError. Builds without Qt have none.
using PictureWriter = std::function<std::vector<std::string>(const Session&, int plotting_option, bool after_wc)>;

// With `pictures`, they are written after the analysis and again when a
// weight correction has finished; the JSON lists them.
int RunBatch(const BatchOptions& options, const std::string& program_dir, std::ostream& out, std::ostream& err,
             const PictureWriter& pictures = {});

// The JSON summary of an analysed session, as text: "status" is "solved",
// or "no domain solution" with the "reason".
// With `wc`, the solutions carry their corrected weights and a "wc" object
// tells how the correction ended.
std::string SessionJson(const Session& session, const WeightCorrection* wc = nullptr,
                        const std::vector<std::string>& pictures = {});

// 8-bit report text (± is 0xB1) as UTF-8 for terminals and JSON.
std::string Latin1ToUtf8(const std::string& text);

}  // namespace velta::app
