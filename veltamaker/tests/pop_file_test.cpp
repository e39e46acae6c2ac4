/*
 * Tests the text form of population files: how a SolutionRecord is written as a line, how
 * ReadPopulationText parses lines into a RecordBatch, and how SortBatch orders the batch. A batch
 * is Reset before its first read. Each ReadPopulationText call adds one run file's records, tagged
 * with its run index. On bad input it throws a VeltaError naming the file and line, and the batch
 * keeps what it held before. Records, domains and parameters are all indexed from 1, and the last
 * parameter of each domain is its weight.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/fixed_format.h"

#include "popfile/pop_file.h"
#include "temp_folder.h"
#include "velta_error.h"

namespace velta {
namespace {

// One mem domain (type code 2) with S = s, fixed tc, W and Pa, a zero fifth parameter, and weight
// d in Params[6].
SolutionRecord MemRecord(float fitness, double s, double d = 1.0) {
  SolutionRecord r;
  r.Fitness = fitness;
  r.DomainCount = 1;
  r.Domains[1].TypeCode = 2;
  const double params[] = {s, 1.25, 0.84, 1.01, 0, d};
  for (int j = 1; j <= 6; ++j) r.Domains[1].Params[j] = params[j - 1];
  return r;
}

// Reads into a fresh batch as if from runs/res001.pop, so the records get run index 1.
RecordBatch ReadText(const std::string& text) {
  RecordBatch batch;
  batch.Reset();
  ReadPopulationText(batch, text, "runs/res001.pop");
  return batch;
}

TEST(PopulationLine, MatchesTheWrittenLayoutOfAMemRecord) {
  // Each value has its own number of decimals: S, tc and W take 3, Pa takes 4, the fifth parameter
  // 6 and the weight 3. The line starts and ends with a space.
  EXPECT_EQ(RecordLine(MemRecord(5.432f, 0.512)),
            " 5.432 1 mem 0.512 1.250 0.840 1.0100 0.000000 1.000 ");
  common::CrLfText out;
  WriteRecordLine(out, MemRecord(5.432f, 0.512));
  // WriteRecordLine adds CRLF after the trailing space of the line.
  EXPECT_EQ(out.str().substr(out.str().size() - 3), " \r\n");
}

TEST(PopulationLine, PadsShortFitnessAndKeepsLongFitnessWhole) {
  // The fitness is written with 3 decimals in a field of six plus a space. 0.5 becomes " 0.500 ",
  // while 123.4567 rounds to 123.457, which fills seven characters with no leading space.
  EXPECT_EQ(RecordLine(MemRecord(0.5f, 0.5)).substr(0, 7), " 0.500 ");
  EXPECT_EQ(RecordLine(MemRecord(123.4567f, 0.5)).substr(0, 8), "123.457 ");
}

TEST(PopulationLine, RoundTripsEveryTypeToTheWrittenDecimals) {
  RecordBatch batch;
  batch.Reset();
  common::CrLfText out;
  for (int code = 1; code <= kTypeCount; ++code) {
    SolutionRecord r;
    r.Fitness = 1.0f + 0.1234567f * static_cast<float>(code);
    // Domain counts run from 1 to 5 as code % 5 cycles, so every count is exercised.
    r.DomainCount = 1 + code % 5;
    for (int i = 1; i <= r.DomainCount; ++i) {
      r.Domains[i].TypeCode = static_cast<std::uint8_t>(code);
      for (int j = 1; j < ParamCount(code); ++j) r.Domains[i].Params[j] = -0.5 + 0.123456789 * (i + j);
      // The last parameter is the weight. It is kept between 0 and 1 because the reader refuses
      // weights outside that range.
      r.Domains[i].Params[ParamCount(code)] = 0.0123456789 * (i + code);  // the weight, in 0..1
    }
    WriteRecordLine(out, r);
  }
  ReadPopulationText(batch, out.str(), "round.pop");
  ASSERT_EQ(batch.RecordCount(), kTypeCount);
  for (int code = 1; code <= kTypeCount; ++code) {
    const SolutionRecord& r = batch.Record(code);
    // The expected fitness is the 3-decimal text of the written value, read back as a float.
    EXPECT_EQ(r.Fitness, static_cast<float>(std::stod(common::FormatFixed(1.0f + 0.1234567f * static_cast<float>(code), 0, 3))));
    EXPECT_EQ(r.DomainCount, 1 + code % 5);
    EXPECT_EQ(r.RunIndex, 1);
    for (int i = 1; i <= r.DomainCount; ++i) {
      EXPECT_EQ(r.Domains[i].TypeCode, code);
      for (int j = 1; j <= ParamCount(code); ++j) {
        const double written = j < ParamCount(code) ? -0.5 + 0.123456789 * (i + j) : 0.0123456789 * (i + code);
        // The tolerance is just over half a unit of the last written decimal; for 3 decimals that
        // is 0.00051.
        EXPECT_NEAR(r.Domains[i].Params[j], written, 0.51 * std::pow(10.0, -ParamDecimals(code, j)));
      }
    }
  }
}

TEST(PopulationFile, StoresFitnessInSinglePrecision) {
  // The reader keeps all the digits in the text and only narrows them to float, so nothing is
  // rounded to 3 decimals.
  const RecordBatch batch = ReadText("1.23456789 1 mem 0.1 0.2 0.3 1.0 0 1\r\n");
  EXPECT_EQ(batch.Record(1).Fitness, 1.23456789f);
}

TEST(PopulationFile, ReadsTwoMesDomainsInTheNewLayout) {
  // In the new layout a mes domain holds 11 values, the last of them the weight.
  const std::string mes = "mes 1 2 3 4 5 6 7 8 9 10 0.5 ";
  const RecordBatch batch = ReadText("2.000 2 " + mes + mes + "\r\n");
  EXPECT_FALSE(batch.OldPopLayout);
  ASSERT_EQ(batch.RecordCount(), 1);
  EXPECT_EQ(batch.Record(1).Domains[2].Params[6], 6.0);
  EXPECT_EQ(batch.Record(1).Domains[2].Params[11], 0.5);
}

TEST(PopulationFile, OldLayoutDropsTheSixthValueOfEveryDomain) {
  // Every domain here carries one value more than the new layout (12 for mes, 7 for mem). The
  // batch is read in the old layout, and the sixth value, 99, is dropped from each domain of both
  // lines.
  const RecordBatch batch = ReadText(
      "2.000 2 mes 1 2 3 4 5 99 6 7 8 9 10 0.11 mem 1 2 3 4 5 99 0.6 \r\n"
      "2.500 1 mes 1 2 3 4 5 99 6 7 8 9 10 0.11 \r\n");
  EXPECT_TRUE(batch.OldPopLayout);
  ASSERT_EQ(batch.RecordCount(), 2);
  for (int j = 1; j <= 10; ++j) EXPECT_EQ(batch.Record(1).Domains[1].Params[j], j);
  EXPECT_EQ(batch.Record(1).Domains[1].Params[11], 0.11);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(batch.Record(1).Domains[2].Params[j], j);
  // Once the sixth value is dropped, mem's seventh value, 0.6, becomes its weight.
  EXPECT_EQ(batch.Record(1).Domains[2].Params[6], 0.6);
  EXPECT_EQ(batch.Record(2).Domains[1].Params[11], 0.11);
}

TEST(PopulationFile, SingleMesDomainRecordsReadInTheNewLayout) {
  // With only 11 values a single mes domain fits the new layout, so these lines are not taken as
  // old.
  const RecordBatch batch = ReadText(
      "2.000 1 mes 1 2 3 4 5 6 7 8 9 10 1 \r\n"
      "2.100 1 mes 1 2 3 4 5 6 7 8 9 10 1 \r\n");
  EXPECT_FALSE(batch.OldPopLayout);
  ASSERT_EQ(batch.RecordCount(), 2);
  EXPECT_EQ(batch.Record(2).Fitness, 2.1f);
  EXPECT_EQ(batch.Record(1).Domains[1].Params[6], 6.0);
}

TEST(PopulationFile, DropsARepeatThatDiffersOnlyInTheWeight) {
  const std::string a = RecordLine(MemRecord(1.5f, 0.5, 0.25)) + "\r\n";
  const std::string a_other_weight = RecordLine(MemRecord(1.5f, 0.5, 0.75)) + "\r\n";
  const std::string b = RecordLine(MemRecord(1.5f, 0.6)) + "\r\n";
  // Only a record that repeats the one just read is dropped. In a, b, a the second a follows b, so
  // all three are kept.
  EXPECT_EQ(ReadText(a + a_other_weight).RecordCount(), 1);
  EXPECT_EQ(ReadText(a + b + a).RecordCount(), 3);
}

TEST(PopulationFile, DropsARepeatOfTheLastRecordOfThePreviousFile) {
  RecordBatch batch;
  batch.Reset();
  const std::string a = RecordLine(MemRecord(1.5f, 0.5)) + "\r\n";
  ReadPopulationText(batch, a, "res001.pop");
  // The first line of res002.pop repeats the last record of res001.pop and is dropped. The kept
  // 1.7 record carries run index 2.
  ReadPopulationText(batch, a + RecordLine(MemRecord(1.7f, 0.5)) + "\r\n", "res002.pop");
  EXPECT_EQ(batch.RunFileCount, 2);
  ASSERT_EQ(batch.RecordCount(), 2);
  EXPECT_EQ(batch.Record(2).RunIndex, 2);
}

// A file without records (a run stopped before it wrote a line) counted as
// a run with no solutions and changed the run count of the names.
TEST(PopulationFile, AFileWithoutRecordsIsNoRunAndTrailingBlankLinesAreSkipped) {
  RecordBatch batch;
  batch.Reset();
  // Empty and blank-only files add neither records nor a run.
  ReadPopulationText(batch, "", "res001.pop");
  ReadPopulationText(batch, " \r\n\r\n", "res002.pop");
  EXPECT_EQ(batch.RunFileCount, 0);
  EXPECT_EQ(batch.RecordCount(), 0);
  ReadPopulationText(batch, RecordLine(MemRecord(1.5f, 0.5)) + "\r\n\r\n  \r\n\n", "res003.pop");
  EXPECT_EQ(batch.RecordCount(), 1);
  EXPECT_EQ(batch.RunFileCount, 1);
  // res003.pop is the first file that holds a record, so it counts as run 1.
  EXPECT_EQ(batch.Record(1).RunIndex, 1);
}

struct LineEnds {
  const char* name;
  const char* end;
};

class PopulationFileLineEnds : public ::testing::TestWithParam<LineEnds> {};

// A file saved with CR line ends read as one record (the rest of the file
// was skipped as the rest of its line).
TEST_P(PopulationFileLineEnds, EndEveryRecord) {
  const std::string end = GetParam().end;
  // end + end leaves a blank line between the second and third records.
  const RecordBatch batch = ReadText(" 1.000 1 mem 0.1 0.2 0.3 1.0 0 1 " + end + " 2.000 1 lle 0.1 0.2 0.3 1.0 0 1 " +
                                     end + end + " 3.000 1 iso 0.1 0.2 0.3 1.0 0 1 " + end);
  ASSERT_EQ(batch.RecordCount(), 3);
  EXPECT_EQ(batch.Record(3).Fitness, 3.0f);
  // Lines are counted the same way in messages.
  try {
    ReadText(" 1.000 1 mem 0.1 0.2 0.3 1.0 0 1 " + end + end + " 2.000 1 lle 0.1 x 0.3 1.0 0 1 " + end);
    FAIL();
  } catch (const VeltaError& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(CrLfLfAndCr, PopulationFileLineEnds,
                         ::testing::Values(LineEnds{"CrLf", "\r\n"}, LineEnds{"Lf", "\n"}, LineEnds{"Cr", "\r"}),
                         [](const ::testing::TestParamInfo<LineEnds>& info) { return std::string(info.param.name); });

struct BadText {
  const char* name;
  std::string text;
  std::string message_part;
};

class PopulationFileRefuses : public ::testing::TestWithParam<BadText> {};

TEST_P(PopulationFileRefuses, WithTheFileAndLineAndLeavesTheBatchUnchanged) {
  RecordBatch batch;
  batch.Reset();
  ReadPopulationText(batch, RecordLine(MemRecord(1.5f, 0.5)) + "\r\n", "res001.pop");
  try {
    ReadPopulationText(batch, RecordLine(MemRecord(1.6f, 0.5)) + "\r\n" + GetParam().text, "res002.pop");
    FAIL() << "no error";
  } catch (const VeltaError& e) {
    EXPECT_NE(std::string(e.what()).find("res002.pop, line 2"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos) << e.what();
  }
  EXPECT_EQ(batch.RunFileCount, 1);
  // Even the good first line of res002.pop is not kept: the batch still holds one run and one
  // record.
  EXPECT_EQ(batch.RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, PopulationFileRefuses,
    ::testing::Values(
        BadText{"UnknownDomainName", "1.7 1 xyz 1 2 3 4 5 6\r\n", "unknown domain name \"xyz\""},
        BadText{"SixDomains", "1.7 6 mem 1 2 3 4 5 6\r\n", "6 domains"},
        BadText{"NoDomains", "1.7 0\r\n", "0 domains"},
        BadText{"LetterForNumber", "1.7 1 mem 1 2 x 4 5 6\r\n", "invalid numeric input \"x\""},
        BadText{"FractionalDomainCount", "1.7 1.5 mem 1 2 3 4 5 6\r\n", "invalid numeric input \"1.5\""},
        BadText{"CutOffRecord", "1.7 1 mem 1 2 3\r\n", "the file ends inside the record"},
        BadText{"CutInsideTheLastNumber", "1.7 1 mem 1 2 3 4 5 0.3", "ends inside the record's last number"},
        BadText{"ControlByteInsideANumber", "1.7 1 mem 1 2\x01" "3 4 5 6 \r\n", "invalid numeric input \"2?3\""},
        BadText{"MinusInfinity", "1.7 1 mem 1 2 -inf 4 5 6 \r\n", "invalid numeric input \"-inf\""},
        BadText{"NotANumberFitness", "-nan 1 mem 1 2 3 4 5 6 \r\n", "invalid numeric input \"-nan\""},
        BadText{"FitnessBeyondSinglePrecision", "1e39 1 mem 1 2 3 4 5 6 \r\n", "beyond single precision"},
        BadText{"TextAfterTheRecord", "1.7 1 mem 1 2 3 4 5 0.6 junk\r\n", "text after the record: \"junk\""},
        BadText{"AnotherDomainAfterTheRecord", "1.7 1 mem 1 2 3 4 5 0.6 mem 1 2 3 4 5 0.4 \r\n",
                "text after the record"},
        BadText{"WeightBeyondOne", "1.7 1 mem 1 2 3 4 5 1e300 \r\n", "the weight d of domain 1 is \"1e+300\""},
        BadText{"NegativeWeight", "1.7 1 mem 1 2 3 4 5 -0.2 \r\n", "a weight lies in 0..1"},
        BadText{"ParameterBeyondTheValueRules", "1.7 1 mem 1 2e16 3 4 5 0.5 \r\n", "parameter 2 of domain 1"},
        BadText{"HugeToken", "1.7 1 mem 1 2 " + std::string(100000, '7') + "x 4 5 6 \r\n",
                "invalid numeric input \"7777777777777777777777777777777777777777\"..."}),
    [](const ::testing::TestParamInfo<BadText>& param_info) { return std::string(param_info.param.name); });

TEST(RecordBatchSort, OrdersFitnessThreeOneTwoAsTwoThreeOne) {
  const RecordBatch read = ReadText(RecordLine(MemRecord(3, 0.1)) + "\r\n" + RecordLine(MemRecord(1, 0.2)) +
                                    "\r\n" + RecordLine(MemRecord(2, 0.3)) + "\r\n");
  // Sorting a copy leaves read as it was.
  RecordBatch batch = read;
  SortBatch(batch);
  EXPECT_TRUE(batch.Sorted);
  // SortOrder lists record indices by ascending fitness: record 2 (1.0), record 3 (2.0), then
  // record 1 (3.0).
  EXPECT_EQ(batch.SortOrder, (std::vector<std::int32_t>{2, 3, 1}));
}

TEST(RecordBatchSort, KeepsEveryRecordOnceAndAscends) {
  RecordBatch batch;
  batch.Reset();
  common::CrLfText out;
  // Fitness takes 37 values, so many records tie. S is 0.001·i and stays distinct at 3 decimals,
  // so no record counts as a repeat and all 500 are read.
  for (int i = 0; i < 500; ++i) WriteRecordLine(out, MemRecord(static_cast<float>((i * 7919) % 37), 0.001 * i));
  ReadPopulationText(batch, out.str(), "many.pop");
  SortBatch(batch);
  std::vector<std::int32_t> seen = batch.SortOrder;
  std::sort(seen.begin(), seen.end());
  // After sorting its copy, SortOrder must be a permutation of 1..RecordCount.
  for (int i = 1; i <= batch.RecordCount(); ++i) EXPECT_EQ(seen[i - 1], i);
  for (int i = 2; i <= batch.RecordCount(); ++i)
    EXPECT_LE(batch.SortedRecord(i - 1).Fitness, batch.SortedRecord(i).Fitness);
}

TEST(SameRecordFull, IsFalseForNoSecondRecord) {
  const RecordBatch batch = ReadText(RecordLine(MemRecord(1.5f, 0.5)) + "\r\n");
  EXPECT_TRUE(SameRecordFull(batch, 1, 1));
  // Index 0 is no record, so the comparison is false even against the only record.
  EXPECT_FALSE(SameRecordFull(batch, 1, 0));
}

TEST(PopulationFile, RefusesTheRecordBeyondTheBatchCapacity) {
  std::string text;
  text.reserve(61000u * 40u);
  for (int i = 0; i <= kMaxRecords; ++i) text += "1.5 1 mem " + std::to_string(i) + " 1 1 1 0 1\n";
  RecordBatch batch;
  batch.Reset();
  try {
    ReadPopulationText(batch, text, "big.pop");
    FAIL();
  } catch (const VeltaError& e) {
    EXPECT_NE(std::string(e.what()).find("big.pop, line 60001: a run set holds at most 60000 records"),
              std::string::npos) << e.what();
  }
  // A failed read adds none of the records that came before the refused line.
  EXPECT_EQ(batch.RecordCount(), 0);
}

TEST(PopulationFile, RefusesAFileBeyondTheSizeLimitBeforeReadingIt) {
  testing::TempFolder folder;
  const std::string path = folder.Write("res001.pop", "");
  // The file is one byte over kMaxPopFileBytes, and it must be refused on its size alone.
  std::filesystem::resize_file(path, kMaxPopFileBytes + 1);  // sparse: nothing is written
  RecordBatch batch;
  batch.Reset();
  try {
    ReadPopulationFile(batch, path);
    FAIL();
  } catch (const VeltaError& e) {
    EXPECT_NE(std::string(e.what()).find("a population file holds at most"), std::string::npos) << e.what();
  }
  EXPECT_EQ(batch.RunFileCount, 0);
}

TEST(PopulationFile, ReportsAMissingFile) {
  RecordBatch batch;
  batch.Reset();
  // A missing file throws common::FileError rather than VeltaError, and the batch counts no run.
  EXPECT_THROW(ReadPopulationFile(batch, "/nonexistent/res001.pop"), common::FileError);
  EXPECT_EQ(batch.RunFileCount, 0);
}

}  // namespace
}  // namespace velta
