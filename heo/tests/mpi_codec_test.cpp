// The bytes between the MPI Master and its workers: what is sent reads back
// the same, and bytes out of bounds are refused before they are used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "experiment_fixture.h"
#include "mpi_codec.h"

namespace heo {
namespace {

// The settings differ from the test's other fixed numbers so the round trip below can tell them
// apart.
HeoTask Task(int experiment) {
  HeoTask t;
  t.experiment = experiment;
  t.input = testing::TwoDomainInput();
  t.settings.population = 30;
  t.settings.generations = 7;
  t.settings.uniform = false;
  return t;
}

// Overwrites the value of type T at byte `at`.
template <class T>
std::string Patched(std::string bytes, std::size_t at, T value) {
  // The value is copied in host byte order. The offsets the tests pass must therefore match where
  // the encoder placed each field.
  std::memcpy(bytes.data() + at, &value, sizeof value);
  return bytes;
}

TEST(MpiCodec, TasksReadBackWithTheirExperimentSpectraAndSettings) {
  // Experiment 200 must read back, while 999 is refused further down.
  const std::vector<HeoTask> tasks{Task(3), Task(200)};
  const TaskSet set = DecodeTasks(EncodeTasks(42, tasks));
  EXPECT_EQ(set.seed, 42u);
  ASSERT_EQ(set.tasks.size(), 2u);
  EXPECT_EQ(set.tasks[0].experiment, 3);
  EXPECT_EQ(set.tasks[1].experiment, 200);
  EXPECT_EQ(set.tasks[1].settings.population, 30);
  EXPECT_EQ(set.tasks[1].settings.generations, 7);
  EXPECT_FALSE(set.tasks[1].settings.uniform);
  EXPECT_EQ(set.tasks[1].input.work.exp.DomainCount, 2);
  // Every point of the first spectrum must come back exactly, not approximately.
  for (int l = 1; l <= korvel::kPoints; ++l)
    ASSERT_EQ(set.tasks[0].input.spectra->ExpRaw[1][l], tasks[0].input.spectra->ExpRaw[1][l]);
}

TEST(MpiCodec, TaskSetsOutOfBoundsAreRefused) {
  const std::string good = EncodeTasks(1, {Task(1)});
  // These offsets are where the encoding put the task count (8) and the first task's experiment
  // number (12).
  constexpr std::size_t kCount = 8, kExperiment = 12;
  // A negative count and a count of two billion, far beyond the one task the bytes carry, must
  // both be refused.
  EXPECT_THROW(DecodeTasks(Patched<std::int32_t>(good, kCount, -1)), CodecError);
  EXPECT_THROW(DecodeTasks(Patched<std::int32_t>(good, kCount, 2'000'000'000)), CodecError);
  EXPECT_THROW(DecodeTasks(Patched<std::int32_t>(good, kExperiment, 999)), CodecError);
  // A 64-bit value of 2^60 written just after the experiment number must be refused.
  EXPECT_THROW(DecodeTasks(Patched<std::uint64_t>(good, kExperiment + 4, std::uint64_t{1} << 60)), CodecError);
  // The decoder must use the bytes exactly: one byte short and one byte extra are both errors.
  EXPECT_THROW(DecodeTasks(good.substr(0, good.size() - 1)), CodecError);
  EXPECT_THROW(DecodeTasks(good + "x"), CodecError);
  // A spectrum point that is not a number, and settings no run can use.
  HeoTask nan_point = Task(1);
  auto spectra = std::make_shared<korvel::LoadedSpectra>(*nan_point.input.spectra);
  spectra->ExpRaw[1][5] = std::numeric_limits<double>::quiet_NaN();
  nan_point.input.spectra = spectra;
  EXPECT_THROW(DecodeTasks(EncodeTasks(1, {nan_point})), CodecError);
  HeoTask huge = Task(1);
  // A population one above kMaxPopulation is refused.
  huge.settings.population = kMaxPopulation + 1;
  EXPECT_THROW(DecodeTasks(EncodeTasks(1, {huge})), CodecError);
  HeoTask bad_probability = Task(1);
  bad_probability.settings.mutation = std::nan("");
  EXPECT_THROW(DecodeTasks(EncodeTasks(1, {bad_probability})), CodecError);
}

TEST(MpiCodec, WorkNamesAnExistingTaskAndRun) {
  // The second argument is the number of tasks, so the task index must be 0..1. Task 2, task -1
  // and run 0 are refused, while run 7 is accepted.
  const WorkUnit u = DecodeWork(EncodeWork({1, 7}), 2);
  EXPECT_EQ(u.task, 1);
  EXPECT_EQ(u.run, 7);
  EXPECT_THROW(DecodeWork(EncodeWork({2, 1}), 2), CodecError);
  EXPECT_THROW(DecodeWork(EncodeWork({-1, 1}), 2), CodecError);
  EXPECT_THROW(DecodeWork(EncodeWork({0, 0}), 2), CodecError);
  // Three bytes that do not form a work unit are refused.
  EXPECT_THROW(DecodeWork("abc", 2), CodecError);
}

TEST(MpiCodec, ResultsReadBackAndResultsOutOfBoundsAreRefused) {
  HeoRunResult result;
  result.evaluations = 1234;
  result.population.resize(3);
  for (std::size_t i = 0; i < 3; ++i) {
    // Fitness is 1, 2 and 3, and gene g of individual i is 0.1g + i. So population[2].x[5] is 0.5
    // + 2 = 2.5.
    result.population[i].fitness = 1.0 + static_cast<double>(i);
    for (int g = 1; g <= 5; ++g) result.population[i].x[g] = 0.1 * g + static_cast<double>(i);
  }
  // The second argument is the number of genes per solution. Decoding must use the same count that
  // encoding used.
  const std::string bytes = EncodeResult(result, 5);
  const RunReport report = DecodeResult(bytes, 5);
  EXPECT_EQ(report.evaluations, 1234);
  ASSERT_EQ(report.population.size(), 3u);
  EXPECT_EQ(report.population[2].fitness, 3.0);
  EXPECT_EQ(report.population[2].x[5], 2.5);

  // More genes than a solution holds wrote past its end; a huge count
  // asked for gigabytes.
  EXPECT_THROW(DecodeResult(bytes, 4), CodecError);
  // Writing 1000 as the gene count at offset 12 is refused even when the decoder is also told
  // 1000.
  EXPECT_THROW(DecodeResult(Patched<std::int32_t>(bytes, 12, 1000), 1000), CodecError);
  // Offset 8 holds the population count. Both two billion and -3 are refused.
  EXPECT_THROW(DecodeResult(Patched<std::int32_t>(bytes, 8, 2'000'000'000), 5), CodecError);
  EXPECT_THROW(DecodeResult(Patched<std::int32_t>(bytes, 8, -3), 5), CodecError);
  // An infinite double at offset 16 is refused, just like the NaN spectrum point above.
  EXPECT_THROW(DecodeResult(Patched<double>(bytes, 16, std::numeric_limits<double>::infinity()), 5), CodecError);
  // Dropping the last 8 bytes removes one double, and the shortened result is refused.
  EXPECT_THROW(DecodeResult(bytes.substr(0, bytes.size() - 8), 5), CodecError);
}

}  // namespace
}  // namespace heo
