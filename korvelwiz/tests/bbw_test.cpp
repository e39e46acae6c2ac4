/*
 * Tests the argument parsing, result naming and run of the weight fit for condensation-analysis
 * correction projects. BbwRunTest writes, in a private directory, a spectrum simulated from five
 * mem domains with known weights and a project that starts every weight at 0.2 with the first four
 * weights switched on. RunWeightFit must then write proj_wc1.mtp with five non-negative weights
 * summing to about one, the third near its true 0.3. A missing spectrum must throw and leave no
 * result file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "bbw_arguments.h"
#include "fitting_fixture.h"
#include "project/mtp_reader.h"
#include "project/mtp_writer.h"
#include "spectra/spectrum_writer.h"
#include "temp_dir.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

TEST(BbwArguments, ReadTheCommandLineOfTheCondensationAnalysis) {
  // Both "-x=value" and "-x value" forms are read; quotes around the path are removed.
  const BbwArguments a = ParseBbwArguments({"-p=\"C:/data/proj_wc.mtp\"", "-n=1", "-k=1"});
  EXPECT_EQ(a.project, "C:/data/proj_wc.mtp");
  EXPECT_EQ(a.number, "1");
  EXPECT_EQ(a.runs, 1);
  const BbwArguments b = ParseBbwArguments({"-k", "3", "-p", "x.MTP"});
  EXPECT_EQ(b.project, "x.MTP");
  // Without -n the number defaults to "1".
  EXPECT_EQ(b.number, "1");
  EXPECT_EQ(b.runs, 3);
  EXPECT_EQ(ParseBbwArguments({"-p=x.mtp", "-k=1000"}).runs, 1000);
}

TEST(BbwArguments, RefuseWhatTheEngineCannotWorkWith) {
  // Refused: no project, a project not ending in .mtp, non-integer or negative numbers, unknown or
  // bare options, and run counts outside 1..1000.
  const std::vector<std::vector<std::string>> bad = {
      {},          {"-n=1"},        {"-p=x.txt"}, {"-p="},       {"-p=x.mtp", "-n=a"},
      {"-p=x.mtp", "-k=1.5"}, {"-p=x.mtp", "-q=1"}, {"-p"},   {"x.mtp"}, {"-p=x.mtp", "-n=-1"},
      // A count of no runs was taken as one, silently.
      {"-p=x.mtp", "-k=0"}, {"-p=x.mtp", "-k=-2"}, {"-p=x.mtp", "-k=1001"}};
  for (const auto& args : bad) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    // The joined arguments name the failing case in the report.
    EXPECT_THROW(ParseBbwArguments(args), BbwUsageError) << joined;
  }
}

TEST(BbwResultPath, ReplacesTheTrailingExtensionByTheNumber) {
  EXPECT_EQ(BbwResultPath("x_wc.mtp", "1"), "x_wc1.mtp");
  // Only the final extension counts, matched without case; a directory named like .mtp stays, and
  // the result always ends in lowercase .mtp.
  EXPECT_EQ(BbwResultPath("/a.mtp/b_wc.MTP", "12"), "/a.mtp/b_wc12.mtp");
  // A trailing extension other than .mtp is refused.
  EXPECT_THROW(BbwResultPath("x_wc.mtp.bak", "1"), BbwUsageError);
}

// A correction project as the condensation analysis writes it: one
// spectrum, five mem domains with every parameter fixed but the weights.
class BbwRunTest : public ::testing::Test {
 protected:
  // Each fixture instance uses its own directory, emptied in SetUp and removed in TearDown.
  fs::path dir = korvel::testing::PrivateTempDir("korvel_bbw");
  std::string project_path = (dir / "proj_wc.mtp").string();

  // Mem domain with Values[1] = S and indices 2 to 5 at 1.0; the weight at index 0 is set by the
  // caller.
  static Domain Mem(double S) {
    Domain d;
    d.type = kMem;
    d.Values[1] = S;
    d.Values[2] = 1.0;
    d.Values[3] = 1.0;
    d.Values[4] = 1.0;
    d.Values[5] = 1.0;
    return d;
  }

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    Tvrecica truth;
    truth.settings = testing::FitSettings();
    testing::SetLimits(truth.settings, kMem, 0, 0.0, 1.0, 0.01);
    testing::SetLimits(truth.settings, kMem, 1, 0.01, 5.0, 0.01);
    testing::SetLimits(truth.settings, kMem, 2, 0.05, 4.0, 0.02);
    testing::SetLimits(truth.settings, kMem, 3, 0.95, 1.05, 0.001);
    testing::SetLimits(truth.settings, kMem, 4, 0.9995, 1.0005, 2e-5);
    testing::SetLimits(truth.settings, kMem, 5, 0.0, 1.0, 0.01);
    truth.settings.DsoMaxGenPerParam = 40;
    truth.exp.SpectrumCount = 1;
    truth.exp.Spectra[1] = testing::XBandSpectrum(150.0);
    truth.exp.Spectra[1].CenterField = 3390.0;
    truth.exp.Spectra[1].FileName = "proj.dat";
    truth.exp.DomainCount = 5;
    // The true weights 0.1, 0.2, 0.3, 0.25 and 0.15 sum to exactly one.
    const double S[5] = {0.1, 0.3, 0.5, 0.7, 0.9};
    const double d[5] = {0.1, 0.2, 0.3, 0.25, 0.15};
    for (int k = 1; k <= 5; ++k) {
      truth.exp.Domains[k] = Mem(S[k - 1]);
      truth.exp.Domains[k].Values[0] = d[k - 1];
    }
    AbsoluteToConditional(truth.exp);
    auto buf = MakeSimBuffers();
    testing::MakeExperimentalSpectra(truth, *buf);
    std::vector<double> values(1024), field(1024);
    for (int l = 1; l <= 1024; ++l) {
      values[l - 1] = buf->ExpRaw[1][l];
      // The field axis starts at 3390 - 150 / 2 = 3315 G and steps 150 / 1024 G per point.
      field[l - 1] = 3315.0 + 150.0 * (l - 1) / 1024.0;
    }
    WriteSpectrumFile((dir / "proj.dat").string(), values, field);

    auto p = std::make_unique<Project>();
    p->vreca.settings = truth.settings;
    p->ExperimentCount = 1;
    p->Experiment(1) = truth.exp;
    for (int k = 1; k <= 5; ++k) {
      // Equal shares of 0.2 sum to one; the weights of domains 1 to 4 are switched on, and domain
      // 5's is not.
      p->Experiment(1).Domains[k].Values[0] = 0.2;  // the condensation's shares
      p->Experiment(1).Domains[k].Switches[6] = k < 5;
    }
    SelectAllForSave(*p);
    WriteProject(*p, project_path);
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(BbwRunTest, FitsTheWeightsOfFiveMemDomainsIntoAValidResult) {
  BbwArguments args;
  args.project = project_path;
  const BbwOutcome out = RunWeightFit(args);
  EXPECT_EQ(out.result_path, (dir / "proj_wc1.mtp").string());
  // The fit may keep its start but must never end worse.
  EXPECT_LE(out.fitness, out.start_fitness);

  auto result = std::make_unique<Project>();
  ReadProject(*result, out.result_path);
  ASSERT_EQ(result->ExperimentCount, 1);
  const Tspcmf& e = result->Experiment(1);
  ASSERT_EQ(e.DomainCount, 5);
  double sum = 0;
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(e.Domains[k].type, kMem);
    EXPECT_GE(e.Domains[k].Values[0], 0.0);
    sum += e.Domains[k].Values[0];
  }
  EXPECT_NEAR(sum, 1.0, 0.003);  // five weights of three decimals each
  EXPECT_LE(e.Fitness, static_cast<float>(out.start_fitness) * 1.0005f);  // written with three decimals
  // Domain 3's true weight is 0.3.
  EXPECT_NEAR(e.Domains[3].Values[0], 0.3, 0.05);
}

TEST_F(BbwRunTest, AMissingSpectrumLeavesNoResultFile) {
  fs::remove(dir / "proj.dat");
  BbwArguments args;
  args.project = project_path;
  EXPECT_ANY_THROW(RunWeightFit(args));
  // The failing run must not leave a partial result behind.
  EXPECT_FALSE(fs::exists(dir / "proj_wc1.mtp"));
}

}  // namespace
}  // namespace korvel
