/*
 * Tests the text helpers that present fit results: value-with-error formatting, limit detection,
 * experiment names, signal-to-noise rounding and correlation tables. Each test fills a bare
 * Tspcmf, or a spectrum or error workspace, with only the fields a helper reads, then compares the
 * returned string or side. The parameterized suites name every case after its `name` field, so a
 * failure reports which formatting or limit rule broke.
 */
#include "session/presentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_fixture.h"

namespace korvel {
namespace {

// An iso domain whose tc row (decimals 3 in the parameter table) carries
// the value and error of a case.
struct ValueCase {
  // Used both as the gtest case name and by PrintTo, so it must be a valid identifier.
  const char* name;
  DomainType type;
  // One-based parameter row; the parameter table itself is indexed from zero, hence `row - 1`
  // below.
  int row;
  double value, error;
  bool switched;
  const char* text;
};

// Printing only the name keeps failure output readable instead of a byte dump of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class FormatValueWithErrorTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FormatValueWithErrorTest, CountsTwoErrorDigitsInUnitsOfTheLastDecimal) {
  const ValueCase& c = GetParam();
  Tspcmf exp;
  exp.DomainCount = 1;
  exp.Domains[1].type = c.type;
  const int n = ParamCount(c.type);
  // Values are laid out by slot while errors and switches are indexed by row, so the row must be
  // mapped with SlotOfRow before storing the value.
  exp.Domains[1].Values[SlotOfRow(c.row, n)] = c.value;
  exp.Domains[1].Errors[c.row] = c.error;
  exp.Domains[1].Switches[c.row] = c.switched;
  // Guards the decimals the expected texts were written for: 6 for iso row 5, 4 for row 4, 3
  // otherwise; a changed table fails here instead of as puzzling text mismatches.
  ASSERT_EQ(Param(c.type, c.row - 1).decimals, c.type == kIso && c.row == 5 ? 6 : c.row == 4 ? 4 : 3)
      << "table changed";
  // Example: error 0.0996 rounds to two significant digits as 0.10, so the last decimal becomes
  // 0.01, the value shows as 1.23 and the error as 10 units.
  EXPECT_EQ(FormatValueWithError(exp, 1, c.row), c.text);
}

// Row 2 of iso is tc (3 decimals), row 4 is pa (4), row 5 is pg (6).
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatValueWithErrorTest,
    ::testing::Values(ValueCase{"TwoDigitsAtTheParameterDecimals", kIso, 2, 1.23456, 0.0123, true, "1.235 (\xB1" "12)"},
                      ValueCase{"TwoDigits", kIso, 5, 0.123456, 0.000234, true, "0.12346 (\xB1" "23)"},
                      ValueCase{"ErrorAboveOne", kIso, 2, 12.3, 2.5, true, "12.3 (\xB1" "25)"},
                      ValueCase{"LargeErrorOnSixDecimals", kIso, 5, 1.0, 1.5, true, "1.0 (\xB1" "15)"},
                      ValueCase{"SmallValueLargerError", kIso, 2, 0.001, 0.025, true, "0.001 (\xB1" "25)"},
                      ValueCase{"ErrorRoundingUpADecade", kIso, 2, 1.23456, 0.0996, true, "1.23 (\xB1" "10)"},
                      ValueCase{"BelowTheResolution", kIso, 2, 0.001, 0.0004, true, "0.001 (\xB1" "<1)"},
                      ValueCase{"Undetermined", kIso, 4, 1.05, 0.0, true, "1.0500 (\xB1" "?)"},
                      ValueCase{"NotSwitched", kIso, 2, 1.23456, 0.0123, false, "1.235"}),
    [](const ::testing::TestParamInfo<ValueCase>& c) { return std::string(c.param.name); });

// The weight row is row n, one past the last parameter, and its value sits in slot 0.
TEST(FormatValueWithError, TheWeightRowShowsItsErrorWhenAnyWeightIsFree) {
  Tspcmf exp;
  exp.DomainCount = 2;
  exp.Domains[1].type = exp.Domains[2].type = kIso;
  const int n = ParamCount(kIso);
  exp.Domains[1].Values[0] = 0.25;
  exp.Domains[1].Errors[n] = 0.012;
  EXPECT_EQ(FormatValueWithError(exp, 1, n), "0.250");
  // A switch on domain 2's weight is enough to show domain 1's weight error.
  exp.Domains[2].Switches[n] = true;
  EXPECT_EQ(FormatValueWithError(exp, 1, n), "0.250 (\xB1" "12)");
}

TEST(ValueWithErrorText, ShowsTheErrorToTwoSignificantDigits) {
  EXPECT_EQ(ValueWithErrorText(1.5012, 0.0403, 3), "1.501+-0.040");
  EXPECT_EQ(ValueWithErrorText(0.69312, 0.0251, 3), "0.693+-0.025");
  EXPECT_EQ(ValueWithErrorText(12.3, 2.5, 1), "12.3+-2.5");
  EXPECT_EQ(ValueWithErrorText(12.3, 2.5, 3), "12.3+-2.5");
  // Error 250 has its two digits at the tens, but the value is not rounded to tens: decimals stop
  // at zero, giving 1234.
  EXPECT_EQ(ValueWithErrorText(1234.5, 250, 3), "1234+-250");
}

TEST(ValueWithErrorText, SaysSoWhenTheErrorIsBelowTheParameterDecimalsOrUndetermined) {
  // 3.2e-8 rounds to nothing at 6 decimals, so the text gives the resolution as an upper bound;
  // 6e-7 rounds up to 0.000001 and is shown.
  EXPECT_EQ(ValueWithErrorText(1.000089012, 3.2e-8, 6), "1.000089+-< 0.000001");
  EXPECT_EQ(ValueWithErrorText(1.000089012, 6e-7, 6), "1.000089+-0.000001");
  // Zero and NaN are both treated as an undetermined error.
  EXPECT_EQ(ValueWithErrorText(2.0, 0.0, 3), "2.000+-?");
  EXPECT_EQ(ValueWithErrorText(2.0, std::nan(""), 3), "2.000+-?");
}

// Whatever its size, an error is never shown as a bare zero: it has a
// digit other than 0, or says it lies below the resolution.
class TinyErrorTest : public ::testing::TestWithParam<int> {};

// Sweeps errors from 1e-15 up to about 1000, with mantissas 4.9, 5.0 and 9.96 chosen to sit on
// rounding edges.
TEST_P(TinyErrorTest, IsNeverPrintedAsZero) {
  const int decimals = GetParam();
  for (int exponent = -15; exponent <= 2; ++exponent) {
    for (double mantissa : {1.0, 4.9, 5.0, 9.96}) {
      const double e = mantissa * std::pow(10.0, exponent);
      const ValueErrorText t = ShowValueWithError(0.5, e, decimals);
      SCOPED_TRACE(::testing::Message() << "error " << e);
      if (t.shown == ErrorShown::BelowResolution) {
        EXPECT_EQ(t.error.substr(0, 2), "< ");
        // The bound after "< " must really exceed the error it replaces.
        EXPECT_LT(e, std::stod(t.error.substr(2)));
        EXPECT_EQ(t.last_units, "<1");
      } else {
        EXPECT_EQ(t.shown, ErrorShown::Digits);
        EXPECT_NE(t.error.find_first_not_of("0."), std::string::npos) << t.error;
        EXPECT_NE(t.last_units.find_first_not_of('0'), std::string::npos) << t.last_units;
      }
      // The value must carry exactly the decimals reported in the result, or none if there is no
      // point.
      EXPECT_EQ(t.value.find('.') == std::string::npos ? 0 : t.value.size() - t.value.find('.') - 1,
                static_cast<std::size_t>(t.decimals));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Decimals, TinyErrorTest, ::testing::Values(0, 1, 2, 3, 4, 6),
                         [](const ::testing::TestParamInfo<int>& c) { return "Decimals" + std::to_string(c.param); });

// pa of iso (row 4) with the limits 0.95..1.05 on a grid of 0.01.
struct LimitCase {
  const char* name;
  double value;
  bool switched;
  double grid;
  // The side NearLimit is expected to report.
  LimitSide side;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class NearLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(NearLimitTest, MarksFittedValuesWithinOneGridStepOfALimit) {
  const LimitCase& c = GetParam();
  ProjectSettings s;
  // Limit and grid arrays are indexed from zero, so index 3 is row 4 (pa).
  s.LimitMin[kIso][3] = 0.95;
  s.LimitMax[kIso][3] = 1.05;
  s.Grid[kIso][3] = c.grid;
  Tspcmf exp;
  exp.DomainCount = 1;
  exp.Domains[1].type = kIso;
  exp.Domains[1].Values[4] = c.value;
  exp.Domains[1].Switches[4] = c.switched;
  // The cases show a value within one grid step, inclusive, counts as at the limit; a value beyond
  // it counts too; fixed parameters are never marked; a zero grid requires the exact limit.
  EXPECT_EQ(NearLimit(s, exp, 1, 4), c.side);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NearLimitTest,
    ::testing::Values(LimitCase{"OnTheUpperLimit", 1.05, true, 0.01, LimitSide::Upper},
                      LimitCase{"OneStepBelowTheUpperLimit", 1.04, true, 0.01, LimitSide::Upper},
                      LimitCase{"OneStepAndABitBelow", 1.0399, true, 0.01, LimitSide::None},
                      LimitCase{"OneStepAboveTheLowerLimit", 0.96, true, 0.01, LimitSide::Lower},
                      LimitCase{"BeyondTheLowerLimit", 0.90, true, 0.01, LimitSide::Lower},
                      LimitCase{"InTheMiddle", 1.0, true, 0.01, LimitSide::None},
                      LimitCase{"FixedOnTheLimit", 1.05, false, 0.01, LimitSide::None},
                      LimitCase{"NoGridOnTheLimit", 1.05, true, 0.0, LimitSide::Upper},
                      LimitCase{"NoGridNearTheLimit", 1.0499, true, 0.0, LimitSide::None}),
    [](const ::testing::TestParamInfo<LimitCase>& c) { return std::string(c.param.name); });

TEST(ExperimentName, NamesTheSpectralFiles) {
  Tspcmf exp;
  exp.SpectrumCount = 2;
  exp.Spectra[1].FileName = "tempo_x.dat";
  exp.Spectra[2].FileName = "tempo_q.spc";
  // File names are listed in spectrum order, as given.
  EXPECT_EQ(ExperimentName(exp, 3), "experiment 3 (tempo_x.dat, tempo_q.spc)");
  EXPECT_EQ(LimitMark(LimitSide::Upper), "[at max]");
  EXPECT_EQ(LimitName(LimitSide::Lower), "lower");
  EXPECT_EQ(LimitMark(LimitSide::None), "");
}

// NoiseWeight is 1/(S/N)^2: sqrt(6.25) is 2.5, which rounds to the even 2; a zero weight yields 0,
// not infinity.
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
  // Correlation indices are one-based; only the off-diagonal pair is set.
  ws->correlation(1, 2) = ws->correlation(2, 1) = -0.25;
  // The diagonal is reported as 1 whatever the workspace holds.
  EXPECT_EQ(Correlation(*ws, 1, 1), 1.0);
  EXPECT_EQ(CorrelationTable(*ws, ""), "  1.000 -0.250\n -0.250  1.000\n");
  ws->np = 1;
  // With a single parameter there is nothing to correlate, so the table is empty.
  EXPECT_EQ(CorrelationTable(*ws), "");
}

}  // namespace
}  // namespace korvel
