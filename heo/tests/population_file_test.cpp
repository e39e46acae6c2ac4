// Population file lines and the numbering of run files.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text_file.h"
#include "fitting_fixture.h"
#include "population_file.h"
#include "temp_dir.h"

namespace heo {
namespace {

korvel::Tvrecica OneMem() {
  korvel::Tvrecica w = korvel::testing::IsoFitExperiment();
  w.exp.Spectra[1].FileName = "C:\\data\\abc.dat";
  korvel::Domain& d = w.exp.Domains[1];
  d.type = korvel::kMem;
  d.Values = {};
  d.Values[1] = 0.512, d.Values[2] = 1.25, d.Values[3] = 0.84, d.Values[4] = 1.01, d.Values[5] = 0;
  d.Values[0] = 1, d.Values[6] = 1;
  return w;
}

TEST(PopulationFile, ALineHasTheFitnessTheDomainsAndTheirDecimals) {
  const korvel::Tvrecica w = OneMem();
  EXPECT_EQ(SolutionLine(w, {}, 5.432), " 5.432 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 ");
  EXPECT_EQ(SolutionLine(w, {}, 123.4567).substr(0, 8), "123.457 ");
}

TEST(PopulationFile, SwitchedValuesComeFromTheSolutionWithAbsoluteWeights) {
  korvel::Tvrecica w = korvel::testing::TwoIsoExperiment(0.3);
  korvel::testing::SwitchOn(w, 1, {2, 6});
  ParamVec x{};
  x[1] = 0.25;  // tc of domain 1
  x[2] = 0.4;   // its conditional weight
  EXPECT_EQ(SolutionLine(w, x, 0.5),
            " 0.500 2 iso 0.800 0.250 0.600 1.0000 1.000000 0.400 iso 0.800 2.500 1.500 1.0000 1.000000 0.600 ");
}

TEST(PopulationFile, EqualLinesAreWrittenOnceBestFirstWithCrLf) {
  const korvel::Tvrecica w = OneMem();
  const std::vector<Individual> pop{{{}, 1.0}, {{}, 1.0}, {{}, 2.0}};
  EXPECT_EQ(PopulationText(w, pop), " 1.000 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 \r\n"
                                    " 2.000 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 \r\n");
}

TEST(PopulationFile, TheFolderIsNamedAfterTheFirstSpectrum) {
  const korvel::Tvrecica w = OneMem();
  EXPECT_EQ(PopulationFolder("/p", w.exp), "/p/abc_POP");
  EXPECT_EQ(PopulationFolder("/p/", w.exp), "/p/abc_POP");
  EXPECT_EQ(PopulationFolder("", w.exp), "abc_POP");
}

TEST(PopulationFile, RunFilesContinueTheNumberingAndStopAt999) {
  const auto dir = korvel::testing::PrivateTempDir("heo_pop");
  std::filesystem::remove_all(dir);
  const std::string folder = (dir / "abc_POP").string();
  EXPECT_EQ(std::filesystem::path(WriteRunFile(folder, "a\r\n")).filename(), "res001.pop");
  common::WriteFileAtomically(folder + "/res041.pop", "");
  common::WriteFileAtomically(folder + "/bestF200_41.pop", "");
  common::WriteFileAtomically(folder + "/res0x9.pop", "");
  EXPECT_EQ(std::filesystem::path(WriteRunFile(folder, "b\r\n")).filename(), "res042.pop");
  EXPECT_EQ(common::ReadFileBytes(folder + "/res042.pop"), "b\r\n");
  common::WriteFileAtomically(folder + "/res999.pop", "");
  EXPECT_THROW(WriteRunFile(folder, "c"), common::FileError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace heo
