// Population file lines, the numbering of run files and the claim of a
// project file by its saver.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "common/text_file.h"
#include "fitting_fixture.h"
#include "population_file.h"
#include "save_lock.h"
#include "temp_dir.h"

namespace heo {
namespace {

// The spectrum path uses backslashes, yet the folder test below still takes "abc" from it as the
// base name.
korvel::Tvrecica OneMem() {
  korvel::Tvrecica w = korvel::testing::IsoFitExperiment();
  w.exp.Spectra[1].FileName = "C:\\data\\abc.dat";
  korvel::Domain& d = w.exp.Domains[1];
  d.type = korvel::kMem;
  d.Values = {};
  // The decimals differ by column. The expected line prints these values with 3, 3, 3, 4 and 6
  // decimals, then 3 for the last column.
  d.Values[1] = 0.512, d.Values[2] = 1.25, d.Values[3] = 0.84, d.Values[4] = 1.01, d.Values[5] = 0;
  d.Values[0] = 1, d.Values[6] = 1;
  return w;
}

TEST(PopulationFile, ALineHasTheFitnessTheDomainsAndTheirDecimals) {
  const korvel::Tvrecica w = OneMem();
  // The fitness gets three decimals and a leading space, and the line ends with a space. So
  // 123.4567 prints as "123.457 ".
  EXPECT_EQ(SolutionLine(w, {}, 5.432), " 5.432 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 ");
  EXPECT_EQ(SolutionLine(w, {}, 123.4567).substr(0, 8), "123.457 ");
}

TEST(PopulationFile, SwitchedValuesComeFromTheSolutionWithAbsoluteWeights) {
  korvel::Tvrecica w = korvel::testing::TwoIsoExperiment(0.3);
  korvel::testing::SwitchOn(w, 1, {2, 6});
  ParamVec x{};
  x[1] = 0.25;  // tc of domain 1
  x[2] = 0.4;   // its conditional weight
  // The switched values come from x: tc 0.25 and a conditional weight of 0.4. This gives domain 1
  // an absolute weight of 0.4 and leaves 0.6 for domain 2.
  EXPECT_EQ(SolutionLine(w, x, 0.5),
            " 0.500 2 iso 0.800 0.250 0.600 1.0000 1.000000 0.400 iso 0.800 2.500 1.500 1.0000 1.000000 0.600 ");
}

TEST(PopulationFile, EqualLinesAreWrittenOnceBestFirstWithCrLf) {
  const korvel::Tvrecica w = OneMem();
  // The first two individuals have the same fitness and an empty x, so they make one identical
  // line. The lower fitness comes first.
  const std::vector<Individual> pop{{{}, 1.0}, {{}, 1.0}, {{}, 2.0}};
  EXPECT_EQ(PopulationText(w, pop), " 1.000 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 \r\n"
                                    " 2.000 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 \r\n");
}

TEST(PopulationFile, TheFolderIsNamedAfterTheFirstSpectrum) {
  const korvel::Tvrecica w = OneMem();
  // The folder name is the spectrum's base name plus "_POP". It is joined to the directory whether
  // or not the directory ends in a slash, and stands alone when the directory is empty.
  EXPECT_EQ(PopulationFolder("/p", w.exp), "/p/abc_POP");
  EXPECT_EQ(PopulationFolder("/p/", w.exp), "/p/abc_POP");
  EXPECT_EQ(PopulationFolder("", w.exp), "abc_POP");
}

TEST(PopulationFile, RunFilesContinueTheNumberingAndStopWhereTheAnalysisStops) {
  const auto dir = korvel::testing::PrivateTempDir("heo_pop");
  std::filesystem::remove_all(dir);
  const std::string folder = (dir / "abc_POP").string();
  // The folder does not exist yet, and the first run file is res001.pop.
  EXPECT_EQ(std::filesystem::path(WriteRunFile(folder, "a\r\n")).filename(), "res001.pop");
  common::WriteFileAtomically(folder + "/res041.pop", "");
  common::WriteFileAtomically(folder + "/bestF200_41.pop", "");
  // Neither name has the resNNN.pop form, so only res041.pop counts and the next number is 42.
  common::WriteFileAtomically(folder + "/res0x9.pop", "");
  EXPECT_EQ(std::filesystem::path(WriteRunFile(folder, "b\r\n")).filename(), "res042.pop");
  EXPECT_EQ(common::ReadFileBytes(folder + "/res042.pop"), "b\r\n");
  // Files res042 up to res200 leave 200 - 42 = 158 numbers free.
  EXPECT_EQ(RunFileRoom(folder), 158);
  // The analysis reads at most 200 run files as one set: no more are written.
  common::WriteFileAtomically(folder + "/res200.pop", "");
  EXPECT_EQ(RunFileRoom(folder), 0);
  try {
    WriteRunFile(folder, "c");
    FAIL() << "a run file past res200.pop";
  } catch (const common::FileError& e) {
    EXPECT_NE(std::string(e.what()).find("numbered up to res200.pop"), std::string::npos) << e.what();
  }
  // The refused write leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(folder + "/res201.pop"));
  std::filesystem::remove_all(dir);
}

// With res999.pop there every run was computed, and then none was kept.
TEST(PopulationFile, RunsThatWouldNotFitAreRefusedBeforeTheyAreComputed) {
  const auto dir = korvel::testing::PrivateTempDir("heo_room");
  std::filesystem::remove_all(dir);
  const std::string a = (dir / "a_POP").string(), b = (dir / "b_POP").string();
  std::filesystem::create_directories(a);
  common::WriteFileAtomically(a + "/res190.pop", "");
  // Folder a has room for 10 after res190.pop. Folder b does not exist yet and so has room for all
  // 200.
  EXPECT_NO_THROW(CheckRunFileRoom({{a, 10}, {b, 200}}));
  try {
    // Copies of one experiment share its folder: their runs add up.
    CheckRunFileRoom({{a, 6}, {a, 5}});
    FAIL() << "11 runs were let into room for 10";
  } catch (const common::FileError& e) {
    // The message names the highest existing file and both counts.
    EXPECT_NE(std::string(e.what()).find("res190.pop exists"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("11 runs are asked for and 10 fit"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

// Two runs that listed the folder at the same moment took the same number
// and the second renamed its file over the first's.
TEST(PopulationFile, ConcurrentWritersNeverShareARunNumber) {
  const auto dir = korvel::testing::PrivateTempDir("heo_claim");
  std::filesystem::remove_all(dir);
  const std::string folder = (dir / "abc_POP").string();
  // This gives 160 writes in all. Each text is unique, so 160 distinct texts mean no file replaced
  // another's, and res160.pop being present means the numbering reached 160.
  constexpr int kWriters = 8, kEach = 20;
  std::atomic<int> ready{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      // Each thread waits until all eight are ready, so their writes start together and contend
      // for numbers.
      ++ready;
      while (ready < kWriters) std::this_thread::yield();
      for (int i = 0; i < kEach; ++i) WriteRunFile(folder, std::to_string(w) + "," + std::to_string(i) + "\r\n");
    });
  for (std::thread& t : writers) t.join();
  std::set<std::string> texts;
  for (const auto& e : std::filesystem::directory_iterator(folder)) texts.insert(common::ReadFileBytes(e.path()));
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(kWriters * kEach));
  EXPECT_TRUE(std::filesystem::exists(folder + "/res160.pop"));
  std::filesystem::remove_all(dir);
}

TEST(SaveLock, ASecondSaverToTheSameFileIsRefusedUntilTheFirstHasEnded) {
  const auto dir = korvel::testing::PrivateTempDir("heo_lock");
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "fit.mtp").string();
  std::string lock_file;
  {
    // The lock lives only inside this block. Leaving the block must remove the lock file, as
    // checked after it.
    SaveLock first(out);
    lock_file = first.lock_path();
    EXPECT_TRUE(std::filesystem::exists(lock_file));
    try {
      SaveLock second(out);
      FAIL() << "two savers to one file";
    } catch (const common::FileError& e) {
      // The refusal names the process that holds the lock.
      EXPECT_NE(std::string(e.what()).find("another korvel heo is saving to this file (process "), std::string::npos)
          << e.what();
    }
    // A lock is per target file, so a different file can be locked at the same time.
    EXPECT_NO_THROW(SaveLock other((dir / "other.mtp").string()));
  }
  EXPECT_FALSE(std::filesystem::exists(lock_file));
  // After the first lock has ended, the same file can be locked again at once.
  EXPECT_NO_THROW(SaveLock again(out));
  // A lock file left by a process that died holds no lock: it is taken over.
  common::WriteFileAtomically(lock_file, "12345\n");
  EXPECT_NO_THROW(SaveLock after_crash(out));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace heo
