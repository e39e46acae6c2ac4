#include "session/presentation.h"

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace korvel {
namespace {

// An iso domain whose tc row (decimals 3 in the parameter table) carries
// the value and error of a case.
struct ValueCase {
  const char* name;
  DomainType type;
  int row;
  double value, error;
  bool switched;
  const char* text;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class FormatValueWithErrorTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FormatValueWithErrorTest, CountsErrorDigitsInUnitsOfTheLastDecimal) {
  const ValueCase& c = GetParam();
  Tspcmf exp;
  exp.DomainCount = 1;
  exp.Domains[1].type = c.type;
  const int n = ParamCount(c.type);
  exp.Domains[1].Values[SlotOfRow(c.row, n)] = c.value;
  exp.Domains[1].Errors[c.row] = c.error;
  exp.Domains[1].Switches[c.row] = c.switched;
  ASSERT_EQ(Param(c.type, c.row - 1).decimals, c.type == kIso && c.row == 5 ? 6 : 3) << "table changed";
  EXPECT_EQ(FormatValueWithError(exp, 1, c.row), c.text);
}

// Row 2 of iso is tc (3 decimals), row 5 is pg (6 decimals).
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatValueWithErrorTest,
    ::testing::Values(ValueCase{"OneDigit", kIso, 2, 1.23456, 0.0123, true, "1.23 (\xB1" "1)"},
                      ValueCase{"TwoDigits", kIso, 5, 0.123456, 0.000234, true, "0.12346 (\xB1" "23)"},
                      ValueCase{"ErrorAboveOne", kIso, 2, 12.3, 2.5, true, "12.30 (\xB1" "250)"},
                      ValueCase{"SixDigits", kIso, 5, 1.0, 1.5, true, "1.00000 (\xB1" "150000)"},
                      ValueCase{"NotSwitched", kIso, 2, 1.23456, 0.0123, false, "1.23"}),
    [](const ::testing::TestParamInfo<ValueCase>& c) { return std::string(c.param.name); });

TEST(FormatValueWithError, TheWeightRowShowsItsErrorWhenAnyWeightIsFree) {
  Tspcmf exp;
  exp.DomainCount = 2;
  exp.Domains[1].type = exp.Domains[2].type = kIso;
  const int n = ParamCount(kIso);
  exp.Domains[1].Values[0] = 0.25;
  exp.Domains[1].Errors[n] = 0.012;
  EXPECT_EQ(FormatValueWithError(exp, 1, n), "0.25");
  exp.Domains[2].Switches[n] = true;
  EXPECT_EQ(FormatValueWithError(exp, 1, n).substr(0, 4), "0.25");
  EXPECT_NE(FormatValueWithError(exp, 1, n).find('\xB1'), std::string::npos);
}

TEST(ValueWithErrorText, ShowsTheErrorToTwoSignificantDigits) {
  EXPECT_EQ(ValueWithErrorText(1.000089012, 3.2e-8, 6), "1.000089012+-0.000000032");
  EXPECT_EQ(ValueWithErrorText(1.5012, 0.0403, 3), "1.501+-0.040");
  EXPECT_EQ(ValueWithErrorText(0.69312, 0.0251, 3), "0.693+-0.025");
  EXPECT_EQ(ValueWithErrorText(12.3, 2.5, 1), "12.3+-2.5");
  EXPECT_EQ(ValueWithErrorText(2.0, 0.0, 3), "2.000+-0");
}

TEST(SignalToNoise, RoundsTheRootOfTheInverseNoiseWeightHalfToEven) {
  Tspcsf sp;
  sp.NoiseWeight = 1.0 / (2.5 * 2.5);
  EXPECT_EQ(SignalToNoise(sp), 2);
  sp.NoiseWeight = 1.0 / (99.0 * 99.0);
  EXPECT_EQ(SignalToNoise(sp), 99);
  sp.NoiseWeight = 0;
  EXPECT_EQ(SignalToNoise(sp), 0);
}

TEST(CorrelationTable, HasOneOnItsDiagonal) {
  auto ws = MakeErrorWorkspace();
  ws->np = 2;
  ws->correlation(1, 2) = ws->correlation(2, 1) = -0.25;
  EXPECT_EQ(Correlation(*ws, 1, 1), 1.0);
  EXPECT_EQ(CorrelationTable(*ws, ""), "  1.000 -0.250\n -0.250  1.000\n");
  ws->np = 1;
  EXPECT_EQ(CorrelationTable(*ws), "");
}

}  // namespace
}  // namespace korvel
