// The remote side of the link: the messages the wizard sends, read back
// into an experiment, and the optimized-parameters message it takes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "experiment_fixture.h"
#include "link/link_messages.h"
#include "link/optimized_parameters.h"
#include "remote_messages.h"

namespace heo {
namespace {

// Builds the experiment the tests send, with a file name, group 3, fitness type 1 and population
// settings set here so each can be recognized after the message is parsed back.
korvel::Tvrecica Sent() {
  korvel::Tvrecica w = testing::TwoDomainStart();
  w.exp.Spectra[1].FileName = "abc.dat";
  w.exp.GroupNumber = 3;
  w.exp.FitnessType = 1;
  w.settings.HeoPopulation = 50;
  w.settings.HeoCrossKind = 1;
  w.settings.HeoCrossArgPoints = 2;
  return w;
}

TEST(RemoteMessages, AParametersMessageReadsBackIntoTheSameExperiment) {
  const korvel::Tvrecica w = Sent();
  // The message carries index 2 of 3, so the parse must not mark it last; the same experiment sent
  // as 3 of 3 below is marked last.
  const std::string msg = korvel::ParametersMessage(w, 2, 3, korvel::kDomainTypeCount);
  const ParametersParse p = ParseParametersMessage(msg, true);
  ASSERT_EQ(p.status, MessageStatus::kComplete) << p.problem;
  EXPECT_EQ(p.experiment.index, 2);
  EXPECT_FALSE(p.experiment.last);
  const korvel::Tspcmf& e = p.experiment.work.exp;
  EXPECT_EQ(e.SpectrumCount, 1);
  EXPECT_EQ(e.Spectra[1].FileName, "abc.dat");
  EXPECT_NEAR(e.Spectra[1].Frequency, 9.5, 1e-9);
  EXPECT_EQ(e.DomainCount, 2);
  EXPECT_EQ(e.GroupNumber, 3);
  EXPECT_EQ(e.FitnessType, 1);
  for (int k = 1; k <= 2; ++k)
    for (int p2 = 1; p2 <= 6; ++p2) {
      EXPECT_EQ(e.Domains[k].Switches[p2], w.exp.Domains[k].Switches[p2]);
      // Values may differ by a thousandth of the sent value, which allows for rounding in the
      // message text. For example, a sent 2.0 may come back within 0.002, while a sent 0 must come
      // back exactly.
      EXPECT_NEAR(e.Domains[k].Values[p2], w.exp.Domains[k].Values[p2], 1e-3 * std::fabs(w.exp.Domains[k].Values[p2]));
    }
  // The two domains' Values[0] are held to summing to one within 1e-12, far tighter than the other
  // values.
  EXPECT_NEAR(e.Domains[1].Values[0] + e.Domains[2].Values[0], 1.0, 1e-12);
  EXPECT_EQ(p.experiment.work.settings.HeoPopulation, 50);
  EXPECT_EQ(p.experiment.work.settings.HeoCrossArgPoints, 2);
  // The limit settings come through the message too, checked here on the first iso limit.
  EXPECT_NEAR(p.experiment.work.settings.LimitMax[korvel::kIso][1], 5.0, 1e-9);

  EXPECT_TRUE(ParseParametersMessage(korvel::ParametersMessage(w, 3, 3, 9), true).experiment.last);
}

TEST(RemoteMessages, BadOrCutParametersMessagesAreRefused) {
  const std::string msg = korvel::ParametersMessage(Sent(), 1, 1, korvel::kDomainTypeCount);
  // Five characters cannot hold the seven-character header, so the result is incomplete rather
  // than malformed.
  EXPECT_EQ(ParseParametersMessage(msg.substr(0, 5), true).status, MessageStatus::kIncomplete);
  EXPECT_EQ(ParseParametersMessage("00xpr01" + msg.substr(7), true).status, MessageStatus::kMalformed);
  EXPECT_EQ(ParseParametersMessage("001al02" + msg.substr(7), true).status, MessageStatus::kMalformed);  // one spectrum
  // Half the message keeps a readable header but cuts the body; with the flag set this is
  // malformed and must say why.
  const ParametersParse cut = ParseParametersMessage(msg.substr(0, msg.size() / 2), true);
  EXPECT_EQ(cut.status, MessageStatus::kMalformed);
  EXPECT_FALSE(cut.problem.empty());
  // Limits of fewer than nine types cannot be read as the nine the rest needs.
  EXPECT_NE(ParseParametersMessage(korvel::ParametersMessage(Sent(), 1, 1, 8), true).status, MessageStatus::kComplete);
}

// Experiment indices past the project's 200 were parsed into a scratch
// project of that many experiments: a read past its end.
TEST(RemoteMessages, ExperimentIndicesOutsideTheProjectsCapacityAreRefused) {
  const korvel::Tvrecica w = Sent();
  // Both an index just past the limit and one far past it are refused with the range named in the
  // problem.
  for (int index : {201, 999}) {
    const std::string msg = korvel::ParametersMessage(w, index, index, korvel::kDomainTypeCount);
    const ParametersParse p = ParseParametersMessage(msg, true);
    EXPECT_EQ(p.status, MessageStatus::kMalformed) << index;
    EXPECT_NE(p.problem.find("outside 1..200"), std::string::npos) << p.problem;
  }
  // 200, the last index inside the range, must still parse complete.
  EXPECT_EQ(ParseParametersMessage(korvel::ParametersMessage(w, 200, 200, korvel::kDomainTypeCount), true).status,
            MessageStatus::kComplete);
  auto buf = korvel::MakeSimBuffers();
  korvel::LoadedSpectra got;
  const std::string spectra = korvel::SpectraMessage(1, "bb", 1, *buf);
  // The first three characters carry the index, so 201 and 000 test both ends of the range for
  // spectra messages.
  EXPECT_EQ(ParseSpectraMessage("201" + spectra.substr(3), true, got).status, MessageStatus::kMalformed);
  EXPECT_EQ(ParseSpectraMessage("000" + spectra.substr(3), true, got).status, MessageStatus::kMalformed);
}

TEST(RemoteMessages, APopulationBeyondWhatARunHoldsIsRefused) {
  korvel::Tvrecica w = Sent();
  // One past kMaxPopulation must be refused, with the problem naming the population.
  w.settings.HeoPopulation = kMaxPopulation + 1;
  const ParametersParse p = ParseParametersMessage(korvel::ParametersMessage(w, 1, 1, korvel::kDomainTypeCount), true);
  EXPECT_EQ(p.status, MessageStatus::kMalformed);
  EXPECT_NE(p.problem.find("population"), std::string::npos) << p.problem;
}

TEST(RemoteMessages, FourSpectraMessagesFillASpectrum) {
  auto buf = korvel::MakeSimBuffers();
  korvel::testing::MakeExperimentalSpectra(testing::TwoDomainTruth(), *buf, 0.01);
  korvel::LoadedSpectra got;
  for (int m = 1; m <= 4; ++m) {
    // All four parts are parsed into the same got, so their points add up in it; each keeps index
    // 7 and its own part number.
    const SpectraParse p = ParseSpectraMessage(korvel::SpectraMessage(7, "bb", m, *buf), true, got);
    ASSERT_EQ(p.status, MessageStatus::kComplete) << p.problem;
    EXPECT_EQ(p.index, 7);
    EXPECT_EQ(p.number, m);
  }
  // The 1024 points of the first spectrum must match the sent ones within 5e-5, which allows for
  // rounding in the text.
  for (int l = 1; l <= 1024; ++l) EXPECT_NEAR(got.ExpRaw[1][l], buf->ExpRaw[1][l], 5e-5) << l;
}

TEST(RemoteMessages, BadSpectraMessagesStoreNothing) {
  auto buf = korvel::MakeSimBuffers();
  korvel::testing::MakeExperimentalSpectra(testing::TwoDomainTruth(), *buf, 0.01);
  const std::string msg = korvel::SpectraMessage(1, "bb", 2, *buf);
  korvel::LoadedSpectra got;
  // Dropping the last value is malformed with the flag set and only incomplete without it.
  EXPECT_EQ(ParseSpectraMessage(msg.substr(0, msg.rfind(';')), true, got).status, MessageStatus::kMalformed);
  EXPECT_EQ(ParseSpectraMessage(msg.substr(0, msg.rfind(';')), false, got).status, MessageStatus::kIncomplete);
  // One value more than the message should hold is also refused.
  EXPECT_EQ(ParseSpectraMessage(msg + ";1", true, got).status, MessageStatus::kMalformed);
  std::string bad = msg;
  // Puts a letter in the body past the seven-character header.
  bad[20] = 'x';
  EXPECT_EQ(ParseSpectraMessage(bad, true, got).status, MessageStatus::kMalformed);
  EXPECT_EQ(ParseSpectraMessage("001bb21" + msg.substr(7), true, got).status, MessageStatus::kMalformed);
  // Numbers that from_chars reads but no spectrum holds: they made runs
  // whose every chi^2 was 3.4e38, written as population files.
  for (const char* value : {"nan", "inf", "-inf", "infinity", "1e300"}) {
    std::string poisoned = msg;
    const std::size_t first = poisoned.find(';');
    // Replaces the first value, from the end of the header up to the first separator, with the
    // given text.
    poisoned.replace(7, first - 7, value);
    const SpectraParse p = ParseSpectraMessage(poisoned, true, got);
    EXPECT_EQ(p.status, MessageStatus::kMalformed) << value;
    EXPECT_NE(p.problem.find("not a finite number"), std::string::npos) << p.problem;
  }
  // After every refusal above, no point of the first spectrum has been written.
  for (int l = 1; l <= 1024; ++l) ASSERT_EQ(got.ExpRaw[1][l], 0.0);
}

TEST(RemoteMessages, TheReceivedExperimentGetsNoiseWeightAndFrequencyCorrection) {
  auto buf = korvel::MakeSimBuffers();
  korvel::testing::MakeExperimentalSpectra(testing::TwoDomainTruth(), *buf, 0.01);
  korvel::Tvrecica w = Sent();
  // Zeroed so the check sees a weight computed by PrepareReceivedExperiment rather than the one
  // sent.
  w.exp.Spectra[1].NoiseWeight = 0;
  PrepareReceivedExperiment(w, *buf);
  // Uniform noise of standard deviation 0.01 measured as a variance near 1e-4.
  EXPECT_NEAR(w.exp.Spectra[1].NoiseWeight, 1e-4, 0.3e-4);
  EXPECT_TRUE(w.exp.ExpParams[1].Active);
  // The bound follows from the spectrum's frequency of 9.5: 9.5 * 100 / (20 * 3390), about
  // 0.014012.
  EXPECT_NEAR(w.exp.ExpParams[1].Max, 9.5 * 100.0 / (20.0 * 3390.0), 1e-12);
}

TEST(RemoteMessages, TheOptimizedParametersMessageIsTakenByTheLink) {
  korvel::Tvrecica w = Sent();
  // Changed from the copy the project holds, so the parsed value shows it came from the message.
  w.exp.Domains[1].Values[2] = 0.42;
  auto project = std::make_unique<korvel::Project>();
  project->ExperimentCount = 2;
  // The project holds two experiments, so the message's index 2 exists in it when the parse checks
  // against it.
  project->Experiment(2) = Sent().exp;
  const korvel::OptimizedParse p = korvel::ParseOptimizedParameters(OptimizedParametersMessage(w, 2), true, *project);
  ASSERT_EQ(p.status, korvel::OptimizedStatus::kComplete) << p.problem;
  EXPECT_EQ(p.index, 2);
  EXPECT_NEAR(p.work.exp.Domains[1].Values[2], 0.42, 1e-9);
  EXPECT_EQ(p.work.exp.GroupNumber, 3);
}

}  // namespace
}  // namespace heo
