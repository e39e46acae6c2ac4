/*
 * Loads a run set, meaning the population files in one folder that match a file-name pattern, into
 * a RecordBatch, sorts it, and writes the file of best records beside the runs. RunSetFiles lists
 * the matching regular files in name order. LoadRunSet reads each of them into a new batch, sorts
 * it, and derives the output names. BestFileText turns the sorted batch into the CRLF text of the
 * best file.
 */
#include "runset/run_set.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/text_file.h"
#include "popfile/pop_file.h"
#include "velta_error.h"

namespace velta {

std::vector<std::string> RunSetFiles(const std::string& path) {
  namespace fs = std::filesystem;
  const RunSetPattern pattern = PatternOf(path);
  // A pattern with an empty folder part lists the root folder.
  const fs::path folder = pattern.folder.empty() ? fs::path("/") : fs::path(pattern.folder);
  std::vector<std::string> names;
  std::error_code ec;
  // Listing stops at the first error, which is thrown after the loop. An entry whose type cannot
  // be read counts as not regular and is skipped.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (!it->is_regular_file(type_ec) || !MatchesPattern(pattern, name)) continue;
    names.push_back(name);
  }
  if (ec) throw common::FileError(pattern.folder + ": cannot list the folder (" + ec.message() + ")");
  if (static_cast<int>(names.size()) > kMaxRunFiles)
    throw VeltaError(PatternText(pattern) + ": " + std::to_string(names.size()) +
                     " files match; a run set holds at most " + std::to_string(kMaxRunFiles) +
                     " run files");
  // Sorting by name fixes the order in which runs are read, whatever order the directory returns.
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back(JoinPath(pattern.folder, name));
  return files;
}

std::string BestFileText(const RecordBatch& batch) {
  common::CrLfText out;
  int written = 0;
  int last = 0;
  // Walks records in sorted order and skips any record equal to the last one written, until
  // kSaveCount distinct lines are out or the records run out.
  for (int i = 1; i <= batch.RecordCount() && written < kSaveCount; ++i) {
    const int k = batch.SortOrder[i - 1];
    if (SameRecordFull(batch, k, last)) continue;
    WriteRecordLine(out, batch.Record(k));
    last = k;
    ++written;
  }
  return out.str();
}

void LoadRunSet(RecordBatch& batch, RunSetNames& names, const std::string& path) {
  namespace fs = std::filesystem;
  // The path is made absolute and normal so that the folder, stem and project folder are derived
  // from a full path.
  const std::string full = fs::absolute(fs::path(path)).lexically_normal().string();
  const RunSetPattern pattern = PatternOf(full);

  // Everything is built in a separate batch and swapped in only after reading and writing succeed,
  // so a throw leaves the caller's batch and names unchanged.
  auto fresh = std::make_unique<RecordBatch>();
  fresh->Reset();
  fresh->SpectrumStem = SpectrumStemOf(pattern.folder);
  fresh->ProjectDir = ProjectDirOf(pattern.folder);
  for (const std::string& file : RunSetFiles(full)) ReadPopulationFile(*fresh, file);
  SortBatch(*fresh);

  RunSetNames fresh_names;
  fresh_names.BestFileName = BestFileName(fresh->RunFileCount);
  fresh_names.RunsHistGraphFileName = RunsHistGraphFileName(fresh->RunFileCount);
  fresh_names.Caption = RunSetCaption(pattern.folder, fresh->RunFileCount);
  common::WriteFileAtomically(JoinPath(pattern.folder, fresh_names.BestFileName),
                              BestFileText(*fresh));
  fresh->RunDir = pattern.folder;

  std::swap(batch, *fresh);
  names = std::move(fresh_names);
}

}  // namespace velta
