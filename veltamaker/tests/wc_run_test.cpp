/*
 * Tests the weight-correction run. StartWeightCorrection writes proj_wc.mtp from the reference
 * project and starts the engine through the EngineStarter in wc_.Engine. PollWeightCorrection is
 * then called until the phase leaves Waiting. Once proj_wc1.mtp holds a complete result,
 * FinishWeightCorrection adds up each chosen solution's fitted slot weights into its group's
 * CorrectedWeight and appends the solution table and fitness to the session memo. FindEngine and
 * RememberEnginePath decide which engine file is run and record it in the settings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/text_file.h"
#include "spawn/spawn_engine.h"
#include "temp_folder.h"
#include "wc/weight_correction.h"
#include "velta_error.h"
#include "wc_fixture.h"

namespace velta {
namespace {

using velta::testing::CrLf;

constexpr double kTight = 1e-12;  // corrected weights of order 1, up to rounding

// A mem analysis of two solutions of slice 1: the heavier one split over
// slots 1, 3 and 4, the lighter one over slots 2 and 5.
class WcRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two slice-1 solutions of weight 0.6 and 0.4 are chosen and spread over the five slots at 0.2
    // each. A reference project file and the found flags are put in place so that a start can
    // write the correction file.
    AnalysisState& state = *session_.State;
    state.Class = 1;
    state.Slices[1].Groups[1].Weight = 0.6;
    state.Slices[1].Groups[2].Weight = 0.4;
    state.Slices[1].Groups[1].Mean[1] = 0.3;
    state.Slices[1].Groups[2].Mean[1] = 0.75;
    state.CondensedSolutions.Count = 2;
    state.CondensedSolutions.Entries[1] = {1, 1, 1};
    state.CondensedSolutions.Entries[2] = {1, 2, 2};
    PlotSolutions& plot = state.Plot;
    plot.ChosenCount = 2;
    plot.FilledSlots = 5;
    plot.ChosenEntry[1] = 1;
    plot.ChosenEntry[2] = 2;
    plot.SplitCount[1] = 3;
    plot.SlotsOf[1][1] = 1;
    plot.SlotsOf[1][2] = 3;
    plot.SlotsOf[1][3] = 4;
    plot.SplitCount[2] = 2;
    plot.SlotsOf[2][1] = 2;
    plot.SlotsOf[2][2] = 5;
    for (int i = 1; i <= 5; ++i) {
      // Slots 2 and 5 copy group 2 and the rest copy group 1, matching SlotsOf above.
      plot.Slots[i] = state.Slices[1].Groups[i == 2 || i == 5 ? 2 : 1];
      plot.Slots[i].Mean[2] = plot.Slots[i].Mean[3] = plot.Slots[i].Mean[4] = 1.0;
      plot.Slots[i].Weight = 0.2;
    }
    session_.Batch->ProjectDir = folder_.Path();
    session_.Batch->SpectrumStem = "proj";
    session_.Reference.ReferenceMtp = folder_.Write(
        "proj.mtp", CrLf(velta::testing::WcHeaderLines()) +
                        CrLf(velta::testing::WcBlockLines(1, "proj.dat", {"1 2 mem 0.300 1.000 1.500 1.0000 1 1.000"},
                                                          " 1.234 (S/N= 45)")));
    session_.Reference.ReferenceFound = true;
    session_.Reference.SpectrumFound = true;
    // Tests that need another starter replace this one after SetUp.
    wc_.Engine = &engine_;
  }

  // A stand-in engine: logs its arguments, waits a little and puts the
  // result in place by renaming a temporary file, as korvelBBW does.
  std::string FakeEngine(const std::string& name, const std::string& result_text, int status = 0) {
    const std::string prepared = folder_.Write(name + ".result", result_text);
    // The script echoes its arguments, which become the log, then turns "-p=…/proj_wc.mtp" into
    // "…/proj_wc1.mtp". Copying to a .tmp name and renaming makes the result appear whole. A
    // nonzero status writes an error to stderr and exits with that status instead.
    const std::string script = folder_.Write(
        name, "#!/bin/sh\necho \"$@\"\np=\"${1#-p=}\"\nr=\"${p%.mtp}1.mtp\"\nsleep 0.2\n" +
                  (status == 0 ? "cp '" + prepared + "' \"$r.tmp\" && mv \"$r.tmp\" \"$r\"\n"
                               : "echo cannot fit >&2\nexit " + std::to_string(status) + "\n"));
    ::chmod(script.c_str(), 0755);
    return script;
  }

  WcPhase WaitForEngine() {
    // This gives up to 200 polls with 50 ms sleeps between them. It returns the first phase other
    // than Waiting, or the phase reached when the polls run out.
    for (int tick = 0; tick < 200; ++tick) {
      const WcPhase phase = PollWeightCorrection(session_, wc_, 50);
      if (phase != WcPhase::Waiting) return phase;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return wc_.Phase;
  }

  velta::testing::TempFolder folder_{"data"};
  Session session_;
  SpawnEngine engine_;
  WeightCorrection wc_;
  Notes notes_;
};

// Slots 1 to 5 carry fitted weights 0.1, 0.4, 0.15, 0.05 and 0.3, with fitness 1.23456, so the
// heavier solution's slots 1, 3 and 4 sum to 0.3.
constexpr const char* kResult =
    "Spectrum characteristics-1:\r\n1\r\nproj.dat\r\n3384.000 100.00 9.50000 0.000\r\n"
    "Domains - types, parameters, errors, switches, group number:\r\n5\r\n"
    "1 2 mem 0.300 1.000 1.000 1.0000 1.000000 0.100\r\n2 2 mem 0.750 1.000 1.000 1.0000 1.000000 0.400\r\n"
    "3 2 mem 0.300 1.000 1.000 1.0000 1.000000 0.150\r\n4 2 mem 0.300 1.000 1.000 1.0000 1.000000 0.050\r\n"
    "5 2 mem 0.750 1.000 1.000 1.0000 1.000000 0.300\r\n1\r\nHi2 (tip: 0):\r\n 1.23456 (S/N= 45)\r\n";

// The heavier solution gets 0.1 + 0.15 + 0.05 = 0.3, which its label shows as "30", and the
// lighter gets 0.4 + 0.3 = 0.7. The memo ends with the fitness rounded to three decimals.
TEST_F(WcRun, AddsTheFittedWeightsOfTheSlotsOfEachChosenSolution) {
  WcResult result;
  result.Weights = {0.1, 0.4, 0.15, 0.05, 0.3};
  result.Fitness = 1.23456;
  session_.State->Slices[1].Groups[3].CorrectedWeight = 0.9;  // not chosen
  wc_.ChosenCount = 2;
  wc_.FilledSlots = 5;
  for (int i = 1; i <= 2; ++i) {
    wc_.ChosenSolutions[i] = {1, i, session_.State->Plot.SplitCount[i], session_.State->Plot.SlotsOf[i]};
  }
  FinishWeightCorrection(session_, wc_, result);
  const SliceGroup& heavy = session_.State->Slices[1].Groups[1];
  EXPECT_NEAR(heavy.CorrectedWeight, 0.3, kTight);
  EXPECT_EQ(WeightLabel(heavy.CorrectedWeight), "30");
  EXPECT_NEAR(session_.State->Slices[1].Groups[2].CorrectedWeight, 0.7, kTight);
  const std::vector<std::string>& memo = session_.Memo;
  ASSERT_GE(memo.size(), 4u);
  EXPECT_EQ(memo[memo.size() - 5], "Solution after weight correction:");
  EXPECT_EQ(memo[memo.size() - 3].substr(0, 12), "    1    0.3");
  EXPECT_EQ(memo.back(), "After WC Hi2=1.235");
  EXPECT_EQ(wc_.Phase, WcPhase::Finished);
}

TEST_F(WcRun, StartsTheEngineOnTheCorrectionFileAndFinishesWhenItsResultIsInPlace) {
  const std::string engine = FakeEngine("korvelBBW", kResult);
  ASSERT_TRUE(StartWeightCorrection(session_, wc_, engine, notes_));
  EXPECT_TRUE(notes_.empty());
  // The command line quotes the correction file and adds -n=1 -k=1. The memo already names the
  // result file, proj_wc1.mtp, before the engine has finished.
  EXPECT_EQ(wc_.CommandLine, engine + " -p=\"" + folder_.File("proj_wc.mtp") + "\" -n=1 -k=1");
  ASSERT_GE(session_.Memo.size(), 2u);
  EXPECT_EQ(session_.Memo[session_.Memo.size() - 2], "");
  EXPECT_EQ(session_.Memo.back(), "Corrected weights MTP file:" + folder_.File("proj_wc1.mtp"));
  EXPECT_TRUE(std::filesystem::exists(folder_.File("proj_wc.mtp")));

  ASSERT_EQ(WaitForEngine(), WcPhase::Finished) << wc_.Failure;
  EXPECT_NEAR(session_.State->Slices[1].Groups[1].CorrectedWeight, 0.3, kTight);
  EXPECT_DOUBLE_EQ(wc_.FitnessAfter, 1.23456);
  EXPECT_GT(wc_.ElapsedMs, 0);
  EXPECT_EQ(common::ReadFileBytes(wc_.LogPath), "-p=" + folder_.File("proj_wc.mtp") + " -n=1 -k=1\n");
  EXPECT_EQ(wc_.LogPath, folder_.File("proj_wc.log"));
}

TEST_F(WcRun, FailsWhenTheEngineEndsWithoutAResult) {
  // With status 2 the failure message names the status, the engine's stderr reaches the log, and
  // the memo repeats the failure.
  ASSERT_TRUE(StartWeightCorrection(session_, wc_, FakeEngine("korvelBBW", "", 2), notes_));
  ASSERT_EQ(WaitForEngine(), WcPhase::Failed);
  EXPECT_NE(wc_.Failure.find("status 2"), std::string::npos) << wc_.Failure;
  EXPECT_NE(common::ReadFileBytes(wc_.LogPath).find("cannot fit"), std::string::npos);
  EXPECT_EQ(session_.Memo.back(), "Weight correction failed: " + wc_.Failure);
}

TEST_F(WcRun, RetriesAnIncompleteResultUntilTheEngineHasEnded) {
  // An engine that leaves a cut-off result: read while it runs, it is
  // retried; once the engine has ended it fails the correction.
  const std::string text(kResult);
  // The script writes only the first half of the result. The run must fail naming the result file
  // and leave CorrectedWeight at 0.
  ASSERT_TRUE(StartWeightCorrection(session_, wc_, FakeEngine("korvelBBW", text.substr(0, text.size() / 2)), notes_));
  ASSERT_EQ(WaitForEngine(), WcPhase::Failed);
  EXPECT_NE(wc_.Failure.find("proj_wc1.mtp"), std::string::npos) << wc_.Failure;
  EXPECT_EQ(session_.State->Slices[1].Groups[1].CorrectedWeight, 0.0);
}

TEST_F(WcRun, DoesNotStartWithoutSpectrumOrEngineButStillWritesTheFile) {
  // An empty engine path gives kEngineNotFound, but the correction file is still written. A
  // missing spectrum file stops the start with its own note and leaves the phase Idle.
  EXPECT_FALSE(StartWeightCorrection(session_, wc_, "", notes_));
  ASSERT_EQ(notes_.size(), 1u);
  EXPECT_EQ(notes_[0], kEngineNotFound);
  EXPECT_TRUE(std::filesystem::exists(folder_.File("proj_wc.mtp")));
  session_.Reference.SpectrumFound = false;
  EXPECT_FALSE(StartWeightCorrection(session_, wc_, "/bin/true", notes_));
  EXPECT_EQ(notes_.back(), "Spectrum data file is not found in the current folder. Weight correction would not start.");
  EXPECT_EQ(wc_.Phase, WcPhase::Idle);
}

// A starter that runs nothing: it records the words it was given and
// "ends" the engine on its third poll, with the result put in place by the
// test.
class StandInStarter final : public EngineStarter {
 public:
  // A start resets the poll count, so each run reports exit on its third ExitStatus call. Before
  // any start, argv_ is empty and it never reports an exit.
  void Start(const std::vector<std::string>& argv, const std::string& log_path) override {
    argv_ = argv;
    log_path_ = log_path;
    polls_ = 0;
  }
  std::optional<int> ExitStatus() override {
    if (argv_.empty() || ++polls_ < 3) return std::nullopt;
    return 0;
  }
  void Stop() override { ++stops_; }

  std::vector<std::string> argv_;
  std::string log_path_;
  int polls_ = 0;
  int stops_ = 0;
};

TEST_F(WcRun, StartsTheEngineOnlyThroughTheFrontEndsStarter) {
  StandInStarter starter;
  wc_.Engine = &starter;
  ASSERT_TRUE(StartWeightCorrection(session_, wc_, "/opt/bbw/korvelBBW", notes_));
  EXPECT_EQ(starter.argv_, (std::vector<std::string>{"/opt/bbw/korvelBBW", "-p=" + folder_.File("proj_wc.mtp"),
                                                     "-n=1", "-k=1"}));
  EXPECT_EQ(starter.log_path_, folder_.File("proj_wc.log"));
  // The first poll waits and counts one poll interval. After the complete result is written, the
  // next poll finishes.
  EXPECT_EQ(PollWeightCorrection(session_, wc_), WcPhase::Waiting);
  EXPECT_EQ(wc_.ElapsedMs, kWcPollIntervalMs);
  folder_.Write("proj_wc1.mtp", kResult);
  EXPECT_EQ(PollWeightCorrection(session_, wc_), WcPhase::Finished);
  EXPECT_NEAR(session_.State->Slices[1].Groups[1].CorrectedWeight, 0.3, 1e-12);

  // A new start while waiting stops the engine that runs.
  ASSERT_TRUE(StartWeightCorrection(session_, wc_, "/opt/bbw/korvelBBW", notes_));
  // The first restart follows a finished run and stops nothing, while this one finds the first
  // still Waiting and stops it once.
  ASSERT_TRUE(StartWeightCorrection(session_, wc_, "/opt/bbw/korvelBBW", notes_));
  EXPECT_EQ(starter.stops_, 1);
}

TEST_F(WcRun, RefusesToStartWithoutAStarter) {
  wc_.Engine = nullptr;
  EXPECT_THROW(StartWeightCorrection(session_, wc_, "/opt/bbw/korvelBBW", notes_), VeltaError);
}

// The empty PATH entry in "/nonexistent::" is skipped along with the missing folder. The search
// order is the program folder, then PATH, then the remembered path, and a file without execute
// permission is passed over.
TEST(WcEngine, IsLookedForBesideTheProgramAndOnThePathBeforeTheRememberedOne) {
  velta::testing::TempFolder folder("data");
  const std::string remembered = folder.Write("elsewhere", "x");
  const std::filesystem::path program = std::filesystem::path(folder.Root()) / "bin";
  const std::filesystem::path on_path = std::filesystem::path(folder.Root()) / "path";
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(on_path);
  const std::string path_env = "/nonexistent::" + on_path.string();
  EXPECT_EQ(FindEngine(remembered, "", program.string(), path_env), remembered);

  const std::string listed = (on_path / kEngineFileName).string();
  common::WriteFileAtomically(listed, "#!/bin/sh\n");
  EXPECT_EQ(FindEngine(remembered, "", program.string(), path_env), remembered)
      << "a file without execute permission is no engine";
  ::chmod(listed.c_str(), 0755);
  EXPECT_EQ(FindEngine(remembered, "", program.string(), path_env), listed);

  const std::string installed = (program / kEngineFileName).string();
  common::WriteFileAtomically(installed, "#!/bin/sh\n");
  ::chmod(installed.c_str(), 0755);
  EXPECT_EQ(FindEngine(remembered, "", program.string(), path_env), installed);
}

// A run set received from someone else may carry a program named korvelBBW
// beside its reference project: it was started, since the project's folder
// was searched first.
TEST(WcEngine, IsNeverTakenFromTheDataFolderUnlessNamed) {
  // The data folder holds an executable with the engine's name, yet neither the program folder nor
  // an empty, ".", "./" or relative PATH entry may find it. The working folder is restored before
  // the checks so that a failure cannot leave it changed for later tests.
  velta::testing::TempFolder folder("data");
  const std::string planted = folder.Write(kEngineFileName, "#!/bin/sh\n");
  ::chmod(planted.c_str(), 0755);
  const std::string program = folder.Root() + "/no_program";
  EXPECT_EQ(FindEngine("", "", program, ""), "");
  // Nor through the current folder: an empty, "." or relative PATH entry.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  const std::string found = FindEngine("", "", program, ":.:" + std::string("./") + ":data");
  std::filesystem::current_path(before);
  EXPECT_EQ(found, "");
  EXPECT_EQ(FindEngine("", planted, program, ""), planted) << "named by the user, it is started";
}

TEST(WcEngine, IsTakenFromTheUsersChoiceThenTheRememberedPath) {
  velta::testing::TempFolder folder("data");
  const std::string remembered = folder.Write("elsewhere", "x");
  // With two arguments, the user's choice beats the remembered path. A chosen path that does not
  // exist gives "" instead of falling back to the remembered one.
  EXPECT_EQ(FindEngine(remembered, ""), remembered);
  const std::string chosen = folder.Write("chosen", "x");
  EXPECT_EQ(FindEngine(remembered, chosen), chosen);
  EXPECT_EQ(FindEngine(remembered, folder.File("absent")), "");

  const std::string ini = folder.Write("VeltaMaker.ini", "[FormVELTA]\r\nRGPlottingAvg=1\r\n");
  // Remembering the engine adds its key to the settings file and keeps the keys already there.
  RememberEnginePath(ini, chosen);
  const std::string text = common::ReadFileBytes(ini);
  EXPECT_NE(text.find("RGPlottingAvg=1"), std::string::npos);
  EXPECT_NE(text.find("Default korvelBBW.exe path=" + chosen), std::string::npos);
}

}  // namespace
}  // namespace velta
