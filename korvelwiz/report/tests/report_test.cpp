/*
 * Checks the printed report's building blocks against fixed expectations: the fixed and general
 * number notations, the page units with band, curve and scale-bar geometry, curve sampling, the
 * page plan, and the texts of the settings and experiment pages. The experiment-page tests start
 * from the two-domain iso experiment of TwoIsoDomains and compare DomainLines with and without
 * ProjectSettings. This shows that limit marks and derived blocks are added while the domain lines
 * keep their numbers. Expected derived-quantity texts are rebuilt from DeriveDomainQuantities and
 * ShowValueWithError, so they follow those functions rather than fixed digits.
 */
#include <gtest/gtest.h>

#include <string>

#include "notations.h"
#include "page_layout.h"
#include "page_plan.h"
#include "page_texts.h"
#include "session/derived_quantities.h"
#include "session/presentation.h"

namespace korvel::report {
namespace {

// One notation case: `name` becomes the generated test name, and `text` is already formatted when
// the suite is instantiated.
struct NotationCase {
  const char* name;
  std::string text;
  const char* expected;
};

class Notation : public testing::TestWithParam<NotationCase> {};

// Only compares the stored text, since each notation call ran while the case list was built.
TEST_P(Notation, WritesTheExpectedText) { EXPECT_EQ(GetParam().text, GetParam().expected); }

// The last argument names each test after its case, so every `name` must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    Report, Notation,
    testing::Values(NotationCase{"FixedKeepsItsDecimals", FixedText(12.3, 5, 3), "12.300"},
                    NotationCase{"FixedRoundsHalfTheWayOut", FixedText(0.9996, 5, 3), "1.000"},
                    NotationCase{"FixedTooLongGoesToExponent", FixedText(123456, 3, 0), "1.23E+05"},
                    NotationCase{"FixedSweep", FixedText(100, 3, 0), "100"},
                    NotationCase{"GeneralDropsTrailingZeros", GeneralText(6.2, 3, 1), "6.2"},
                    NotationCase{"GeneralKeepsSignificantDigits", GeneralText(2.0088, 5, 4), "2.0088"},
                    NotationCase{"GeneralWholeNumber", GeneralText(33.5, 3, 1), "33.5"},
                    NotationCase{"GeneralZero", GeneralText(0, 3, 2), "0"},
                    NotationCase{"GeneralTooLongGoesToExponent", GeneralText(1234, 3, 1), "1.23E+3"},
                    NotationCase{"GeneralTinyGoesToExponent", GeneralText(0.000002, 3, 2), "2E-06"},
                    NotationCase{"GeneralNegative", GeneralText(-5, 3, 2), "-5"}),
    [](const testing::TestParamInfo<NotationCase>& c) { return std::string(c.param.name); });

TEST(PageLayout, UnitsComeFromThePageSizeRoundedHalfToEven) {
  // Both halves are exact ties, and half-to-even sends 247.5 to 248 and 233.5 to 234.
  const PageUnits u = UnitsOfPage(4950, 7005);  // 247.5 and 233.5
  EXPECT_EQ(u.G, 248);
  EXPECT_EQ(u.H, 234);
  EXPECT_EQ(u.Wd, 14 * 248);
  EXPECT_EQ(ListLineY(u, 59), 6131);  // Round(26.2 H)
}

TEST(PageLayout, BandsAreEightUnitsHighUpToThreeSpectraThenShareTwentyFour) {
  const PageUnits u = UnitsOfPage(4960, 7016);
  // One or two spectra use the page down to its last sixth.
  EXPECT_EQ(BandHeight(u, 1), 12 * u.H);
  EXPECT_EQ(BandHeight(u, 2), 12 * u.H);
  // Three bands of 8 H also fill 24 H, the height that four or more spectra share with integer
  // division.
  EXPECT_EQ(BandHeight(u, 3), 8 * u.H);
  EXPECT_EQ(BandHeight(u, 4), (24 * u.H) / 4);
  EXPECT_EQ(BandHeight(u, 5), (24 * u.H) / 5);
}

TEST(PageLayout, CurvesSitOnTheMiddleOfTheirBandWithLargerValuesHigher) {
  const PageUnits u = UnitsOfPage(4960, 7016);
  const int R = BandHeight(u, 2);
  // Spectrum 2 at value zero sits below a 3 H top margin and the whole first band R, in the middle
  // of its own band.
  EXPECT_EQ(CurveY(u, R, 2, 0.0), 3 * u.H + R + R / 2);
  // Screen y grows downwards, so a larger value gives a smaller y.
  EXPECT_LT(CurveY(u, R, 1, 1.0), CurveY(u, R, 1, 0.0));
}

TEST(PageLayout, AHundredGaussSweepGivesAScaleBarOfOneAndAHalfUnits) {
  const PageUnits u = UnitsOfPage(4960, 7016);  // G = 248
  const ScaleBar bar = ScaleBarOf(u, BandHeight(u, 1), 1, 100.0);
  // A 100 G sweep gives a bar of 1.5 G = 1.5 * 248 = 372.
  EXPECT_EQ(bar.x_right - bar.x_left, 372);
  EXPECT_EQ(bar.x_right, 19 * 248);
  // The text starts at the bar's left end plus 62, a quarter of G.
  EXPECT_EQ(bar.text_x, 4712 - 372 + 62);
}

TEST(SampleCurve, InterpolatesBetweenNeighboursAndStaysInsideTheCurve) {
  // ramp[l] = l, so every sample returns the interpolated point position itself; entry 0 stays
  // zero.
  Spectrum1024 ramp{};
  for (int l = 1; l <= kPoints; ++l) ramp[l] = l;
  // Wd = 2048: column 3 lies at b = 1.5 between points 2 and 2 (lo = hi = 2).
  EXPECT_DOUBLE_EQ(SampleCurve(ramp, 1, 2048), 1.0);  // lo = Round(0) < 1
  // The last column of a 512-wide curve reaches the last point, 1024.
  EXPECT_DOUBLE_EQ(SampleCurve(ramp, 512, 512), 1024.0);
  // Wd = 1000: b = 512.0 * 1.024 ...; a ramp gives back b itself.
  EXPECT_NEAR(SampleCurve(ramp, 500, 1000), 512.0, 1e-9);
  EXPECT_NEAR(SampleCurve(ramp, 333, 1000), 1024.0 / 1000 * 333, 1e-9);
  EXPECT_DOUBLE_EQ(SampleCurve(ramp, 1000, 1000), 1024.0);
}

TEST(PagePlan, CurrentExperimentAlonePrintsOnePage) {
  // With no box ticked, only the current experiment 3 of 8 is planned.
  const auto pages = PlanPages({false, false, false}, 8, 3);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].kind, PageKind::kExperiment);
  EXPECT_EQ(pages[0].experiment, 3);
}

TEST(PagePlan, ThreeExperimentsWithBothBoxesPrintSevenPages) {
  // The asserted indices fix the settings page first, experiment 3 at index 5 and the components
  // page last.
  const auto pages = PlanPages({true, true, true}, 3, 1);
  ASSERT_EQ(pages.size(), 7u);
  EXPECT_EQ(pages[0].kind, PageKind::kSettings);
  EXPECT_EQ(pages[5].kind, PageKind::kExperiment);
  EXPECT_EQ(pages[5].experiment, 3);
  EXPECT_EQ(pages[6].kind, PageKind::kComponents);
}

TEST(PagePlan, NothingToPrintWithoutExperiments) {
  EXPECT_TRUE(PlanPages({true, true, true}, 0, 1).empty());
  // A current experiment of 5 beyond a count of 2 also plans nothing.
  EXPECT_TRUE(PlanPages({false, false, false}, 2, 5).empty());
}

// Two iso domains with the same values and Lw error; only domain 1 has its Lw (index 1) and weight
// (index 6) switches on.
Tspcmf TwoIsoDomains() {
  Tspcmf exp;
  exp.DomainCount = 2;
  for (int S = 1; S <= 2; ++S) {
    Domain& d = exp.Domains[S];
    d.type = kIso;
    d.Values = {0.5, 1.23456, 0.3, 0.6, 1.0, 1.0, 0.5};
    d.Errors[1] = 0.0123;
  }
  exp.Domains[1].Switches[1] = true;
  exp.Domains[1].Switches[6] = true;  // the weight row of domain 1 only
  return exp;
}

TEST(PageTexts, DomainListNumbersItsLinesAndLeavesAnEmptyLineAfterEachDomain) {
  const auto lines = DomainLines(TwoIsoDomains());
  // Each domain takes a caption and six rows, and its empty eighth line is skipped: 2 * 7 = 14
  // entries.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0].text, "Domain 1 of iso type");
  EXPECT_TRUE(lines[0].bold);
  EXPECT_EQ(lines[1].text, "Lw = 1.235 (\xB1" "12) ");  // no unit: a trailing blank
  EXPECT_EQ(lines[7].m, 9);                              // line 8 stays empty
  EXPECT_EQ(lines[7].text, "Domain 2 of iso type");
  // The weight switch of domain 1 shows the weight errors of both domains.
  EXPECT_NE(lines[6].text.find('\xB1'), std::string::npos);
  EXPECT_NE(lines[13].text.find('\xB1'), std::string::npos);
  // Domain 2's Lw is not switched, so it is printed without an error.
  EXPECT_EQ(lines[8].text, "Lw = 1.235 ");  // no error shown: the parameter's own decimals
}

TEST(PageTexts, AFittedValueAtItsLimitIsMarked) {
  Tspcmf exp = TwoIsoDomains();
  ProjectSettings s;
  s.LimitMin[kIso][0] = 0.0;
  // The value 1.23456 equals the maximum, so it lies within the 0.01 grid step and gets the mark.
  s.LimitMax[kIso][0] = 1.23456;  // Lw of domain 1 (switched) sits on it
  s.Grid[kIso][0] = 0.01;
  const auto lines = DomainLines(exp, &s);
  EXPECT_EQ(lines[1].text, "Lw = 1.235 (\xB1" "12) [at max]");  // no unit: the mark takes its blank
  EXPECT_EQ(lines[8].text, "Lw = 1.235 ");                       // domain 2's Lw is fixed
  EXPECT_EQ(DomainLines(exp)[1].text, "Lw = 1.235 (\xB1" "12) ");  // without limits, no mark
}

// Sets the g and A tensor components used for derived quantities, and a LimitMax of 100 for every
// parameter of every domain type.
ProjectSettings NitroxideTensors() {
  ProjectSettings s;
  s.gxx = 2.0088, s.gyy = 2.0061, s.gzz = 2.0027;
  s.Axx = 6.2, s.Ayy = 5.9, s.Azz = 33.5;
  for (int t = 0; t < kDomainTypeCount; ++t)
    for (int k = 0; k < ParamCount(static_cast<DomainType>(t)); ++k) s.LimitMax[t][k] = 100;
  return s;
}

// "aN = 15.12 (\xB1" "3) G" from the numbers the session derives.
std::string Printed(const char* name, const DerivedValue& v, int decimals, const char* unit) {
  // Builds the expected line from ShowValueWithError's parts, so the test checks layout and
  // wording rather than the digits.
  const ValueErrorText t = ShowValueWithError(v.value, v.error, decimals);
  return std::string(name) + " = " + t.value + " (\xB1" + t.last_units + ")" + unit;
}

TEST(PageTexts, DerivedQuantitiesFollowTheDomainListWithoutMovingIt) {
  Tspcmf exp = TwoIsoDomains();
  exp.SpectrumCount = 1;
  exp.Spectra[1].Frequency = 9.5;
  Domain& lle = exp.Domains[2];
  lle.type = kLle;
  lle.Values = {0.5, 1.0, 0.6, 0.7, 1.0123, 1.0001, 0.5};  // tc W Wex pa pg | weight
  // Switching the last three lle parameters, each with an error, makes every derived quantity of
  // domain 2 carry an error.
  lle.Switches[3] = lle.Switches[4] = lle.Switches[5] = true;
  lle.Errors[3] = 0.05, lle.Errors[4] = 0.0021, lle.Errors[5] = 0.00002;
  const ProjectSettings s = NitroxideTensors();
  const auto plain = DomainLines(exp);
  const auto lines = DomainLines(exp, &s);
  ASSERT_GT(lines.size(), plain.size());
  // Derived blocks are only appended, so every shared entry keeps the same list line.
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(lines[i].m, plain[i].m) << i;

  // Domain 1 (iso, pa and pg fixed): values alone; domain 2 with errors.
  const std::size_t first = plain.size();
  // The +2 keeps the empty line that follows the last domain.
  EXPECT_EQ(lines[first].m, plain.back().m + 2);  // after the last domain's empty line
  EXPECT_EQ(lines[first].text, "Derived, domain 1");
  EXPECT_TRUE(lines[first].bold);
  EXPECT_EQ(lines[first + 1].text.find('\xB1'), std::string::npos) << lines[first + 1].text;
  const DomainDerived q = DeriveDomainQuantities(s, exp, 2);
  ASSERT_GT(q.aN_gauss.error, 0);
  ASSERT_GT(q.exchange_MHz.error, 0);
  ASSERT_GT(q.g_iso[1].error, 0);
  const std::size_t second = first + 4;  // caption, aN G, aN MHz, g_iso
  EXPECT_EQ(lines[second].text, "Derived, domain 2");
  // Consecutive blocks are separated by one empty list line.
  EXPECT_EQ(lines[second].m, lines[second - 1].m + 2);
  EXPECT_EQ(lines[second + 1].text, Printed("aN", q.aN_gauss, kCouplingDecimals, " G"));
  EXPECT_EQ(lines[second + 2].text, Printed("aN", q.aN_MHz, kCouplingDecimals, " MHz"));
  EXPECT_EQ(lines[second + 3].text, Printed("g_iso", q.g_iso[1], kGDecimals, ""));
  EXPECT_EQ(lines[second + 4].text, Printed("nu_ex", q.exchange_MHz, kCouplingDecimals, " MHz"));
  // nu_ex appears only for lle, so domain 2's block ends the list after five lines.
  ASSERT_EQ(lines.size(), second + 5);
}

TEST(PageTexts, DerivedQuantitiesOnlyWhereThePageHasRoom) {
  // Five lle domains take lines 1..40; each derived block takes six, so
  // four fit above line 68 and the fifth is left out whole.
  Tspcmf exp;
  exp.SpectrumCount = 1;
  exp.Spectra[1].Frequency = 9.5;
  exp.DomainCount = 5;
  for (int S = 1; S <= 5; ++S) {
    exp.Domains[S].type = kLle;
    exp.Domains[S].Values.fill(1.0);
  }
  const ProjectSettings s = NitroxideTensors();
  const auto lines = DomainLines(exp, &s);
  EXPECT_LE(lines.back().m, kLastListLineOnPage);
  std::string captions;
  for (const ListLine& l : lines)
    if (l.text.rfind("Derived", 0) == 0) captions += l.text.back();
  EXPECT_EQ(captions, "1234");
}

TEST(PageTexts, SettingsPageEndsAtLineFiftyNineAndKeepsItsBlankLines) {
  ProjectSettings s;
  s.Axx = 6.2;
  s.gxx = 2.0088;
  s.HeoCrossKind = 1;
  s.HeoCrossArgPoints = 3;
  s.HeoCrossArgUniform = 0.5f;
  s.HeoKboPolarity = true;
  s.HeoKboPolarityProb = 0.1f;
  const auto lines = SettingsLines(s);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().m, 59);
  EXPECT_EQ(lines.back().text, " KBO Hybrid operator : \"polarity sorter\" TRUE with probability 0.1");
  for (const ListLine& l : lines) {
    // None of the six empty list lines may appear as an entry.
    for (int empty : {3, 13, 23, 33, 43, 45}) EXPECT_NE(l.m, empty);
  }
  EXPECT_EQ(lines.front().text.rfind("Axx = 6.2 G, Ayy = 0 G, ", 0), 0u);
  EXPECT_NE(lines.front().text.find(", Abundance(C13) = "), std::string::npos) << lines.front().text;
  EXPECT_EQ(lines[2].text.rfind("Parameters - iso : Lw [], tc [ns], W [G]", 0), 0u);
  bool crossover = false;
  for (const ListLine& l : lines) {
    if (l.m == 54) {
      crossover = true;
      // Probability 0 is the default crossover probability; the parenthesis still shows the
      // uniform probability 0.5.
      EXPECT_EQ(l.text, " Crossover : 3-point with probability 0 (uniform probability is 0.5)");
    }
  }
  EXPECT_TRUE(crossover);
}

TEST(PageTexts, ConditionsEndEachPieceWithTwoBlanks) {
  Tspcsf s;
  s.CenterField = 3384;
  s.Sweep = 100;
  s.Frequency = 9.5;
  s.Angle = 0;
  // A NoiseWeight of 1/99² prints as S/N = 99.
  s.NoiseWeight = 1.0 / (99.0 * 99.0);
  EXPECT_EQ(ConditionsText(s), "Bc = 3384.00 G,  Sw = 100 G,  Freq = 9.5000 GHz,  Angle = 0.000 Rad,  S/N = 99");
}

TEST(PageTexts, HeadersNameTheExperimentAndTheTime) {
  const PrintTime when{"14:05:09", "12.12.2026"};
  EXPECT_EQ(SettingsTitle(when),
            "NITROXIDE SPECTRA SIMULATION PRINTOUT - system constants  - printed at 14:05:09, 12.12.2026");
  EXPECT_EQ(ExperimentTitle(3, when), "NITROXIDE SPECTRA SIMULATION PRINTOUT - exp. 3 - printed at 14:05:09, 12.12.2026");
}

}  // namespace
}  // namespace korvel::report
