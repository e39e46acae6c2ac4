#include "session/save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "common/text_file.h"
#include "engine/gauss_jordan.h"
#include "session/gauss_diagnostic.h"
#include "fitting_fixture.h"
#include "session/result_file_guard.h"
#include "spectra/spectrum_error.h"
#include "spectra/spectrum_writer.h"
#include "temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// A project of two experiments on one synthetic iso spectrum in a folder of
// its own: experiment 1 has tc and W switched (a regular analysis), in
// experiment 2 the switched pa and pg are pinned by equal limits, which
// makes its curvature matrix singular.
class SaveTest : public ::testing::Test {
 protected:
  fs::path dir = korvel::testing::PrivateTempDir("korvel_save");
  std::unique_ptr<Session> session = MakeSession();

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Tvrecica truth = testing::IsoFitExperiment();
    truth.exp.Spectra[1].FileName = "iso.dat";
    testing::MakeExperimentalSpectra(truth, *session->buffers);
    std::vector<double> values(1024), field(1024);
    for (int l = 1; l <= 1024; ++l) {
      values[l - 1] = session->buffers->ExpRaw[1][l];
      field[l - 1] = 3340.0 + 100.0 * (l - 1) / 1024.0;
    }
    WriteSpectrumFile((dir / "iso.dat").string(), values, field);

    Project& p = session->project;
    p.vreca.settings = truth.settings;
    p.ProjectDir = dir.string() + "/";
    p.ExperimentCount = 2;
    p.CurrentExperiment = 1;
    p.Experiment(1) = truth.exp;
    p.Experiment(1).Domains[1].Switches[2] = p.Experiment(1).Domains[1].Switches[3] = true;
    p.Experiment(2) = truth.exp;
    p.Experiment(2).Domains[1].Switches[4] = p.Experiment(2).Domains[1].Switches[5] = true;
    p.vreca.settings.LimitMin[kIso][3] = p.vreca.settings.LimitMax[kIso][3] = 1.0;
    p.vreca.settings.LimitMin[kIso][4] = p.vreca.settings.LimitMax[kIso][4] = 1.0;
    p.vreca.settings.Grid[kIso][3] = p.vreca.settings.Grid[kIso][4] = 0.001;
  }
  void TearDown() override {
    fs::remove_all(dir);
  }
  std::vector<std::string> Lines(const fs::path& path) { return common::ReadTextLines(path.string()); }
};

TEST_F(SaveTest, WritesErrorsOrTheFailureNoteAndTheResultFiles) {
  const fs::path out = dir / "saved.mtp";
  std::vector<SavePhase> phases;
  auto record = [](SavePhase phase, int, int, void* user) {
    static_cast<std::vector<SavePhase>*>(user)->push_back(phase);
  };
  ASSERT_TRUE(SaveProject(*session, out.string(), {}, record, &phases));
  EXPECT_EQ(session->project.MtpFileName, out.string());
  EXPECT_TRUE(session->project.Experiment(1).ErrorsValid);
  EXPECT_FALSE(session->project.Experiment(2).ErrorsValid);
  EXPECT_GT(session->project.Experiment(1).Domains[1].Errors[2], 0.0);
  ASSERT_EQ(phases.size(), 2u + 3u);
  EXPECT_EQ(phases.front(), SavePhase::ErrorCalculation);
  EXPECT_EQ(phases.back(), SavePhase::SavingFiles);

  int error_lines = 0, failure_lines = 0;
  for (const std::string& line : Lines(out)) {
    if (line == "1 2 iso Error calculation not successful") ++failure_lines;
    if (line.rfind("1 2 iso 0.000 ", 0) == 0) ++error_lines;  // Lw not switched: error 0
  }
  EXPECT_EQ(failure_lines, 1);
  EXPECT_EQ(error_lines, 1);

  // The singular analysis left its diagnostic beside the saved project,
  // named after all of the project's name.
  EXPECT_TRUE(fs::exists(dir / "saved_Exc_GaussJ.txt"));
  // Both experiments share one spectrum, so both write iso_iso.dat, into
  // the project's results folder and not among the spectra.
  EXPECT_FALSE(fs::exists(dir / "iso_iso.dat"));
  const auto result = Lines(dir / "saved_results" / "iso_iso.dat");
  ASSERT_EQ(result.size(), 1024u);
  EXPECT_EQ(std::count(result[0].begin(), result[0].end(), ';'), 3);
}

TEST_F(SaveTest, AMissingSpectrumLeavesTheOldFileAndTheProjectAsTheyWere) {
  const fs::path out = dir / "saved.mtp";
  common::WriteFileAtomically(out.string(), "old contents\r\n");
  session->project.MtpFileName = "before.mtp";
  session->project.Experiment(2).Spectra[1].FileName = "missing.dat";
  EXPECT_THROW(SaveProject(*session, out.string()), SpectrumError);
  EXPECT_EQ(Lines(out), std::vector<std::string>{"old contents"});
  EXPECT_EQ(session->project.MtpFileName, "before.mtp");
  EXPECT_FALSE(session->project.Experiment(1).SaveSelected);
  EXPECT_FALSE(session->project.Experiment(1).ErrorsValid);
  EXPECT_FALSE(fs::exists(dir / "iso_iso.dat"));
}

TEST_F(SaveTest, AResultFileNeverReplacesASpectrumOfTheProject) {
  // Experiment 1 (iso.dat alone) has the result name iso_iso.dat, which is
  // experiment 2's spectrum when the results are asked for among the
  // spectra.
  fs::copy_file(dir / "iso.dat", dir / "iso_iso.dat");
  session->project.Experiment(2).Spectra[1].FileName = "iso_iso.dat";
  const std::string spectrum = common::ReadFileBytes((dir / "iso_iso.dat").string());
  const fs::path out = dir / "saved.mtp";
  try {
    SaveProject(*session, out.string(), dir.string());
    ADD_FAILURE() << "the clash was not reported";
  } catch (const ResultFileClash& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find((dir / "iso_iso.dat").string() + ": result file of experiment 1 (iso.dat) not written"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("replace " + (dir / "iso_iso.dat").string() + ", a spectral file of experiment 2 (iso_iso.dat)"),
              std::string::npos)
        << message;
  }
  EXPECT_EQ(common::ReadFileBytes((dir / "iso_iso.dat").string()), spectrum);
  EXPECT_TRUE(fs::exists(out)) << "the project file is saved first";
  EXPECT_TRUE(fs::exists(dir / "iso_iso_iso_iso.dat")) << "the other result file is written";
  EXPECT_EQ(ProjectFileAt(session->project, (dir / "sub" / ".." / "saved.mtp").string()), out.string());
  EXPECT_EQ(ProjectFileAt(session->project, (dir / "other.dat").string()), "");
}

TEST_F(SaveTest, AnExperimentWithoutDomainsIsNotSaved) {
  session->project.Experiment(1).DomainCount = 0;
  EXPECT_FALSE(SaveProject(*session, (dir / "saved.mtp").string()));
  EXPECT_FALSE(fs::exists(dir / "saved.mtp"));
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Names a save, print or picture may be given that fall on a file the
// project reads; none of them may be replaced.
struct ReadFileCase {
  const char* name;
  const char* target;     // in the project's folder
  const char* spectrum2;  // experiment 2's spectrum (made beside the target)
  const char* reader;     // the experiment the refusal names
};

const ReadFileCase kReadFiles[] = {
    {"TheSpectrumItself", "iso.dat", "iso.dat", "experiment 1"},
    {"TheParametersOfAWinEprSpectrum", "win.par", "win.spc", "experiment 2"},
    {"TheParametersInAnotherCase", "WIN.PAR", "win.spc", "experiment 2"},
    {"TheDescriptorOfABes3tPair", "pair.DSC", "pair.DTA", "experiment 2"},
    {"TheDataOfABes3tPair", "pair.dta", "pair.DSC", "experiment 2"},
};

class SaveGuard : public SaveTest, public ::testing::WithParamInterface<ReadFileCase> {};

TEST_P(SaveGuard, AProjectIsNeverSavedOverAFileItReads) {
  const ReadFileCase& c = GetParam();
  session->project.Experiment(2).Spectra[1].FileName = c.spectrum2;
  const fs::path target = dir / c.target;
  common::WriteFileAtomically(target.string(), "spectral bytes\r\n");
  for (const std::string& file : {std::string(c.spectrum2)})
    if (!fs::exists(dir / file)) common::WriteFileAtomically((dir / file).string(), "x");
  const std::string before = common::ReadFileBytes(target.string());
  try {
    SaveProject(*session, target.string());
    ADD_FAILURE() << "saved over " << target;
  } catch (const ResultFileClash& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(target.string() + ": the project not written"), std::string::npos) << message;
    EXPECT_NE(message.find(c.spectrum2), std::string::npos) << message;
    EXPECT_NE(message.find(c.reader), std::string::npos) << message;
  }
  EXPECT_EQ(common::ReadFileBytes(target.string()), before);
  EXPECT_FALSE(session->project.Experiment(1).SaveSelected) << "refused before the error analysis";
  // The same refusal for any other output named so, and for a plain
  // project write.
  EXPECT_THROW(RefuseOutputOverProjectFile(session->project, target.string(), "the printout"), ResultFileClash);
  EXPECT_THROW(SaveProjectFile(session->project, target.string()), ResultFileClash);
  EXPECT_EQ(common::ReadFileBytes(target.string()), before);
}

INSTANTIATE_TEST_SUITE_P(SaveTest, SaveGuard, ::testing::ValuesIn(kReadFiles),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SaveTest, OnlyASaveMayReplaceTheProjectFileAndAWriteProtectedOneIsKept) {
  const fs::path project_file = dir / "saved.mtp";
  ASSERT_TRUE(SaveProject(*session, project_file.string()));
  // Saving over itself is what Save does; a printout or a picture is not.
  EXPECT_NO_THROW(RefuseOutputOverProjectFile(session->project, project_file.string(), "the project", true));
  EXPECT_THROW(RefuseOutputOverProjectFile(session->project, project_file.string(), "the printout"),
               ResultFileClash);
  fs::permissions(project_file, fs::perms::owner_read | fs::perms::group_read);
  const std::string before = common::ReadFileBytes(project_file.string());
  try {
    SaveProject(*session, project_file.string());
    ADD_FAILURE() << "a write-protected project was replaced";
  } catch (const common::FileError& e) {
    EXPECT_NE(std::string(e.what()).find("write-protected"), std::string::npos) << e.what();
  }
  EXPECT_EQ(common::ReadFileBytes(project_file.string()), before);
}

}  // namespace
}  // namespace korvel
