/*
 * Serializes the messages between the MPI Master and its workers into flat byte strings and parses
 * them back with bounds checks. Writer appends each value's raw object bytes and length-prefixed
 * strings; Reader consumes them in the same order and throws CodecError on a short message, an
 * oversized string or leftover bytes. Tasks go from the Master once, each work unit then names a
 * task and a run, and each result carries a final population back. Every Decode function mirrors
 * its Encode function field for field, so the two must change together.
 */
#include "mpi_codec.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include <fmt/format.h>

#include "link/link_messages.h"
#include "project/value_rules.h"
#include "remote_messages.h"
#include "reply_reader.h"

namespace heo {

namespace {

class Writer {
 public:
  template <class T>
  void Put(const T& v) {
    // Raw object bytes mean both ends must share byte order and type sizes; nothing here converts
    // them.
    static_assert(std::is_trivially_copyable_v<T>);
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void PutString(std::string_view s) {
    Put<std::uint64_t>(s.size());
    bytes_ += s;
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class Reader {
 public:
  explicit Reader(std::string_view b) : bytes_(b) {}
  template <class T>
  T Get() {
    static_assert(std::is_trivially_copyable_v<T>);
    // Comparing against the remaining bytes keeps pos_ + sizeof(T) from overflowing; pos_ never
    // exceeds the size.
    if (sizeof(T) > bytes_.size() - pos_) throw CodecError("a message between the MPI processes is cut short");
    T v;
    std::memcpy(&v, bytes_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  std::string_view GetString(std::size_t limit) {
    const auto n = Get<std::uint64_t>();
    // The limit is checked before the length against what is left, so an absurd prefix yields the
    // specific message.
    if (n > limit) throw CodecError(fmt::format("a text of {} bytes in an MPI message; at most {}", n, limit));
    if (n > bytes_.size() - pos_) throw CodecError("a message between the MPI processes is cut short");
    const std::string_view s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  // Trailing bytes mean the two sides disagree on the layout, so they are an error too.
  void End() const {
    if (pos_ != bytes_.size())
      throw CodecError(fmt::format("{} bytes too many in a message between the MPI processes", bytes_.size() - pos_));
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Besides infinities and NaN, magnitudes above korvel::kLargestNumber are refused.
bool Finite(double x) { return std::isfinite(x) && std::fabs(x) <= korvel::kLargestNumber; }

bool Probability(double p) { return std::isfinite(p) && p >= 0 && p <= 1; }

void CheckSettings(const HeoSettings& s) {
  // cross_points is capped by the parameter vector size, and both step counts may be 0 but not
  // above kMaxGenerations.
  const bool ok = s.population >= 4 && s.population <= kMaxPopulation && Probability(s.mutation) &&
                  Probability(s.elite_size) && Probability(s.cross_prob) && Probability(s.uniform_prob) &&
                  s.cross_points >= 1 && s.cross_points <= korvel::kParamVectorSize &&
                  Probability(s.dso_during_prob) && Probability(s.dso_after_part) && Probability(s.tc_d_prob) &&
                  Probability(s.w_d_prob) && Probability(s.polarity_prob) && s.generations >= 1 &&
                  s.generations <= kMaxGenerations && s.during_steps_per_param >= 0 &&
                  s.during_steps_per_param <= kMaxGenerations && s.after_steps_per_param >= 0 &&
                  s.after_steps_per_param <= kMaxGenerations;
  if (!ok) throw CodecError("run settings from the Master are out of range");
}

// Booleans travel as bytes: any byte other than 0 or 1 is not a bool.
HeoSettings GetSettings(Reader& r) {
  HeoSettings s;
  s.population = r.Get<std::int32_t>();
  s.mutation = r.Get<double>();
  // Flags are read inline in field order; a byte from 2 to 255 is refused instead of being read as
  // true.
  const auto flag = [&r] {
    const auto b = r.Get<std::uint8_t>();
    if (b > 1) throw CodecError("run settings from the Master are out of range");
    return b == 1;
  };
  s.auto_tune = flag();
  s.elitism = flag();
  s.elite_size = r.Get<double>();
  s.cross_prob = r.Get<double>();
  s.uniform = flag();
  s.uniform_prob = r.Get<double>();
  s.cross_points = r.Get<std::int32_t>();
  s.dso_during = flag();
  s.dso_during_prob = r.Get<double>();
  s.dso_after = flag();
  s.dso_after_part = r.Get<double>();
  s.tc_d = flag();
  s.tc_d_prob = r.Get<double>();
  s.w_d = flag();
  s.w_d_prob = r.Get<double>();
  s.polarity = flag();
  s.polarity_prob = r.Get<double>();
  s.generations = r.Get<std::int32_t>();
  s.during_steps_per_param = r.Get<std::int32_t>();
  s.after_steps_per_param = r.Get<std::int32_t>();
  // Ranges are checked only after every field is read, so a short message is reported before a bad
  // value.
  CheckSettings(s);
  return s;
}

// Field order and widths must match GetSettings exactly; each bool is one byte, 0 or 1.
void PutSettings(Writer& w, const HeoSettings& s) {
  w.Put<std::int32_t>(s.population);
  w.Put<double>(s.mutation);
  w.Put<std::uint8_t>(s.auto_tune);
  w.Put<std::uint8_t>(s.elitism);
  w.Put<double>(s.elite_size);
  w.Put<double>(s.cross_prob);
  w.Put<std::uint8_t>(s.uniform);
  w.Put<double>(s.uniform_prob);
  w.Put<std::int32_t>(s.cross_points);
  w.Put<std::uint8_t>(s.dso_during);
  w.Put<double>(s.dso_during_prob);
  w.Put<std::uint8_t>(s.dso_after);
  w.Put<double>(s.dso_after_part);
  w.Put<std::uint8_t>(s.tc_d);
  w.Put<double>(s.tc_d_prob);
  w.Put<std::uint8_t>(s.w_d);
  w.Put<double>(s.w_d_prob);
  w.Put<std::uint8_t>(s.polarity);
  w.Put<double>(s.polarity_prob);
  w.Put<std::int32_t>(s.generations);
  w.Put<std::int32_t>(s.during_steps_per_param);
  w.Put<std::int32_t>(s.after_steps_per_param);
}

}  // namespace

std::string EncodeTasks(std::uint64_t seed, const std::vector<HeoTask>& tasks) {
  Writer w;
  w.Put<std::uint64_t>(seed);
  w.Put<std::int32_t>(static_cast<std::int32_t>(tasks.size()));
  for (const HeoTask& t : tasks) {
    w.Put<std::int32_t>(t.experiment);
    // The experiment travels as parameters message text, so the worker rebuilds it with
    // ParseParametersMessage.
    w.PutString(korvel::ParametersMessage(t.input.work, t.experiment, t.experiment, korvel::kDomainTypeCount));
    // All kMaxSpectra by kPoints slots are sent, indexed from 1, whatever the experiment uses, so
    // each task's block has a fixed size.
    for (int s = 1; s <= korvel::kMaxSpectra; ++s)
      for (int l = 1; l <= korvel::kPoints; ++l) w.Put<double>(t.input.spectra->ExpRaw[s][l]);
    PutSettings(w, t.settings);
  }
  // Moving out of the Writer hands over its buffer without a copy.
  return std::move(w.bytes());
}

TaskSet DecodeTasks(std::string_view bytes) {
  Reader r(bytes);
  TaskSet set;
  set.seed = r.Get<std::uint64_t>();
  const auto count = r.Get<std::int32_t>();
  // The count is checked before resize, so a bad count cannot cause a huge allocation.
  if (count < 0 || count > korvel::kMaxExperiments)
    throw CodecError(fmt::format("{} experiments from the Master; at most {}", count, korvel::kMaxExperiments));
  set.tasks.resize(static_cast<std::size_t>(count));
  for (HeoTask& t : set.tasks) {
    t.experiment = r.Get<std::int32_t>();
    if (t.experiment < 1 || t.experiment > korvel::kMaxExperiments)
      throw CodecError(fmt::format("experiment {} from the Master is outside 1..{}", t.experiment,
                                   korvel::kMaxExperiments));
    // The text is capped at kMaxReplyBytes, and any status other than complete aborts the whole
    // decode.
    const ParametersParse p = ParseParametersMessage(r.GetString(kMaxReplyBytes), true);
    if (p.status != MessageStatus::kComplete)
      throw CodecError("experiment from the Master: " + (p.problem.empty() ? std::string("incomplete") : p.problem));
    auto spectra = std::make_shared<korvel::LoadedSpectra>();
    for (int s = 1; s <= korvel::kMaxSpectra; ++s)
      for (int l = 1; l <= korvel::kPoints; ++l) {
        const double x = r.Get<double>();
        if (!Finite(x))
          throw CodecError(
              fmt::format("experiment {} from the Master: a spectrum point that is not finite", t.experiment));
        spectra->ExpRaw[s][l] = x;
      }
    t.input.work = p.experiment.work;
    // The spectra are filled before PrepareReceivedExperiment sees them; the shared pointer keeps
    // them alive as long as the task holds it.
    PrepareReceivedExperiment(t.input.work, *spectra);
    t.input.spectra = spectra;
    t.settings = GetSettings(r);
  }
  r.End();
  return set;
}

std::string EncodeWork(const WorkUnit& unit) {
  Writer w;
  w.Put<std::int32_t>(unit.task);
  w.Put<std::int32_t>(unit.run);
  return std::move(w.bytes());
}

WorkUnit DecodeWork(std::string_view bytes, std::size_t task_count) {
  Reader r(bytes);
  WorkUnit u;
  u.task = r.Get<std::int32_t>();
  u.run = r.Get<std::int32_t>();
  r.End();
  // task is a 0-based index into the decoded tasks, while run is 1-based like the run file
  // numbers.
  if (u.task < 0 || static_cast<std::size_t>(u.task) >= task_count)
    throw CodecError(fmt::format("work on task {} of {}", u.task, task_count));
  if (u.run < 1 || u.run > kMaxRuns) throw CodecError(fmt::format("work on run {}; runs are 1..{}", u.run, kMaxRuns));
  return u;
}

std::string EncodeResult(const HeoRunResult& result, int coordinates) {
  Writer w;
  w.Put<std::int64_t>(result.evaluations);
  w.Put<std::int32_t>(static_cast<std::int32_t>(result.population.size()));
  w.Put<std::int32_t>(coordinates);
  for (const Individual& ind : result.population) {
    w.Put<double>(ind.fitness);
    // x is indexed from 1, matching the coordinate numbering.
    for (int i = 1; i <= coordinates; ++i) w.Put<double>(ind.x[i]);
  }
  return std::move(w.bytes());
}

RunReport DecodeResult(std::string_view bytes, int coordinates) {
  Reader r(bytes);
  RunReport report;
  const auto evaluations = r.Get<std::int64_t>();
  const auto count = r.Get<std::int32_t>();
  const auto n = r.Get<std::int32_t>();
  if (evaluations < 0) throw CodecError("a negative count of simulations from a worker");
  if (count < 0 || count > kMaxPopulation)
    throw CodecError(fmt::format("a population of {} from a worker; at most {}", count, kMaxPopulation));
  // n must equal what the Master expects for the task, so a worker holding a different search
  // space is refused here.
  if (n != coordinates || n < 0 || n > korvel::kParamVectorSize)
    throw CodecError(fmt::format("a solution of {} genes from a worker where {} are expected", n, coordinates));
  // The size is known now: refuse a short message before allocating.
  const std::size_t need = static_cast<std::size_t>(count) * (static_cast<std::size_t>(n) + 1) * sizeof(double);
  constexpr std::size_t kHeader = sizeof(std::int64_t) + 2 * sizeof(std::int32_t);
  // The three header reads already succeeded, so size is at least kHeader. Example: 100 solutions
  // of 10 genes need 100*11*8 = 8800 bytes after the 16-byte header.
  if (bytes.size() - kHeader != need) throw CodecError("a result from a worker has the wrong length");
  report.evaluations = static_cast<long>(evaluations);
  report.population.resize(static_cast<std::size_t>(count));
  for (Individual& ind : report.population) {
    ind.fitness = r.Get<double>();
    // A fitness need only be finite; solution values must also stay within kLargestNumber.
    if (!std::isfinite(ind.fitness)) throw CodecError("a fitness from a worker that is not finite");
    for (int i = 1; i <= n; ++i) {
      ind.x[i] = r.Get<double>();
      if (!Finite(ind.x[i])) throw CodecError("a solution value from a worker that is not finite");
    }
  }
  r.End();
  return report;
}

}  // namespace heo
