/*
 * Runs the whole load-and-analyse path on generated and hand-written population files, then checks
 * the domain solutions, the report, the memo and the files written beside the run set. Each
 * fixture test writes its run set into a fresh temporary folder, under a run folder proj_POP, and
 * calls LoadAndAnalyse, which fills the session's State, ReportLines, Memo, Names and Batch.
 * RefreshAnalysis, EnterDensMin and SaveReport then work on that loaded state, and RefreshAnalysis
 * throws when nothing is loaded. Generated sets have known cluster centres and weights, so results
 * are compared with the plan within tolerances.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "analysis/analysis_settings.h"
#include "analysis/domain_solutions.h"
#include "common/text_file.h"
#include "mtp_fixture.h"
#include "pipeline/pipeline.h"
#include "popfile/pop_file.h"
#include "run_set_generator.h"
#include "temp_folder.h"
#include "velta_error.h"

namespace velta {
namespace {

// Each test gets its own TempFolder, Session and Notes. The run folder is named proj_POP, so its
// spectrum stem is proj, the name the tests that write proj.mtp rely on for the reference search.
class LoadPipeline : public ::testing::Test {
 protected:
  std::string RunFolder() const { return JoinPath(folder_.Path(), "proj_POP"); }
  // The folder is created before WriteRunSet fills it. With the RunSetSpec defaults this writes 10
  // runs of 60 records, res001.pop to res010.pop, and returns the path of res001.pop, which
  // LoadAndAnalyse takes as naming the whole set.
  std::string WriteTwoClusters() {
    std::filesystem::create_directories(RunFolder());
    return velta::testing::WriteRunSet(RunFolder(), velta::testing::TwoMemClusters());
  }
  velta::testing::TempFolder folder_{"project"};
  Session session_;
  Notes notes_;
};

TEST_F(LoadPipeline, FindsBothGeneratedMemClustersInSliceOneWithTheirWeights) {
  const auto plan = velta::testing::TwoMemClusters();
  LoadAndAnalyse(session_, WriteTwoClusters(), std::nullopt, notes_);
  const AnalysisState& state = *session_.State;
  EXPECT_EQ(state.PointCount, 400);
  EXPECT_EQ(state.Class, 1);
  std::vector<const SliceGroup*> slice1;
  // CondensedSolutions.Entries is indexed from 1 up to Count; only the slice-1 entries are kept,
  // each mapped to its group through GroupOf.
  for (int e = 1; e <= state.CondensedSolutions.Count; ++e)
    if (state.CondensedSolutions.Entries[e].Slice == 1)
      slice1.push_back(&GroupOf(state, state.CondensedSolutions.Entries[e]));
  ASSERT_EQ(slice1.size(), 2u);
  // Sorting by Mean[1], the S axis, lines the groups up with the plan: cluster 0 has S 0.3 and
  // cluster 1 has S 0.75, so slice1[c] is compared with plan cluster c.
  std::sort(slice1.begin(), slice1.end(), [](auto a, auto b) { return a->Mean[1] < b->Mean[1]; });
  for (std::size_t c = 0; c < 2; ++c) {
    const auto& truth = plan.clusters[c];
    EXPECT_NEAR(slice1[c]->Weight, truth.weight, 0.03) << c;
    // The tolerances are twice the generated scatter of each axis: the scatter of 0.01 times the
    // axis ranges 1, 3 and 4 gives standard deviations of 0.01 for S, 0.03 for tc and 0.04 for W.
    EXPECT_NEAR(slice1[c]->Mean[1], truth.S, 0.02);
    EXPECT_NEAR(slice1[c]->Mean[2], truth.tc, 0.06);
    EXPECT_NEAR(slice1[c]->Mean[3], truth.W, 0.08);
  }
  EXPECT_EQ(state.Plot.FilledSlots, 5);
}

// The domain solutions of slice 1, in ascending S.
std::vector<const SliceGroup*> SliceOneSolutions(const AnalysisState& state) {
  std::vector<const SliceGroup*> found;
  for (int e = 1; e <= state.CondensedSolutions.Count; ++e)
    if (state.CondensedSolutions.Entries[e].Slice == 1)
      found.push_back(&GroupOf(state, state.CondensedSolutions.Entries[e]));
  std::sort(found.begin(), found.end(), [](auto a, auto b) { return a->Mean[1] < b->Mean[1]; });
  return found;
}

// The parameter is the S/N ratio written into proj.mtp.
class HighSignalToNoise : public LoadPipeline, public ::testing::WithParamInterface<int> {};

TEST_P(HighSignalToNoise, StillFindsBothComponentsWithTheirWeights) {
  // The fit line of the reference carries the ratio, and the pipeline reads it into
  // Settings.SignalToNoise. The test checks that even high ratios keep a positive SigmaFactor and
  // still yield both components.
  folder_.Write("proj.mtp", velta::testing::ReferenceMtp("proj.dat", " 1.234 (S/N= " + std::to_string(GetParam()) + ")"));
  LoadAndAnalyse(session_, WriteTwoClusters(), std::nullopt, notes_);
  const AnalysisState& state = *session_.State;
  EXPECT_EQ(state.Settings.SignalToNoise, GetParam());
  EXPECT_GT(state.Settings.SigmaFactor, 0);
  const auto found = SliceOneSolutions(state);
  // ReportLines is indexed from 1, and its entry 7 is the sigma multiplication factor line. It is
  // printed when the count is wrong so that the factor in use can be seen.
  ASSERT_EQ(found.size(), 2u) << session_.ReportLines[7];
  const auto plan = velta::testing::TwoMemClusters();
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_NEAR(found[c]->Weight, plan.clusters[c].weight, 0.04) << c;
    EXPECT_NEAR(found[c]->Mean[1], plan.clusters[c].S, 0.02) << c;
  }
  // An empty reason means a domain solution was found.
  EXPECT_EQ(NoSolutionReason(state), "");
  EXPECT_EQ(state.Plot.FilledSlots, 5);
}

// Each case is named after its ratio, e.g. SignalToNoise700.
INSTANTIATE_TEST_SUITE_P(Ratios, HighSignalToNoise, ::testing::Values(700, 943, 2000, 10000),
                         [](const ::testing::TestParamInfo<int>& c) { return "SignalToNoise" + std::to_string(c.param); });

TEST_F(LoadPipeline, FindsOneSolutionForOneBroadComponent) {
  // One component known well in tc, W and Pa and poorly in S: the
  // solutions spread along S alone, and noise bumps of that spread appear
  // as clusters of the denser slices.
  // These draws once gave a second solution from a denser slice (the first
  // weighted 0.978 and 0.696).
  auto plan = velta::testing::OneMemCluster();
  // Only S is scattered; tc, W and Pa stay at the cluster's exact values.
  plan.axis_scatter = {1, 0, 0, 0};
  const std::pair<double, std::uint32_t> draws[] = {{0.2, 4}, {0.25, 3}, {0.25, 4}};
  for (const auto& [scatter, seed] : draws) {
    plan.scatter = scatter;
    plan.seed = seed;
    // Each draw gets its own run folder, e.g. broad3_25_POP for {0.25, 3}, so the runs of one draw
    // never mix with those of another.
    const std::string folder = JoinPath(folder_.Path(), "broad" + std::to_string(seed) + "_" +
                                                            std::to_string(static_cast<int>(scatter * 100)) + "_POP");
    std::filesystem::create_directories(folder);
    LoadAndAnalyse(session_, velta::testing::WriteRunSet(folder, plan), std::nullopt, notes_);
    const AnalysisState& state = *session_.State;
    // Count covers every slice, so this also rules out a second solution from a denser slice.
    EXPECT_EQ(state.CondensedSolutions.Count, 1) << "seed " << seed;
    const auto found = SliceOneSolutions(state);
    ASSERT_EQ(found.size(), 1u) << "seed " << seed;
    EXPECT_GT(found[0]->Weight, 0.95) << "seed " << seed;
    EXPECT_NEAR(found[0]->Mean[1], 0.45, 0.1) << "seed " << seed;  // the densest part of a broad spread
    // Deviation is indexed from 1 over the four mem axes.
    for (int k = 1; k <= 4; ++k) EXPECT_GE(found[0]->Deviation[k], 0) << "seed " << seed << " dimension " << k;
  }
}

// One record per file line, each with a single mem domain (type code 2) of weight 1 (Params[6]).
// The records sit at S 0.1, 0.5 and 0.9 with tc and W one unit apart, so no pair falls within a
// kernel width.
TEST_F(LoadPipeline, SaysWhyThereIsNoDomainSolution) {
  // Three solutions far apart: no two lie within a kernel width.
  std::filesystem::create_directories(RunFolder());
  common::CrLfText out;
  for (int i = 0; i < 3; ++i) {
    SolutionRecord r;
    r.Fitness = 1.2f + 0.1f * static_cast<float>(i);
    r.DomainCount = 1;
    r.Domains[1].TypeCode = 2;
    r.Domains[1].Params[1] = 0.1 + 0.4 * i;
    r.Domains[1].Params[2] = 0.5 + i;
    r.Domains[1].Params[3] = 1.0 + i;
    r.Domains[1].Params[4] = 0.9 + 0.1 * i;
    r.Domains[1].Params[6] = 1;
    WriteRecordLine(out, r);
  }
  common::WriteFileAtomically(JoinPath(RunFolder(), "res001.pop"), out.str());
  LoadAndAnalyse(session_, JoinPath(RunFolder(), "res001.pop"), std::nullopt, notes_);
  const std::string reason = NoSolutionReason(*session_.State);
  EXPECT_NE(reason.find("of the 3 solution domains"), std::string::npos) << reason;
  EXPECT_TRUE(std::any_of(session_.Memo.begin(), session_.Memo.end(), [&](const std::string& line) {
    // The memo quotes the same reason inside a fixed sentence.
    return line == "No domain solution: " + reason + ". The plot slots stay empty.";
  }));
  EXPECT_EQ(session_.State->Plot.ChosenCount, 0);
}

TEST_F(LoadPipeline, ReadsTheReferenceAndWritesTheStatisticsFilesAndTheReport) {
  folder_.Write("proj.mtp", velta::testing::ReferenceMtp("proj.dat", " 1.234 (S/N= 100)"));
  folder_.Write("proj.dat", "spectrum");
  LoadAndAnalyse(session_, WriteTwoClusters(), std::nullopt, notes_);
  // No notes appear because both proj.mtp and the spectrum proj.dat are present; a missing
  // spectrum would add a note.
  EXPECT_TRUE(notes_.empty());
  const auto& lines = session_.ReportLines;
  // ReportLines is indexed from 1 while Memo is indexed from 0, so lines[1] and Memo[0] hold the
  // same text.
  EXPECT_EQ(lines[1], "VELTA Analysis report:");
  EXPECT_EQ(lines[2], "MTP reference file:" + folder_.File("proj.mtp"));
  EXPECT_EQ(lines[3], "Spectrum file name: proj.dat");
  EXPECT_EQ(lines[4], "Signal/Noise ratio: 100");
  EXPECT_EQ(lines[6], "Minimum density: 3");
  EXPECT_EQ(lines[7], "Sigma multiplication factor: 1.5");
  EXPECT_EQ(lines[12], "");
  EXPECT_EQ(session_.Memo[0], "VELTA Analysis report:");
  EXPECT_EQ(session_.Memo[12], "Solutions within domains:");

  // The output names carry the run count, here 10 run files, so Runs_10 and bestF200_10.
  const std::string base = JoinPath(RunFolder(), "Runs_10");
  EXPECT_EQ(session_.Names.Caption, base + ".pop");
  EXPECT_EQ(common::ReadTextLines(base + "_chi.txt").size(), 16u);
  // _runs.txt holds one line per run file.
  EXPECT_EQ(common::ReadTextLines(base + "_runs.txt").size(), 10u);
  EXPECT_TRUE(std::filesystem::exists(JoinPath(RunFolder(), "bestF200_10.pop")));

  // SaveReport takes the timestamp text, writes VELTAlog.txt in the run folder and returns its
  // path. The file ends with a blank line, the timestamp sentence and CRLF.
  const std::string path = SaveReport(session_, "2024-05-06 07:08:09");
  EXPECT_EQ(path, JoinPath(RunFolder(), "VELTAlog.txt"));
  const std::string text = common::ReadFileBytes(path);
  const std::string end = "\r\n\r\nAnalysis was done: 2024-05-06 07:08:09\r\n";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(LoadPipeline, RefusesSolutionsOfAnotherTypeNamingTheTypesAndKeepsTheLastAnalysis) {
  const std::string first = WriteTwoClusters();
  LoadAndAnalyse(session_, first, std::nullopt, notes_);
  const std::vector<std::string> memo = session_.Memo;
  const std::string iso_folder = JoinPath(folder_.Path(), "iso_POP");
  std::filesystem::create_directories(iso_folder);
  SolutionRecord r;
  r.Fitness = 1.5f;
  r.DomainCount = 1;
  // Type code 1 is iso, the type name the error message must list.
  r.Domains[1].TypeCode = 1;
  r.Domains[1].Params[6] = 1;
  common::CrLfText out;
  WriteRecordLine(out, r);
  common::WriteFileAtomically(JoinPath(iso_folder, "res001.pop"), out.str());
  try {
    LoadAndAnalyse(session_, JoinPath(iso_folder, "res001.pop"), std::nullopt, notes_);
    // Reached only if the loading does not throw.
    FAIL();
  } catch (const VeltaError& e) {
    EXPECT_NE(std::string(e.what()).find("types found: iso"), std::string::npos) << e.what();
  }
  // After the failed load, the memo, state and batch of the earlier two-cluster analysis all
  // remain in place.
  EXPECT_EQ(session_.Memo, memo);
  EXPECT_EQ(session_.State->PointCount, 400);
  EXPECT_EQ(session_.Batch->RunDir, RunFolder());
}

TEST_F(LoadPipeline, NotesSolutionsThatMixTypes) {
  auto plan = velta::testing::TwoMemClusters();
  std::filesystem::create_directories(RunFolder());
  common::CrLfText out;
  for (SolutionRecord r : velta::testing::GenerateRun(plan, 1)) {
    // TwoMemClusters gives each record two domains; only the first is turned into iso, so every
    // record mixes iso and mem and the second domain is still mem.
    r.Domains[1].TypeCode = 1;  // an iso domain before the mem one
    WriteRecordLine(out, r);
  }
  common::WriteFileAtomically(JoinPath(RunFolder(), "res001.pop"), out.str());
  LoadAndAnalyse(session_, JoinPath(RunFolder(), "res001.pop"), std::nullopt, notes_);
  EXPECT_TRUE(std::any_of(notes_.begin(), notes_.end(),
                          [](const std::string& n) { return n.find("mix domain types (iso, mem)") != std::string::npos; }));
  // The analysis still settles on class 1, the same as for the pure mem set.
  EXPECT_EQ(session_.State->Class, 1);
}

TEST_F(LoadPipeline, RefreshAndDensMinRecomputeWithTheCurrentSettings) {
  // With nothing loaded yet there is no state to refresh.
  EXPECT_THROW(RefreshAnalysis(session_), VeltaError);
  LoadAndAnalyse(session_, WriteTwoClusters(), std::nullopt, notes_);
  const int position = session_.State->ThresholdPosition;
  // Raising the density level position must move the threshold position up after a refresh.
  SetDensityLevelPosition(*session_.State, 50);
  RefreshAnalysis(session_);
  EXPECT_GT(session_.State->ThresholdPosition, position);
  EXPECT_EQ(session_.Memo[0], "VELTA Analysis report:");

  const std::size_t lines = session_.Memo.size();
  // Text that is not a number is refused without adding memo lines.
  EXPECT_THROW(EnterDensMin(session_, "abc"), VeltaError);
  EXPECT_EQ(session_.Memo.size(), lines);
  EnterDensMin(session_, "80");
  EXPECT_GT(session_.Memo.size(), lines);
  EXPECT_EQ(session_.ReportLines[6], "Minimum density: 80");
  // The recomputed threshold density lies above the entered minimum of 80.
  EXPECT_GT(session_.State->ThresholdDensity, 80);
}

}  // namespace
}  // namespace velta
