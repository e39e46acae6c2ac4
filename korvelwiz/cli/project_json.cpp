/*
 * Turns an opened project into views for the command line: a JSON tree of experiments, spectra and
 * domains, a table with one row per experiment, per-domain parameter lines, and derived-quantity
 * lines. A domain's parameters are read by palette row p. SlotOfRow maps the row to a value slot,
 * Param(type, p - 1) gives its decimals, and the error sits at Errors[p]. When errors are not
 * wanted, derived quantities are computed from a copy of the experiment whose domain errors are
 * cleared. ProgressLine and EndProgressLine write only to a terminal on standard error.
 */
#include "project_json.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "common/fixed_format.h"
#include "session/derived_quantities.h"
#include "session/presentation.h"

namespace korvel::cli {

namespace {

// An experiment whose errors are not shown: the quantities derived from it
// carry none either (the errors it holds may be stale).
Tspcmf WithoutErrors(const Tspcmf& e) {
  Tspcmf bare = e;
  // Every domain slot up to kMaxDomains is cleared, not only the first DomainCount.
  for (int k = 1; k <= kMaxDomains; ++k) bare.Domains[k].Errors = {};
  return bare;
}

}  // namespace

nlohmann::json ProjectJson(const Project& project, bool with_errors) {
  nlohmann::json exps = nlohmann::json::array();
  // Experiments are visited as project.Experiment(1..ExperimentCount) returns them, and "index" is
  // that 1-based position.
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    const Tspcmf& e = project.Experiment(i);
    nlohmann::json spectra = nlohmann::json::array();
    for (int s = 1; s <= e.SpectrumCount; ++s) {
      const Tspcsf& sp = e.Spectra[s];
      spectra.push_back({{"file", sp.FileName},
                         {"frequency", sp.Frequency},
                         {"center_field", sp.CenterField},
                         {"sweep", sp.Sweep},
                         {"angle", sp.Angle},
                         {"noise_weight", sp.NoiseWeight},
                         {"integral_peak", sp.IntegralPeak},
                         {"peak_left", sp.PeakLeft},
                         {"peak_right", sp.PeakRight}});
    }
    nlohmann::json domains = nlohmann::json::array();
    for (int k = 1; k <= e.DomainCount; ++k) {
      const Domain& d = e.Domains[k];
      const int n = ParamCount(d.type);
      nlohmann::json values = nlohmann::json::array();
      // Slot 0 is the weight, written separately as "weight". A type with n = 4 rows therefore
      // lists slots 1, 2 and 3 here.
      for (int p = 1; p <= n - 1; ++p) values.push_back(d.Values[p]);
      nlohmann::json at_limit = nlohmann::json::array();
      // Unlike "values", this covers all n rows, including the weight row n.
      for (int p = 1; p <= n; ++p) at_limit.push_back(std::string(LimitName(NearLimit(project.vreca.settings, e, k, p))));
      nlohmann::json dom = {{"type", std::string(TypeKeyword(d.type))},
                            {"group_code", d.GroupCode},
                            {"weight", d.Values[0]},
                            {"values", values},
                            {"at_limit", at_limit}};
      if (with_errors) {
        nlohmann::json errors = nlohmann::json::array(), texts = nlohmann::json::array();
        for (int p = 1; p <= n; ++p) {
          errors.push_back(d.Errors[p]);
          // The value comes from the slot of row p, formatted in row p's decimals. Only the .error
          // part of the result is kept.
          texts.push_back(ShowValueWithError(d.Values[SlotOfRow(p, n)], d.Errors[p], Param(d.type, p - 1).decimals).error);
        }
        dom["errors"] = errors;
        dom["error_texts"] = texts;
      }
      // The copy without errors keeps stale errors out of "derived" when errors are not shown.
      dom["derived"] = DerivedJson(project.vreca.settings, with_errors ? e : WithoutErrors(e), k);
      domains.push_back(dom);
    }
    nlohmann::json ej = {{"index", i},
                         {"files", SpectrumFiles(e)},
                         {"group", e.GroupNumber},
                         {"fitness", e.Fitness},
                         {"fitness_type", e.FitnessType},
                         {"spectra", spectra},
                         {"domains", domains}};
    if (with_errors) ej["errors_valid"] = e.ErrorsValid;
    exps.push_back(ej);
  }
  return {{"experiments", exps}};
}

std::string ProjectTable(const Project& project) {
  // The header uses the same widths as the row format below. fmt pads but never truncates, so a
  // domains text longer than 28 characters pushes the spectra column right.
  std::string out = fmt::format("{:>4}  {:>5}  {:>4}  {:>12}  {:<16}  {:<28}  {}\n", "exp", "group", "type",
                                "fitness", "S/N", "domains (type weight)", "spectra");
  for (int i = 1; i <= project.ExperimentCount; ++i) {
    const Tspcmf& e = project.Experiment(i);
    std::string sn;
    for (int s = 1; s <= e.SpectrumCount; ++s) {
      if (s > 1) sn += ",";
      // Each spectrum's S/N is joined by a bare comma, e.g. "12.5,8.1" for two spectra.
      sn += fmt::format("{}", SignalToNoise(e.Spectra[s]));
    }
    std::string doms;
    for (int k = 1; k <= e.DomainCount; ++k) {
      const Domain& d = e.Domains[k];
      if (k > 1) doms += "  ";
      // Domains are separated by two spaces, and each weight is shown to 3 decimals. Weights 0.6
      // and 0.4 give "<type> 0.600  <type> 0.400".
      doms += fmt::format("{} {:.3f}", TypeKeyword(d.type), d.Values[0]);
    }
    out += fmt::format("{:>4}  {:>5}  {:>4}  {:>12.4f}  {:<16}  {:<28}  {}\n", i, e.GroupNumber, e.FitnessType,
                       e.Fitness, sn, doms, SpectrumFiles(e));
  }
  return out;
}

std::string Value(const Domain& d, int row) {
  const int n = ParamCount(d.type);
  // Param is indexed from 0 while rows start at 1, so row 1 uses Param(type, 0).
  const int dec = Param(d.type, row - 1).decimals;
  return common::FormatFixed(d.Values[SlotOfRow(row, n)], dec + 1, dec);
}

std::string ValueAndError(const Domain& d, int row) {
  // The value is read through SlotOfRow, but the error is indexed by the row itself.
  return ValueWithErrorText(d.Values[SlotOfRow(row, ParamCount(d.type))], d.Errors[row],
                            Param(d.type, row - 1).decimals);
}

void AddOrderFlags(CLI::App* cmd, bool& sort, bool& no_sort) {
  auto* s = cmd->add_flag("--sort", sort,
                          "number the experiments by fitness, best first, as the window does (default: file order)");
  // excludes() makes giving both flags a parse error. --no-sort only sets its own variable.
  cmd->add_flag("--no-sort", no_sort, "keep the experiments in file order (the default)")->excludes(s);
}

std::string DomainLines(const ProjectSettings& settings, const Tspcmf& e, bool with_errors) {
  std::string out;
  for (int k = 1; k <= e.DomainCount; ++k) {
    const Domain& d = e.Domains[k];
    const int n = ParamCount(d.type);
    out += fmt::format("  domain {} {}:", k, TypeKeyword(d.type));
    for (int p = 1; p <= n; ++p) {
      const ParamInfo& info = Param(d.type, p - 1);
      const bool with_error =
          with_errors && (d.Switches[p] || (p == n && e.DomainCount > 1 && RowShowsError(e, k, p)));
      out += fmt::format(" {}={}", info.name, with_error ? ValueAndError(d, p) : Value(d, p));
      if (!info.unit.empty()) out += fmt::format(" {}", info.unit);
      // An empty mark means the value is not near a limit, and nothing is appended.
      const std::string_view mark = LimitMark(NearLimit(settings, e, k, p));
      if (!mark.empty()) out += fmt::format(" {}", mark);
    }
    out += "\n";
    // Domains with no derived quantities get no "derived:" line.
    if (const std::string derived = DerivedLine(settings, with_errors ? e : WithoutErrors(e), k); !derived.empty())
      out += "    derived: " + derived + "\n";
  }
  return out;
}

namespace {

std::string DerivedText(const DerivedValue& v, int decimals) {
  // The negated test also sends NaN and negative errors to the plain value.
  if (!(v.error > 0)) return common::FormatFixed(v.value, 1, decimals);
  return ValueWithErrorText(v.value, v.error, decimals);
}

nlohmann::json DerivedValueJson(const DerivedValue& v, int decimals) {
  // "error" keeps the raw number even when "text" shows the value alone.
  return {{"value", v.value}, {"error", v.error}, {"text", DerivedText(v, decimals)}};
}

}  // namespace

std::string DerivedLine(const ProjectSettings& settings, const Tspcmf& e, int domain) {
  const DomainDerived q = DeriveDomainQuantities(settings, e, domain);
  std::vector<std::string> parts;
  if (q.has_coupling) {
    parts.push_back("aN=" + DerivedText(q.aN_gauss, kCouplingDecimals) + " G");
    parts.push_back("aN=" + DerivedText(q.aN_MHz, kCouplingDecimals) + " MHz");
  }
  for (int s = 1; s <= q.spectra; ++s)
    parts.push_back((q.spectra > 1 ? fmt::format("g_iso({})=", s) : std::string("g_iso=")) +
                    DerivedText(q.g_iso[s], kGDecimals));
  if (q.has_exchange) parts.push_back("nu_ex=" + DerivedText(q.exchange_MHz, kCouplingDecimals) + " MHz");
  // The parts are joined by single spaces. No parts give an empty string.
  return fmt::format("{}", fmt::join(parts, " "));
}

nlohmann::json DerivedJson(const ProjectSettings& settings, const Tspcmf& e, int domain) {
  const DomainDerived q = DeriveDomainQuantities(settings, e, domain);
  nlohmann::json out = nlohmann::json::object();
  if (q.has_coupling) {
    out["aN_G"] = DerivedValueJson(q.aN_gauss, kCouplingDecimals);
    out["aN_MHz"] = DerivedValueJson(q.aN_MHz, kCouplingDecimals);
  }
  nlohmann::json g = nlohmann::json::array();
  for (int s = 1; s <= q.spectra; ++s) g.push_back(DerivedValueJson(q.g_iso[s], kGDecimals));
  // The key is omitted, not left empty, when there are no spectra.
  if (q.spectra > 0) out["g_iso"] = g;
  if (q.has_exchange) out["exchange_MHz"] = DerivedValueJson(q.exchange_MHz, kCouplingDecimals);
  return out;
}

void ProgressLine(const std::string& text) {
  // Redirected output gets nothing, so logs and pipes carry no control codes.
  if (!isatty(fileno(stderr))) return;
  // The carriage return goes back to column 0, and ESC [K erases the rest of the line, so a
  // shorter text leaves no tail of a longer one.
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
}

void EndProgressLine() {
  if (!isatty(fileno(stderr))) return;
  // Erases the last progress text so the next output starts on a blank line.
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

}  // namespace korvel::cli
