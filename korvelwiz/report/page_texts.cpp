/*
 * Builds the texts of the report's pages: titles, the project file and fitness lines, the numbered
 * list lines of the settings page, an experiment's domain list and a spectrum's conditions.
 * Numbers go through FixedText and GeneralText at precisions fixed per quantity or per parameter.
 * SettingsLines and DomainLines return ListLine entries that carry their list line number m, so
 * the drawing code can place each one with ListLineY. Their third field is set only for domain
 * captions and derived-block captions.
 */
#include "page_texts.h"

#include <fmt/format.h>

#include "common/fixed_format.h"
#include "notations.h"
#include "session/derived_quantities.h"
#include "session/presentation.h"

namespace korvel::report {
namespace {

std::string PrintedAt(const PrintTime& when) { return " - printed at " + when.time + ", " + when.date; }

std::string Flag(bool b) { return common::FormatBool(b); }

// " Min - iso : 0 , 0.01 ns, ..." over one per-type table.
std::string LimitLine(const char* caption, DomainType t, const TypeParamTable& table) {
  std::string text = std::string(caption) + std::string(TypeKeyword(t)) + " : ";
  for (int k = 0; k < ParamCount(t); ++k) {
    const ParamInfo& p = Param(t, k);
    if (k > 0) text += ", ";
    // Each limit gets one significant digit more than the parameter's decimals. With 2 decimals,
    // 0.01 gives GeneralText(0.01, 3, 2) = "0.01" and 12.345 gives "12.3".
    text += GeneralText(table[t][k], p.decimals + 1, p.decimals) + " " +
            std::string(p.unit);
  }
  return text;
}

// "aN = 15.12 (\xB1" "3) G": the value and its error in units of the
// value's last decimal, as the parameters above it are printed.
std::string DerivedText(const char* name, const DerivedValue& v, int decimals, const char* unit) {
  std::string text = std::string(name) + " = ";
  // A zero or negative error counts as no error, and the value is printed alone through
  // FormatFixed with `decimals`.
  if (v.error > 0) {
    const ValueErrorText shown = ShowValueWithError(v.value, v.error, decimals);
    text += shown.value + " (\xB1" + shown.last_units + ")";
  } else {
    text += common::FormatFixed(v.value, 1, decimals);
  }
  if (*unit != '\0') text += std::string(" ") + unit;
  return text;
}

std::vector<std::string> DerivedTexts(const ProjectSettings& settings, const Tspcmf& exp, int S) {
  const DomainDerived q = DeriveDomainQuantities(settings, exp, S);
  std::vector<std::string> texts;
  if (q.has_coupling) {
    texts.push_back(DerivedText("aN", q.aN_gauss, kCouplingDecimals, "G"));
    texts.push_back(DerivedText("aN", q.aN_MHz, kCouplingDecimals, "MHz"));
  }
  for (int W = 1; W <= q.spectra; ++W) {
    // The order is fixed: both aN lines (G, then MHz) when the domain has a coupling, then one
    // g_iso per spectrum, indexed only when there are several, then the exchange line.
    const std::string name = q.spectra > 1 ? "g_iso(" + std::to_string(W) + ")" : std::string("g_iso");
    texts.push_back(DerivedText(name.c_str(), q.g_iso[W], kGDecimals, ""));
  }
  if (q.has_exchange) texts.push_back(DerivedText("nu_ex", q.exchange_MHz, kCouplingDecimals, "MHz"));
  return texts;
}

}  // namespace

std::string SettingsTitle(const PrintTime& when) {
  return "NITROXIDE SPECTRA SIMULATION PRINTOUT - system constants " + PrintedAt(when);
}

std::string ExperimentTitle(int J, const PrintTime& when) {
  return "NITROXIDE SPECTRA SIMULATION PRINTOUT - exp. " + std::to_string(J) + PrintedAt(when);
}

std::string ProjectFileLine(const std::string& mtp_file_name) {
  return "Multiple experiment file : " + mtp_file_name;
}

// Three decimals, unless the integer part has more than 5 digits: 123456.7 gives "1.2346E+05".
std::string FitnessLine(const Tspcmf& exp) { return "Hi2 : " + FixedText(exp.Fitness, 5, 3); }

std::vector<ListLine> SettingsLines(const ProjectSettings& s) {
  std::vector<ListLine> lines;
  auto add = [&](int m, std::string text) { lines.push_back({m, std::move(text), false}); };
  add(1, "Axx = " + GeneralText(s.Axx, 3, 1) + " G, " + "Ayy = " + GeneralText(s.Ayy, 3, 1) + " G, " +
             "Azz = " + GeneralText(s.Azz, 3, 1) + " G, " + "gxx = " + GeneralText(s.gxx, 5, 4) + ", " +
             "gyy = " + GeneralText(s.gyy, 5, 4) + ", " + "gzz = " + GeneralText(s.gzz, 5, 4) + ", " +
             "A(C13)iso = " + GeneralText(s.AC13iso, 3, 1) + " G, " +
             "Abundance(C13) = " + GeneralText(s.AbundanceC13, 4, 4));
  add(2, "Noise amplitude = " + GeneralText(s.NoiseAmplitude, 3, 1));
  for (int t = 0; t < kDomainTypeCount; ++t) {
    const auto type = static_cast<DomainType>(t);
    std::string names = "Parameters - " + std::string(TypeKeyword(type)) + " : ";
    for (int k = 0; k < ParamCount(type); ++k) {
      const ParamInfo& p = Param(type, k);
      if (k > 0) names += ", ";
      names += std::string(p.name) + " [" + std::string(p.unit) + "]";
    }
    add(4 + t, names);
    add(14 + t, LimitLine(" Min - ", type, s.LimitMin));
    add(24 + t, LimitLine(" Max - ", type, s.LimitMax));
    add(34 + t, LimitLine(" Grids - ", type, s.Grid));
  }
  add(44, std::string("Optimization used - ") + (s.OptimizerKind == 1 ? "HEO" : "DSO"));
  add(46, "Simplex Downhill optimization parameters (DSO):");
  add(47, " Initial step (relative) : " + GeneralText(s.DsoInitialStep, 3, 2) +
              ", Maximum N of generations per parameter : " + std::to_string(s.DsoMaxGenPerParam));
  add(48, "Hybrid evolutionary optimization parameters (HEO):");
  add(49, " Maximum N of generations : " + std::to_string(s.HeoMaxGenerations));
  add(50, " Population size : " + std::to_string(s.HeoPopulation));
  add(51, " Mutation probability : " + GeneralText(s.HeoMutation, 4, 3));
  add(52, " Resolution Auto-Tune : " + Flag(s.HeoAutoTune));
  add(53, " Elitism : " + Flag(s.HeoElitism) + " with elite relative size of " + GeneralText(s.HeoEliteSize, 3, 2));
  // HeoCrossKind 1 prints the point count, such as "2-point"; any other value prints "uniform".
  const std::string kind =
      s.HeoCrossKind == 1 ? std::to_string(s.HeoCrossArgPoints) + "-point" : std::string("uniform");
  add(54, " Crossover : " + kind + " with probability " + GeneralText(s.HeoCrossProb, 4, 3) +
              " (uniform probability is " + GeneralText(s.HeoCrossArgUniform, 4, 3) + ")");
  add(55, " DSO Hybrid operator : \"During\" " + Flag(s.HeoDsoDuring) + " with probability " +
              GeneralText(s.HeoDsoDuringProb, 4, 3));
  add(56, " DSO Hybrid operator : \"After\" " + Flag(s.HeoDsoAfter) + " with relative part of size " +
              GeneralText(s.HeoDsoAfterPart, 4, 3));
  add(57, " KBO Hybrid operator : \"tc-d equilibrator\" " + Flag(s.HeoKboTcD) + " with probability " +
              GeneralText(s.HeoKboTcDProb, 4, 3));
  add(58, " KBO Hybrid operator : \"W-d equilibrator\" " + Flag(s.HeoKboWD) + " with probability " +
              GeneralText(s.HeoKboWDProb, 4, 3));
  add(59, " KBO Hybrid operator : \"polarity sorter\" " + Flag(s.HeoKboPolarity) + " with probability " +
              GeneralText(s.HeoKboPolarityProb, 4, 3));
  return lines;
}

std::string DomainCaption(const Tspcmf& exp, int S) {
  return "Domain " + std::to_string(S) + " of " + std::string(TypeKeyword(exp.Domains[S].type)) + " type";
}

std::vector<ListLine> DomainLines(const Tspcmf& exp, const ProjectSettings* settings) {
  std::vector<ListLine> lines;
  int m = 0;
  for (int S = 1; S <= std::min<int>(exp.DomainCount, kMaxDomains); ++S) {
    lines.push_back({++m, DomainCaption(exp, S), true});
    const DomainType t = exp.Domains[S].type;
    const int n = ParamCount(t);
    for (int a = 1; a <= n; ++a) {
      const ParamInfo& p = Param(t, a - 1);
      std::string text = std::string(p.name) + " = " + FormatValueWithError(exp, S, a) + " " + std::string(p.unit);
      const std::string_view mark = settings ? LimitMark(NearLimit(*settings, exp, S, a)) : std::string_view();
      // With an empty unit the text already ends in the space after the value, so the mark follows
      // it directly.
      if (!mark.empty()) text += (p.unit.empty() ? "" : " ") + std::string(mark);
      lines.push_back({++m, std::move(text), false});
    }
    ++m;
  }
  // Without settings there are no limit marks and no derived blocks.
  if (settings == nullptr) return lines;
  for (int S = 1; S <= std::min<int>(exp.DomainCount, kMaxDomains); ++S) {
    const std::vector<std::string> texts = DerivedTexts(*settings, exp, S);
    // A block is added only if its caption and all its lines end at or before kLastListLineOnPage.
    // The first domain that does not fit, or that has no derived texts, ends the loop for all
    // later domains.
    if (texts.empty() || m + 1 + static_cast<int>(texts.size()) > kLastListLineOnPage) break;
    lines.push_back({++m, "Derived, domain " + std::to_string(S), true});
    for (const std::string& text : texts) lines.push_back({++m, text, false});
    ++m;
  }
  return lines;
}

// Gives, for example, "Bc = 3384.00 G,  Sw = 100 G,  Freq = 9.5000 GHz". Each value falls back to
// exponent notation when its integer part is too long, and S/N is printed through std::to_string.
std::string ConditionsText(const Tspcsf& spectrum) {
  return "Bc = " + FixedText(spectrum.CenterField, 7, 2) + " G,  " + "Sw = " + FixedText(spectrum.Sweep, 3, 0) +
         " G,  " + "Freq = " + FixedText(spectrum.Frequency, 6, 4) + " GHz,  " + "Angle = " +
         FixedText(spectrum.Angle, 4, 3) + " Rad,  " + "S/N = " + std::to_string(SignalToNoise(spectrum));
}

}  // namespace korvel::report
