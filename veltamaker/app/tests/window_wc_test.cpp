/*
 * Tests the weight correction the window starts after a load when automatic correction is on. The
 * engine is a shell script the fixture writes: it echoes its arguments, derives the result name
 * from its -p= argument and, after a short sleep, copies a prepared result into place by writing
 * and renaming. SetUp copies a reference project, adds an empty spectral file and generates a run
 * set in proj_POP. Each test puts the script where the window should or should not look for it,
 * then opens the window and loads. It then polls the correction phase, which moves from Waiting to
 * Finished, or back to Idle when a new load starts.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include "common/text_file.h"
#include "run_set_generator.h"
#include "window_fixture.h"

namespace velta {
namespace {

// The result the script copies into place; its Hi2 of 1.23456 appears in the report as 1.235.
constexpr const char* kResult =
    "Spectrum characteristics-1:\r\n1\r\nproj.dat\r\n3384.000 100.00 9.50000 0.000\r\n"
    "Domains - types, parameters, errors, switches, group number:\r\n5\r\n"
    "1 2 mem 0.300 1.000 1.000 1.0000 1.000000 0.140\r\n2 2 mem 0.750 1.000 1.000 1.0000 1.000000 0.060\r\n"
    "3 2 mem 0.300 1.000 1.000 1.0000 1.000000 0.140\r\n4 2 mem 0.300 1.000 1.000 1.0000 1.000000 0.140\r\n"
    "5 2 mem 0.750 1.000 1.000 1.0000 1.000000 0.520\r\n1\r\nHi2 (tip: 0):\r\n 1.23456 (S/N= 99)\r\n";

// A project folder with its reference project, its spectral file and a
// generated run set in proj_POP; the engine is a stand-in script that puts
// a prepared result in place the way korvelBBW does (write, then rename).
class WindowCorrection : public ::testing::Test, public velta::testing::WindowTest {
 protected:
  void SetUp() override {
    project_ = folder_.Root();
    // VELTA_TESTDATA is the test data folder given to the build.
    std::filesystem::copy_file(std::string(VELTA_TESTDATA) + "/wc_two_mem/proj.mtp", project_ + "/proj.mtp");
    common::WriteFileAtomically(project_ + "/proj.dat", "");
    velta::testing::RunSetSpec plan = velta::testing::TwoMemClusters();
    std::filesystem::create_directories(project_ + "/proj_POP");
    // run_file_ is the file each test loads.
    run_file_ = velta::testing::WriteRunSet(project_ + "/proj_POP", plan);
  }

  std::string Engine(const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string prepared = folder + "/result.txt";
    common::WriteFileAtomically(prepared, kResult);
    const std::string script = folder + "/" + kEngineFileName;
    // For -p=/x/proj_wc.mtp the script writes /x/proj_wc1.mtp: ${1#-p=} strips the option and
    // ${p%.mtp}1.mtp adds 1 before the extension; copying to a .tmp name first means the window
    // never sees a half-written file.
    common::WriteFileAtomically(script, "#!/bin/sh\necho \"$@\"\np=\"${1#-p=}\"\nr=\"${p%.mtp}1.mtp\"\nsleep 0.2\ncp '" +
                                            prepared + "' \"$r.tmp\" && mv \"$r.tmp\" \"$r\"\n");
    ::chmod(script.c_str(), 0755);
    return script;
  }

  bool WaitForCorrection() {
    // Runs the event loop while polling for up to 15 s and returns false on timeout.
    return QTest::qWaitFor([this] { return window_->weightCorrection().Phase != WcPhase::Waiting; }, 15000);
  }

  std::string Memo() { return Find<QPlainTextEdit>("Memo1")->toPlainText().toStdString(); }
  // Where the window looks for the engine beside the program.
  std::string ProgramFolder() { return folder_.Root() + "/no_program"; }

  std::string project_;
  std::string run_file_;
};

TEST_F(WindowCorrection, StartsTheEngineWithoutWaitingAndRedrawsWithTheCorrectedWeights) {
  // An engine beside the program is started without asking.
  Engine(ProgramFolder());
  Open();
  window_->Load(QString::fromStdString(run_file_));
  // Load returns while the script still sleeps, so the phase is Waiting.
  EXPECT_EQ(window_->weightCorrection().Phase, WcPhase::Waiting);
  EXPECT_TRUE(Find<QLabel>("StatusPanel0")->text().startsWith("Weight correction has started with korvelBBW..."));
  EXPECT_NE(Memo().find("Corrected weights MTP file:" + project_ + "/proj_wc1.mtp"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(project_ + "/proj_wc.mtp"));
  // The log is written only once correction ends, as checked further down.
  EXPECT_FALSE(std::filesystem::exists(project_ + "/proj_POP/VELTAlog.txt"));

  ASSERT_TRUE(WaitForCorrection());
  // On any other phase the Failure text is printed.
  ASSERT_EQ(window_->weightCorrection().Phase, WcPhase::Finished) << window_->weightCorrection().Failure;
  EXPECT_TRUE(Find<QLabel>("StatusPanel0")->text().startsWith("*** Weights has been corrected ("));
  const std::string memo = Memo();
  EXPECT_NE(memo.find("Solution after weight correction:"), std::string::npos);
  EXPECT_NE(memo.find("After WC Hi2=1.235"), std::string::npos);
  // The pictures show the solutions of slice 1 with their corrected weights.
  const AnalysisState& state = *window_->session().State;
  std::vector<std::string> corrected;
  for (int e = 1; e <= state.CondensedSolutions.Count; ++e) {
    const SolutionEntry& entry = state.CondensedSolutions.Entries[e];
    // Only slice 1 solutions become labels; each weight is a rounded percentage, e.g. 0.14 gives
    // "14".
    if (entry.Slice == 1)
      corrected.push_back(
          std::to_string(std::lround(100 * state.Slices[1].Groups[entry.Group].CorrectedWeight)));
  }
  const auto& labels = window_->pictures().Charts[1].Labels;
  ASSERT_EQ(labels.size(), corrected.size());
  for (const PictureLabel& label : labels)
    EXPECT_NE(std::find(corrected.begin(), corrected.end(), label.Text), corrected.end()) << label.Text;
  // Every slot belongs to a chosen solution: the corrected weights add up
  // to the fitted ones (1.0).
  double sum = 0;
  // ChosenEntry holds 1-based indices into CondensedSolutions.
  for (int i = 1; i <= state.Plot.ChosenCount; ++i) {
    const SolutionEntry& entry = state.CondensedSolutions.Entries[state.Plot.ChosenEntry[i]];
    sum += state.Slices[entry.Slice].Groups[entry.Group].CorrectedWeight;
  }
  EXPECT_NEAR(sum, 1.0, 1e-9);
  const std::string log = common::ReadFileBytes(project_ + "/proj_POP/VELTAlog.txt");
  EXPECT_NE(log.find("After WC Hi2=1.235\r\n\r\nAnalysis was done: "), std::string::npos);

  // Another plotting option keeps the display after weight correction ...
  auto* averages = Find<QRadioButton>("RGPlottingAvgItem1");
  QTest::mouseClick(averages, Qt::LeftButton, {}, QPoint(6, averages->height() / 2));
  ASSERT_EQ(window_->pictures().Charts[1].Labels.size(), corrected.size());
  EXPECT_EQ(window_->pictures().Charts[1].Labels[0].Text, labels[0].Text);
  // ... until a new analysis, whose weights are not corrected yet.
  Find<QCheckBox>("CBAutomaticWC")->setChecked(false);
  // Correction is off for this reload, so the new analysis keeps its uncorrected weights; it is
  // switched back on afterwards.
  window_->Load(QString::fromStdString(run_file_));
  Find<QCheckBox>("CBAutomaticWC")->setChecked(true);
  QTest::mouseClick(averages, Qt::LeftButton, {}, QPoint(6, averages->height() / 2));
  // Two labels, none reading 0: the corrected weights of the old analysis are gone.
  EXPECT_EQ(window_->pictures().Charts[1].Labels.size(), 2u);
  for (const PictureLabel& label : window_->pictures().Charts[1].Labels) EXPECT_NE(label.Text, "0");
}

TEST_F(WindowCorrection, AsksForTheEngineWhenNoneIsFoundAndRemembersTheChoice) {
  // One in the data folder is not started: it came with the data.
  Engine(project_);
  Open();
  window_->Load(QString::fromStdString(run_file_));
  // Cancelled: the box of the missing engine, and the report is saved.
  ASSERT_EQ(asked_.size(), 1u);
  // No engine beside the program, so the window asks for one; this first question is cancelled.
  EXPECT_EQ(asked_[0], "korvelBBW");
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back().first, "korvelBBW");
  EXPECT_EQ(messages_.back().second.toStdString(), kEngineNotFound);
  EXPECT_TRUE(std::filesystem::exists(project_ + "/proj_POP/VELTAlog.txt"));
  // Waits well past the script's 0.2 s sleep, so a started script would have written proj_wc1.mtp
  // by now.
  QTest::qWait(500);
  EXPECT_FALSE(std::filesystem::exists(project_ + "/proj_wc1.mtp")) << "the engine of the data folder ran";

  // This answer points to a script elsewhere; the window runs it and stores the path in the ini on
  // close.
  answer_ = QString::fromStdString(Engine(project_ + "/elsewhere"));
  window_->Load(QString::fromStdString(run_file_));
  ASSERT_EQ(asked_.size(), 2u);
  ASSERT_TRUE(WaitForCorrection());
  EXPECT_EQ(window_->weightCorrection().Phase, WcPhase::Finished);
  window_->close();
  EXPECT_NE(common::ReadFileBytes(IniPath()).find("Default korvelBBW.exe path=" + answer_.toStdString()),
            std::string::npos);
}

TEST_F(WindowCorrection, ALoadWhileWaitingStopsTheCorrectionOfTheOldAnalysis) {
  Engine(ProgramFolder());
  Open();
  window_->Load(QString::fromStdString(run_file_));
  ASSERT_EQ(window_->weightCorrection().Phase, WcPhase::Waiting);
  // With correction off, the second load starts none, so the phase must stay Idle.
  Find<QCheckBox>("CBAutomaticWC")->setChecked(false);
  window_->Load(QString::fromStdString(run_file_));
  EXPECT_EQ(window_->weightCorrection().Phase, WcPhase::Idle);
  // Long enough for a result from the stopped correction to have arrived.
  QTest::qWait(1500);
  EXPECT_EQ(window_->weightCorrection().Phase, WcPhase::Idle);
  EXPECT_EQ(Memo().find("After WC Hi2="), std::string::npos);
}

}  // namespace
}  // namespace velta
