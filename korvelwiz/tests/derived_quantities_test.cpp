// The derived quantities of a domain: known answers for each kind of model
// and the propagation of the parameter errors.
#include "session/derived_quantities.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvel {
namespace {

constexpr double kTight = 1e-9;    // exact formulas
constexpr double kErrorTol = 1e-7;  // central differences of smooth functions

double GTrace() { return (2.0088 + 2.0061 + 2.0027) / 3.0; }
constexpr double kATrace = (6.2 + 5.9 + 33.5) / 3.0;

// One spectrum at 9.5 GHz and one domain of `type` with every value 1 (the
// neutral pa, pg) unless set afterwards.
Tspcmf OneDomain(DomainType type) {
  Tspcmf exp;
  exp.SpectrumCount = 1;
  exp.Spectra[1].Frequency = 9.5;
  exp.DomainCount = 1;
  Domain& d = exp.Domains[1];
  d.type = type;
  d.Values.fill(1.0);
  d.Values[0] = 1.0;
  return exp;
}

TEST(DerivedQuantities, IsoCouplingAndGFollowPaAndPg) {
  Tspcmf exp = OneDomain(kIso);
  Domain& d = exp.Domains[1];
  d.Values[4] = 1.1;    // pa
  d.Values[5] = 0.999;  // pg
  const DomainDerived q = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1);
  ASSERT_TRUE(q.has_coupling);
  EXPECT_NEAR(q.aN_gauss.value, 1.1 * kATrace, kTight);
  const double g = 0.999 * GTrace();
  EXPECT_NEAR(q.aN_MHz.value, kBohrMHzPerGauss * g * 1.1 * kATrace, 1e-9);
  ASSERT_EQ(q.spectra, 1);
  EXPECT_NEAR(q.g_iso[1].value, g, kTight);
  EXPECT_FALSE(q.has_exchange);
  // Nothing switched: no errors, whatever the error rows hold.
  d.Errors[4] = 0.5;
  const DomainDerived fixed = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1);
  EXPECT_EQ(fixed.aN_gauss.error, 0.0);
  EXPECT_EQ(fixed.g_iso[1].error, 0.0);
}

TEST(DerivedQuantities, ErrorsPropagateFromTheSwitchedRows) {
  Tspcmf exp = OneDomain(kIso);
  Domain& d = exp.Domains[1];
  d.Switches[4] = true;  // pa
  d.Errors[4] = 0.01;
  d.Switches[5] = true;  // pg
  d.Errors[5] = 0.0002;
  const DomainDerived q = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1);
  EXPECT_NEAR(q.aN_gauss.error, 0.01 * kATrace, kErrorTol);
  EXPECT_NEAR(q.g_iso[1].error, 0.0002 * GTrace(), kErrorTol);
  // aN in MHz depends on both: the two relative errors add in quadrature.
  const double rel = std::hypot(0.01 / 1.0, 0.0002 / 1.0);
  EXPECT_NEAR(q.aN_MHz.error / q.aN_MHz.value, rel, 1e-6);
}

TEST(DerivedQuantities, TheFrequencyCorrectionShiftsTheApparentG) {
  // The simulation puts its lines at nu + dnu; against the recorded nu the
  // same field means g times nu / (nu + dnu).
  Tspcmf exp = OneDomain(kMem);
  exp.SpectrumCount = 2;
  exp.Spectra[2].Frequency = 9.4;
  exp.ExpParams[1].Value = 0.0095;
  const DomainDerived q = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1);
  ASSERT_EQ(q.spectra, 2);
  EXPECT_NEAR(q.g_iso[1].value, GTrace() * 9.5 / 9.5095, kTight);
  EXPECT_NEAR(q.g_iso[2].value, GTrace(), kTight);
}

TEST(DerivedQuantities, ExchangeWidthAsAFrequency) {
  for (DomainType type : {kLle, kLbe}) {
    Tspcmf exp = OneDomain(type);
    Domain& d = exp.Domains[1];
    const int wex = type == kLle ? 3 : 5;
    d.Values[wex] = 10.0;
    d.Switches[wex] = true;
    d.Errors[wex] = 0.5;
    const DomainDerived q = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1);
    ASSERT_TRUE(q.has_exchange) << int(type);
    EXPECT_NEAR(q.exchange_MHz.value, kBohrMHzPerGauss * GTrace() * 10.0, 1e-9);
    EXPECT_NEAR(q.exchange_MHz.error, kBohrMHzPerGauss * GTrace() * 0.5, 1e-6);
    // About 28 MHz for 10 G near g = 2.
    EXPECT_NEAR(q.exchange_MHz.value, 28.1, 0.1);
  }
}

TEST(DerivedQuantities, PolarityAndProticityMoveTheGOfRestrictedModels) {
  Tspcmf exp = OneDomain(kMes);
  Domain& d = exp.Domains[1];
  d.Values[9] = 1.0;   // pa: neutral
  d.Values[10] = 0.0;  // pr: none
  EXPECT_NEAR(DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1).g_iso[1].value, GTrace(), kTight);
  d.Values[10] = 0.1;  // proticity lowers gxx by a tenth of its shift
  d.Switches[10] = true;
  d.Errors[10] = 0.01;
  const DomainDerived q = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1);
  const double shift = (2.0088 - 2.002323) / 3.0;
  EXPECT_NEAR(q.g_iso[1].value, GTrace() - 0.1 * shift, kTight);
  EXPECT_NEAR(q.g_iso[1].error, 0.01 * shift, kErrorTol);
  EXPECT_NEAR(q.aN_gauss.value, kATrace, kTight);
}

TEST(DerivedQuantities, TrpHasItsGButNoNitrogenCoupling) {
  Tspcmf exp = OneDomain(kTrp);
  exp.Domains[1].Values[3] = 1.001;  // pg relative to 2.0023
  const DomainDerived q = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 1);
  EXPECT_FALSE(q.has_coupling);
  EXPECT_FALSE(q.has_exchange);
  EXPECT_NEAR(q.g_iso[1].value, 2.0023 * 1.001, kTight);
}

TEST(DerivedQuantities, ADomainOutsideTheExperimentGivesNothing) {
  const Tspcmf exp = OneDomain(kIso);
  const DomainDerived q = DeriveDomainQuantities(testing::NitroxideSettings(), exp, 2);
  EXPECT_FALSE(q.has_coupling);
  EXPECT_EQ(q.spectra, 0);
}

}  // namespace
}  // namespace korvel
