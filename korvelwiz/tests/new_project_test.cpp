/*
 * Tests how a new project is made from spectrum file sets and a defaults file. Each test copies
 * the example spectra and the shipped defaults into a temporary folder of its own and builds a
 * NewProjectRequest with Sets. It then calls MakeNewProject, CheckNewProjectRequest,
 * ApplyConditions, RetypeComponents or EnsureDefaultsFile. Experiments, spectra, domains and
 * Values are indexed from 1 here, while DefaultValues rows start at 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "common/text_file.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"
#include "session/new_project.h"
#include "session/session.h"
#include "temp_dir.h"

using namespace korvel;
namespace fs = std::filesystem;

namespace {

// A folder holding the shipped defaults file and the bundled example's
// spectra, as a user's data folder after the first "Add spectra".
class NewProjectTest : public ::testing::Test {
 protected:
  // SetUp wipes this folder first and TearDown wipes it afterwards, so a leftover from an earlier
  // run cannot reach a test.
  fs::path dir = korvel::testing::PrivateTempDir("korvel_new");
  std::unique_ptr<Project> project = std::make_unique<Project>();

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Existing .mtp project files are skipped, so the folder holds spectra but no project, as
    // before a project is first made.
    for (const auto& e : fs::directory_iterator(KORVEL_EXAMPLES))
      if (e.is_regular_file() && e.path().extension() != ".mtp")
        fs::copy_file(e.path(), dir / e.path().filename());
    // The defaults are copied under the fixed name that Defaults() returns and that
    // EnsureDefaultsFile is expected to use.
    fs::copy_file(KORVEL_DEFAULTS, dir / "def_par2.mtp");
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::string Defaults() const { return Path("def_par2.mtp"); }

  // Builds `sets` file sets at each of `positions` positions with one mem component; files[p][i]
  // is s<i>_<p>.dat, so Sets(3, 2) gives files[1] = {s0_1.dat, s1_1.dat, s2_1.dat}.
  NewProjectRequest Sets(int sets, int positions = 1) const {
    NewProjectRequest r;
    r.files.resize(static_cast<std::size_t>(positions));
    for (int p = 0; p < positions; ++p)
      for (int i = 0; i < sets; ++i) r.files[p].push_back(Path("s" + std::to_string(i) + "_" + std::to_string(p) + ".dat"));
    r.types = {kMem};
    return r;
  }
};

}  // namespace

// With copies created, each of the 4 sets is repeated 20 times, making 80 experiments; experiment
// i is in group (i-1)/20+1 and reads set (i-1)/20, so experiment 21 is group 2 with s1_0.dat.
TEST_F(NewProjectTest, CopiesCreatedMakeEveryExperimentNowInGroupsOfFileSets) {
  NewProjectRequest r = Sets(4);
  r.copies = 20;
  r.copies_created = true;
  MakeNewProject(*project, r, Defaults());
  ASSERT_EQ(project->ExperimentCount, 80);
  for (int i = 1; i <= 80; ++i) {
    EXPECT_EQ(project->Experiment(i).GroupNumber, (i - 1) / 20 + 1) << i;
    EXPECT_EQ(project->Experiment(i).Spectra[1].FileName, "s" + std::to_string((i - 1) / 20) + "_0.dat");
  }
  // WriteCopiesLine is expected false here, unlike the next test, where the count is only declared
  // and is written to the file.
  EXPECT_FALSE(project->WriteCopiesLine);
  EXPECT_EQ(project->ProjectDir, dir.string() + "/");
}

// Without copies_created, 20 copies make one experiment per set, each in its own group, and the
// saved text declares the count under a CRLF-terminated heading.
TEST_F(NewProjectTest, CopiesNotCreatedMakeOneExperimentPerSetAndTheSavedFileDeclaresThem) {
  NewProjectRequest r = Sets(4);
  r.copies = 20;
  MakeNewProject(*project, r, Defaults());
  ASSERT_EQ(project->ExperimentCount, 4);
  EXPECT_EQ(project->Experiment(4).GroupNumber, 4);
  SelectAllForSave(*project);
  const std::string text = ProjectFileText(*project);
  EXPECT_NE(text.find("Number of copies:\r\n20\r\n"), std::string::npos);
}

// The cap is 200 experiments: 11 sets times 20 copies makes 220 and is refused either way, leaving
// the earlier count of 3 untouched, while 10 times 20 is accepted.
TEST_F(NewProjectTest, MoreThan200ExperimentsAreRefusedSayingHowManyWouldBeMade) {
  for (bool created : {true, false}) {
    NewProjectRequest r = Sets(11);
    r.copies = 20;
    r.copies_created = created;
    project->ExperimentCount = 3;
    try {
      MakeNewProject(*project, r, Defaults());
      FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("would make 220 experiments"), std::string::npos) << e.what();
    }
    EXPECT_EQ(project->ExperimentCount, 3);
  }
  NewProjectRequest exactly = Sets(10);
  exactly.copies = 20;
  exactly.copies_created = true;
  MakeNewProject(*project, exactly, Defaults());
  // The count is 200 and not 203, because the new project replaces the three experiments that were
  // there before.
  EXPECT_EQ(project->ExperimentCount, 200);
}

// Refused cases are positions whose file lists differ in length (3 against 2), no components, and
// six components; five components are accepted in a later test.
TEST_F(NewProjectTest, PositionsWithDifferentFileCountsOrNoComponentsAreRefused) {
  NewProjectRequest r = Sets(3, 2);
  r.files[1].pop_back();
  EXPECT_THROW(CheckNewProjectRequest(r), std::invalid_argument);
  NewProjectRequest none = Sets(1);
  none.types.clear();
  EXPECT_THROW(CheckNewProjectRequest(none), std::invalid_argument);
  NewProjectRequest six = Sets(1);
  six.types.assign(6, kIso);
  EXPECT_THROW(CheckNewProjectRequest(six), std::invalid_argument);
}

// Two positions with iso and mem components: each experiment holds both spectra, the second one at
// the defaults' 9.4 GHz, with weights 0.5 each; switch 6, the weight, is on only for the first
// domain.
TEST_F(NewProjectTest, EveryExperimentStartsFromTheDefaultsWithEqualWeights) {
  NewProjectRequest r = Sets(3, 2);
  r.types = {kIso, kMem};
  MakeNewProject(*project, r, Defaults());
  ASSERT_TRUE(project->DefaultsLoaded);
  for (int i = 1; i <= 3; ++i) {
    const Tspcmf& e = project->Experiment(i);
    ASSERT_EQ(e.SpectrumCount, 2);
    ASSERT_EQ(e.DomainCount, 2);
    EXPECT_EQ(e.Spectra[2].FileName, "s" + std::to_string(i - 1) + "_1.dat");
    EXPECT_DOUBLE_EQ(e.Spectra[2].Frequency, 9.4);
    EXPECT_EQ(e.Domains[1].type, kIso);
    EXPECT_EQ(e.Domains[2].type, kMem);
    EXPECT_DOUBLE_EQ(e.Domains[1].AbsoluteWeight(), 0.5);
    EXPECT_DOUBLE_EQ(e.Domains[1].ConditionalWeight(), 0.5);
    EXPECT_TRUE(e.Domains[1].Switches[6]);
    EXPECT_FALSE(e.Domains[2].Switches[6]);
    EXPECT_DOUBLE_EQ(e.Domains[2].Values[1], project->DefaultValues[kMem][0]);
  }
}

// One row of ApplyConditions expectations: the conditions given ({} where none is given) and the
// centre field, sweep, frequency and angle expected afterwards.
struct ConditionsCase {
  const char* name;
  SpectrumConditions given;
  double center, sweep, frequency, angle;
};

class ConditionsTest : public ::testing::TestWithParam<ConditionsCase> {};

// Starting from the defaults file's 3350 G, 100 G, 9.4 GHz, angle 0.
TEST_P(ConditionsTest, GivenValuesReplaceTheDefaultsAndKeepTheResonanceInTheWindow) {
  const ConditionsCase& c = GetParam();
  Tspcsf s;
  s.CenterField = 3350;
  s.Sweep = 100;
  s.Frequency = 9.4;
  ApplyConditions(s, c.given);
  EXPECT_NEAR(s.CenterField, c.center, 1e-6);
  EXPECT_NEAR(s.Sweep, c.sweep, 1e-9);
  EXPECT_NEAR(s.Frequency, c.frequency, 1e-9);
  EXPECT_NEAR(s.Angle, c.angle, 1e-12);
}

// The factor is 356.82423 G per GHz. At 9.4 GHz resonance is at 3354.15 G. Centre 3340 with sweep
// 100 spans 3290 to 3390 and holds it, so the frequency stays. Centre 3300 with sweep 20 spans
// only 3290 to 3310, so the frequency becomes 3300/356.82423, about 9.248. A given 9.5 GHz puts
// resonance at 3389.83, outside 3270 to 3370, so the centre moves there.
INSTANTIATE_TEST_SUITE_P(
    Rules, ConditionsTest,
    ::testing::Values(
        ConditionsCase{"FrequencyOutsideTheWindowMovesTheCentre", {3320.0, 100.0, 9.5, {}}, 9.5 * 356.82423, 100, 9.5, 0},
        ConditionsCase{"CentreFarFromTheFrequencyMovesIt", {12100.0, 300.0, {}, {}}, 12100, 300, 12100 / 356.82423, 0},
        ConditionsCase{"CentreNearTheFrequencyKeepsIt", {3340.0, {}, {}, {}}, 3340, 100, 9.4, 0},
        ConditionsCase{"NarrowSweepIsTestedAgainstTheNewWindow", {3300.0, 20.0, {}, {}}, 3300, 20, 3300 / 356.82423, 0},
        ConditionsCase{"ZeroAndNegativeValuesAreIgnored", {0.0, -5.0, 0.0, {}}, 3350, 100, 9.4, 0},
        ConditionsCase{"AngleInsidePlusMinusPiIsTaken", {{}, {}, {}, -1.5}, 3350, 100, 9.4, -1.5},
        ConditionsCase{"AngleOfPiIsIgnored", {{}, {}, {}, 3.1415927849}, 3350, 100, 9.4, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Conditions are indexed by position: position 1's 9.5 GHz moves the second spectrum's centre to
// about 3389.83 G in both experiments, while the first spectrum keeps 3350 G.
TEST_F(NewProjectTest, ConditionsApplyToEveryExperimentOfTheirPosition) {
  NewProjectRequest r = Sets(2, 2);
  r.conditions[1] = {3320.0, 100.0, 9.5, {}};
  MakeNewProject(*project, r, Defaults());
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(project->Experiment(i).Spectra[2].CenterField, 3389.83, 0.005);
    EXPECT_DOUBLE_EQ(project->Experiment(i).Spectra[1].CenterField, 3350);
  }
}

// Retyping iso to mem keeps the values and switches at indices 2 to 6 and takes S at index 1 from
// the mem defaults; with one component the weight stays 1 despite iso's 60 at index 6.
TEST_F(NewProjectTest, RetypingIsoToMemKeepsSharedParametersAndTakesSFromTheDefaults) {
  MakeNewProject(*project, Sets(1), Defaults());
  Tspcmf former = project->Experiment(1);
  Domain& iso = former.Domains[1];
  iso.type = kIso;
  iso.Values = {};
  for (int k = 1; k <= 6; ++k) iso.Values[k] = 10.0 * k;  // Lw tc W pa pg r
  iso.Values[0] = 1;
  iso.Switches = {};
  iso.Switches[2] = true;
  Tspcmf exp = former;
  exp.Domains[1].type = kMem;
  RetypeComponents(*project, former, exp);
  const Domain& mem = exp.Domains[1];
  EXPECT_DOUBLE_EQ(mem.Values[1], project->DefaultValues[kMem][0]);  // S
  EXPECT_EQ(mem.Switches[1], project->DefaultSwitches[kMem][0]);
  for (int k = 2; k <= 6; ++k) EXPECT_DOUBLE_EQ(mem.Values[k], 10.0 * k) << k;
  EXPECT_TRUE(mem.Switches[2]);
  EXPECT_FALSE(mem.Switches[3]);
  EXPECT_DOUBLE_EQ(mem.AbsoluteWeight(), 1);
}

// A new lle component splits the weights 0.5/0.5, gets GroupCode 2 and takes Wex (Values[3],
// default row index 2) from the lle defaults; only the first weight is varied.
TEST_F(NewProjectTest, AddingASecondDomainGivesBothWeightOneHalf) {
  MakeNewProject(*project, Sets(1), Defaults());
  const Tspcmf former = project->Experiment(1);
  Tspcmf exp = former;
  exp.DomainCount = 2;
  exp.Domains[2].type = kLle;
  RetypeComponents(*project, former, exp);
  EXPECT_DOUBLE_EQ(exp.Domains[1].AbsoluteWeight(), 0.5);
  EXPECT_DOUBLE_EQ(exp.Domains[2].AbsoluteWeight(), 0.5);
  EXPECT_TRUE(exp.Domains[1].Switches[6]);
  EXPECT_FALSE(exp.Domains[2].Switches[6]);
  EXPECT_EQ(exp.Domains[2].GroupCode, 2);
  EXPECT_DOUBLE_EQ(exp.Domains[2].Values[3], project->DefaultValues[kLle][2]);  // Wex
}

// EnsureDefaultsFile copies the program folder's file into the spectra folder and returns its
// path, keeps a file already there, and throws FileError when neither folder has one.
TEST_F(NewProjectTest, TheDefaultsFileIsCopiedIntoTheSpectraFolderOnlyWhenMissing) {
  const fs::path program = dir / "program";
  fs::create_directories(program);
  fs::rename(dir / "def_par2.mtp", program / "def_par2.mtp");
  EXPECT_EQ(EnsureDefaultsFile(dir.string(), program.string()), Defaults());
  EXPECT_EQ(common::ReadFileBytes(Defaults()), common::ReadFileBytes(KORVEL_DEFAULTS));
  common::WriteFileAtomically(Defaults(), "the user's own\r\n");
  EnsureDefaultsFile(dir.string(), program.string());
  EXPECT_EQ(common::ReadFileBytes(Defaults()), "the user's own\r\n");
  fs::remove_all(program);
  fs::remove(Defaults());
  EXPECT_THROW(EnsureDefaultsFile(dir.string(), program.string()), common::FileError);
}

// The shipped defaults: every type's default lies within its limits, every
// grid step is positive and below the limit span, and a project made of the
// bundled example's spectra simulates to a finite goodness of fit.
TEST_F(NewProjectTest, TheShippedDefaultsAreWithinTheirLimitsForAllNineTypes) {
  NewProjectRequest r;
  r.files = {{Path("mem1.dat")}};
  r.types = {kIso, kMem, kLle, kLbe, kMes};
  MakeNewProject(*project, r, Defaults());
  const ProjectSettings& s = project->vreca.settings;
  // Every type is checked, not only the five chosen ones: the limits bracket each default, the
  // grid step is positive and smaller than the span, and the last parameter, the weight, is
  // varied.
  for (DomainType t = 0; t < kDomainTypeCount; ++t) {
    for (int k = 0; k < ParamCount(t); ++k) {
      const std::string what = std::string(TypeKeyword(t)) + " " + std::string(Param(t, k).name);
      EXPECT_LE(s.LimitMin[t][k], project->DefaultValues[t][k]) << what;
      EXPECT_GE(s.LimitMax[t][k], project->DefaultValues[t][k]) << what;
      EXPECT_GT(s.Grid[t][k], 0) << what;
      EXPECT_LT(s.Grid[t][k], s.LimitMax[t][k] - s.LimitMin[t][k]) << what;
    }
    EXPECT_TRUE(project->DefaultSwitches[t][ParamCount(t) - 1]) << "weights are fitted";
  }
  EXPECT_GE(s.LimitMax[kLle][2], 100) << "Wex up to the collapse of the three lines";
}

// Each type is tried alone on mem1.dat at 3384 G, 100 G and 9.5 GHz, so resonance near 3389.8 G
// lies in the window; showing experiment 1 must give a finite, positive fitness.
TEST_F(NewProjectTest, AProjectFromTheExampleSpectraShowsEveryTypeWithAFiniteFit) {
  for (DomainType t = 0; t < kDomainTypeCount; ++t) {
    NewProjectRequest r;
    r.files = {{Path("mem1.dat")}};
    r.types = {t};
    r.conditions[0] = {3384.0, 100.0, 9.5, {}};
    auto session = MakeSession();
    MakeNewProject(session->project, r, Defaults());
    ShowExperiment(*session, 1);
    const float chi2 = session->project.Experiment(1).Fitness;
    EXPECT_TRUE(std::isfinite(chi2) && chi2 > 0) << TypeKeyword(t) << " " << chi2;
  }
}
