/*
 * Turns the link's parameters and spectra messages into an experiment ready to optimize, and
 * writes the optimized-parameters message that takes a result back. A parameters message is
 * checked by its tag, has its last two fields swapped so the link's optimized-parameters parser
 * can read it into a scratch project, and is then checked for fitness type, spectrum count and
 * population. Each spectra message carries one quarter of one spectrum, stored only once every
 * value has passed. PrepareReceivedExperiment measures noise on the stored points, so it runs
 * after the spectra messages have been parsed.
 */
#include "remote_messages.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <memory>

#include "link/link_messages.h"
#include "link/optimized_parameters.h"
#include "project/value_rules.h"
#include "spectra/spectrum_steps.h"

namespace heo {

namespace {

// Array subscripts take size_t; the callers pass indices that are already range-checked.
std::size_t U(int i) { return static_cast<std::size_t>(i); }

// Empty is false, so a tag whose digit part is missing is refused.
bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A project that holds experiments 1..index, to parse into.
std::unique_ptr<korvel::Project> ScratchProject(int index) {
  auto p = std::make_unique<korvel::Project>();
  // The count is raised to the index so that the parser can address experiment `index` in it.
  p->ExperimentCount = index;
  return p;
}

}  // namespace

ParametersParse ParseParametersMessage(std::string_view message, bool at_end) {
  ParametersParse out;
  // Shorter than the tag means more may still arrive, so this is kIncomplete rather than
  // kMalformed.
  if (message.size() < 7) return out;
  const std::string_view tag = message.substr(0, 7);
  // Three digits, "pr" or "al", then '0' and a spectrum count of 1..5, as in "003pr01".
  if (!Digits(tag.substr(0, 3)) || (tag.substr(3, 2) != "pr" && tag.substr(3, 2) != "al") || tag[5] != '0' ||
      tag[6] < '1' || tag[6] > '5') {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("\"{}\" is not an experiment tag", tag);
    return out;
  }
  // The three characters are known to be digits, so stoi cannot throw here.
  const int index = std::stoi(std::string(tag.substr(0, 3)));
  if (index < 1 || index > korvel::kMaxExperiments) {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("experiment {} is outside 1..{}", index, korvel::kMaxExperiments);
    return out;
  }
  // The body ends with GroupNumber ";" FitnessType; the optimized-parameters
  // parser of the link reads the same fields and then skips one and takes
  // the rest as the GroupNumber, so swap the last two.
  const std::string_view body = message.substr(7);
  const std::size_t last = body.rfind(';');
  // A ';' at position 0 is refused, so that last - 1 below cannot wrap.
  if (last == std::string_view::npos || last == 0) return out;
  const std::size_t before = body.rfind(';', last - 1);
  if (before == std::string_view::npos) return out;
  const std::string_view group = body.substr(before + 1, last - before - 1);
  const std::string_view fitness_type = body.substr(last + 1);
  // While more may come, an empty final field may be a FitnessType still on its way.
  if (fitness_type.empty() && !at_end) return out;
  // Example: body "...;7;2" (GroupNumber 7, FitnessType 2) becomes "003...;2;7". An empty
  // FitnessType at the end is passed as "0", but the integer read below still makes it kMalformed.
  const std::string reordered = fmt::format("{:03d}{}{};{}", index, body.substr(0, before + 1),
                                            fitness_type.empty() ? "0" : fitness_type, group);
  const auto project = ScratchProject(index);
  const korvel::OptimizedParse parse = korvel::ParseOptimizedParameters(reordered, true, *project);
  // A cut message may still be missing fields; only the sender's end makes that final.
  if (parse.status == korvel::OptimizedStatus::kIncomplete) {
    // A cut message may still be missing fields; only the sender's end
    // makes that final.
    if (at_end) {
      out.status = MessageStatus::kMalformed;
      out.problem = "the message ends before its last field";
    }
    return out;
  }
  if (parse.status == korvel::OptimizedStatus::kMalformed) {
    out.status = MessageStatus::kMalformed;
    out.problem = parse.problem;
    return out;
  }
  int type = 0;
  // The FitnessType is read from the original text because the link parser skips that field.
  const auto [ptr, ec] = std::from_chars(fitness_type.data(), fitness_type.data() + fitness_type.size(), type);
  if (ec != std::errc() || ptr != fitness_type.data() + fitness_type.size()) {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("FitnessType \"{}\" is not an integer", fitness_type);
    return out;
  }
  // The tag's last character is the announced spectrum count.
  if (parse.work.exp.SpectrumCount != tag[6] - '0') {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("the tag announces {} spectra, the message has {}", tag[6] - '0',
                              parse.work.exp.SpectrumCount);
    return out;
  }
  if (parse.work.settings.HeoPopulation > kMaxPopulation) {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("a population of {} is beyond the {} a run holds", parse.work.settings.HeoPopulation,
                              kMaxPopulation);
    return out;
  }
  out.status = MessageStatus::kComplete;
  out.experiment.index = index;
  out.experiment.last = tag.substr(3, 2) == "al";
  out.experiment.work = parse.work;
  // The skipped field is put back as the experiment's FitnessType.
  out.experiment.work.exp.FitnessType = type;
  return out;
}

SpectraParse ParseSpectraMessage(std::string_view message, bool at_end, korvel::LoadedSpectra& spectra) {
  SpectraParse out;
  if (message.size() < 7) return out;
  // Characters 3 and 4 are only echoed and are not checked.
  if (!Digits(message.substr(0, 3)) || !Digits(message.substr(5, 2))) {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("\"{}\" does not start a spectra message", message.substr(0, 7));
    return out;
  }
  const int index = std::stoi(std::string(message.substr(0, 3)));
  const int m = std::stoi(std::string(message.substr(5, 2)));
  if (index < 1 || index > korvel::kMaxExperiments) {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("experiment {} is outside 1..{}", index, korvel::kMaxExperiments);
    return out;
  }
  // Each spectrum takes four messages, one per quarter.
  if (m < 1 || m > 4 * korvel::kMaxSpectra) {
    out.status = MessageStatus::kMalformed;
    out.problem = fmt::format("spectra message number {} is outside 1..{}", m, 4 * korvel::kMaxSpectra);
    return out;
  }
  std::array<double, korvel::kQuarterPoints> values{};
  std::size_t pos = 7;
  for (int v = 0; v < korvel::kQuarterPoints; ++v) {
    const std::size_t end = message.find(';', pos);
    const bool final_value = v == korvel::kQuarterPoints - 1;
    // Every value but the last needs a ';' after it. The last may end the message only once
    // nothing more is coming.
    if (end == std::string_view::npos && !(final_value && at_end)) {
      if (at_end) {
        out.status = MessageStatus::kMalformed;
        out.problem = fmt::format("the message ends after {} of {} values", v, korvel::kQuarterPoints);
      }
      return out;
    }
    // Without a ';' the field runs to the end of the message.
    const std::string_view field = message.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    double x = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), x);
    if (field.empty() || ec != std::errc() || ptr != field.data() + field.size()) {
      out.status = MessageStatus::kMalformed;
      out.problem = fmt::format("value {} \"{}\" is not a number", v + 1, field);
      return out;
    }
    // "nan" and "inf" read as numbers but would poison every chi^2 of the
    // runs; values past the value rules' bound cannot come from a spectrum.
    if (!std::isfinite(x) || std::fabs(x) > korvel::kLargestNumber) {
      out.status = MessageStatus::kMalformed;
      out.problem = fmt::format("value {} \"{}\" is not a finite number of at most {:g}", v + 1, field,
                                korvel::kLargestNumber);
      return out;
    }
    // Any ';' after the last value is refused, even a trailing one with nothing after it.
    if (final_value && end != std::string_view::npos) {
      out.status = MessageStatus::kMalformed;
      out.problem = fmt::format("more than {} values", korvel::kQuarterPoints);
      return out;
    }
    values[U(v)] = x;
    pos = end + 1;
  }
  // Points are 1-based. Example: m = 6 gives spectrum j = 2 and quarter q = 1, so points 257..512
  // when a quarter is 256 points.
  const int j = (m - 1) / 4 + 1, q = (m - 1) % 4;
  for (int v = 0; v < korvel::kQuarterPoints; ++v) spectra.ExpRaw[U(j)][U(korvel::kQuarterPoints * q + v + 1)] = values[U(v)];
  out.status = MessageStatus::kComplete;
  out.index = index;
  out.number = m;
  return out;
}

void PrepareReceivedExperiment(korvel::Tvrecica& work, const korvel::LoadedSpectra& spectra) {
  for (int s = 1; s <= work.exp.SpectrumCount; ++s) {
    korvel::Tspcsf& sp = work.exp.Spectra[U(s)];
    sp.NoiseWeight = korvel::NoiseLevel(spectra.ExpRaw[U(s)]);
    korvel::ExpParam& e = work.exp.ExpParams[U(s)];
    // A twentieth of the sweep, converted by Frequency / CenterField. A zero CenterField gives a
    // range of 0 instead of dividing by zero.
    const double range = sp.CenterField != 0 ? sp.Frequency * sp.Sweep / (20.0 * sp.CenterField) : 0.0;
    e.Active = true;
    e.Value = 0;
    e.Max = range;
    e.Min = -range;
    // The simplex step is a 25th of the range.
    e.Step = range / 25.0;
  }
}

std::string OptimizedParametersMessage(const korvel::Tvrecica& work, int index) {
  // One experiment, `index` to `index`, with limits and grids of all domain types.
  const std::string full = korvel::ParametersMessage(work, index, index, korvel::kDomainTypeCount);
  // Drop the tag and the final GroupNumber ";" FitnessType; write the
  // skipped field, then the GroupNumber.
  const std::string_view body = std::string_view(full).substr(7);
  const std::size_t last = body.rfind(';');
  const std::size_t before = body.rfind(';', last - 1);
  // Example: body "...;G;F" becomes "...;" + FitnessType + ";" + GroupNumber. This reverses the
  // swap made in ParseParametersMessage.
  return fmt::format("{:03d}{}{};{}", index, body.substr(0, before + 1), work.exp.FitnessType, work.exp.GroupNumber);
}

}  // namespace heo
