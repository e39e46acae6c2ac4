#pragma once
// Population files: the final population of a run, one distinct solution
// per line, best first, in the layout the condensation analysis reads:
//   " 5.432 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 "
// the fitness (6:3), the domain count, then per domain its type keyword and
// its parameters in table order with the type's decimals, the absolute
// weight d last; every item followed by one blank, lines ended by CR LF.
// Run files are named resNNN.pop (001..200, common::kMaxRunFiles, the most
// the condensation analysis reads as one run set) in the "_POP" folder of
// the experiment's first spectrum.
#include <string>
#include <utility>
#include <vector>

#include "heo_run.h"

namespace heo {

// The line of one solution (without the line end): `exp` with the values
// of x put into its switched rows and its weights made absolute.
std::string SolutionLine(const korvel::Tvrecica& work, const ParamVec& x, double fitness);

// The whole file: the population's distinct lines (solutions that write
// the same text appear once), best first, CR LF after each.
std::string PopulationText(const korvel::Tvrecica& work, const std::vector<Individual>& population);

// The result folder of an experiment: project_dir (with or without a
// trailing separator, empty for the current folder) + the first spectrum's
// file name without its last four characters + "_POP".
std::string PopulationFolder(const std::string& project_dir, const korvel::Tspcmf& exp);

// Writes `text` as the next run file of `folder` (created when missing):
// one number above the highest resNNN.pop already there, so the numbering
// of earlier runs continues. The number is claimed by creating its file
// exclusively, and a number taken meanwhile (by another process writing
// into the same folder) passes to the next, so concurrent runs never write
// over each other; the text replaces the empty claim in one rename. Returns
// the path. Throws common::FileError when the folder cannot be made, the
// file cannot be written, or no number up to kMaxRunFiles is free.
std::string WriteRunFile(const std::string& folder, const std::string& text);

// How many more run files `folder` takes (kMaxRunFiles less the highest
// number there).
int RunFileRoom(const std::string& folder);

// Before any run is computed: refuses (common::FileError naming the folder,
// its highest run file and the limit) when the runs planned for a folder,
// given as (folder, runs) pairs that may name one folder several times,
// would not fit.
void CheckRunFileRoom(const std::vector<std::pair<std::string, int>>& planned);

}  // namespace heo
