// korvel-heo's readers of outside bytes: the parameters and spectra messages
// of the link, the framing of replies, and the bytes between the MPI
// Master and its workers. The first byte chooses the reader, the rest is
// its input. Any input is taken, waited for, or refused with a reason;
// what is taken lies within the bounds the runs rely on.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "fuzz_input.h"
#include "mpi_codec.h"
#include "remote_messages.h"
#include "reply_reader.h"

using namespace korvel;
using namespace heo;

namespace {

// Parses each text twice, once as a partial message and once as one known to be complete; only a
// complete parse is checked against the experiment, spectrum, domain and population bounds, and a
// malformed one must give a reason.
void Parameters(std::string_view text) {
  for (bool at_end : {false, true}) {
    const ParametersParse p = ParseParametersMessage(text, at_end);
    if (p.status == MessageStatus::kMalformed) fuzz::Require(!p.problem.empty(), "refused without a reason");
    if (p.status != MessageStatus::kComplete) continue;
    const Tspcmf& e = p.experiment.work.exp;
    fuzz::Require(p.experiment.index >= 1 && p.experiment.index <= kMaxExperiments, "an index out of bounds");
    fuzz::Require(e.SpectrumCount >= 1 && e.SpectrumCount <= kMaxSpectra, "a spectrum count out of bounds");
    fuzz::Require(e.DomainCount >= 1 && e.DomainCount <= kMaxDomains, "a domain count out of bounds");
    fuzz::Require(p.experiment.work.settings.HeoPopulation <= kMaxPopulation, "a population out of bounds");
  }
}

void Spectra(std::string_view text) {
  // One store is made for the process and reused by every input.
  static const auto spectra = std::make_unique<LoadedSpectra>();
  for (bool at_end : {false, true}) {
    const SpectraParse s = ParseSpectraMessage(text, at_end, *spectra);
    if (s.status == MessageStatus::kMalformed) fuzz::Require(!s.problem.empty(), "refused without a reason");
    if (s.status != MessageStatus::kComplete) continue;
    fuzz::Require(s.index >= 1 && s.index <= kMaxExperiments, "an index out of bounds");
    fuzz::Require(s.number >= 1 && s.number <= 4 * kMaxSpectra, "a message number out of bounds");
    // Four messages per spectrum: numbers 1 to 4 give spectrum 1 and 5 to 8 spectrum 2, and every
    // point of that spectrum must then be finite.
    const int j = (s.number - 1) / 4 + 1;
    for (int l = 1; l <= kPoints; ++l) fuzz::Require(std::isfinite(spectra->ExpRaw[j][l]), "a value not finite");
  }
}

// The input arrives in pieces whose sizes and pauses the input itself gives
// (each piece: a byte of length, a byte of delay in 10 ms, the bytes).
class PiecesSource : public ByteSource {
 public:
  explicit PiecesSource(std::string_view script) : script_(script) {}
  bool Read(std::chrono::milliseconds wait, std::size_t room, std::string& out) override {
    // With fewer than two bytes left no piece header remains, so the whole wait passes on the
    // simulated clock and nothing is read.
    if (script_.size() < 2) {
      now_ += wait.count();
      return false;
    }
    const long delay = 10L * static_cast<unsigned char>(script_[1]);
    // A pause longer than the wait is shortened in place by the time waited, rounded down to 10 ms
    // steps: a 50 ms pause against a 30 ms wait leaves 20 ms.
    if (delay > wait.count()) {
      now_ += wait.count();
      script_[1] = static_cast<char>((delay - wait.count()) / 10);  // the rest of the pause
      return false;
    }
    now_ += delay;
    // The length byte plus one gives 1 to 256 bytes, cut to what the script still holds and to the
    // reader's room; a length byte of 9 with ample room appends 10 bytes, and when only the header
    // is left n is 0 and the header is consumed.
    const std::size_t n = std::min({static_cast<std::size_t>(static_cast<unsigned char>(script_[0])) + 1,
                                    script_.size() - 2, room});
    out.append(script_.data() + 2, n);
    total_ += n;
    script_ = script_.substr(std::min(script_.size(), n + 2));
    return true;
  }
  // Time is simulated and advances only through Read, so the reader's timeouts follow the script's
  // pauses, not real time.
  std::chrono::steady_clock::time_point Now() override {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(now_));
  }
  std::size_t total_ = 0;

 private:
  std::string script_;
  long now_ = 0;
};

void Replies(std::string_view text) {
  PiecesSource source(text);
  ReplyReader reader(source, 100, 4096);
  try {
    // Up to 64 replies are read, each of which must be non-empty and within 4096 bytes; a
    // LinkError ends the loop.
    for (int i = 0; i < 64; ++i) {
      const std::string reply = reader.Next(std::chrono::milliseconds(3000));
      fuzz::Require(!reply.empty() && reply.size() <= 4096, "a reply empty or past the limit");
    }
  } catch (const LinkError&) {
  }
  // The acknowledgement wait then runs on whatever the script has left.
  try {
    reader.WaitAck('5', std::chrono::milliseconds(3000));
  } catch (const LinkError&) {
  }
}

void Codec(std::uint8_t which, std::string_view bytes) {
  try {
    // The choice comes from the first byte: remainders 3, 4 and 5 modulo 6 give tasks, work units
    // and results.
    switch (which % 3) {
      case 0: {
        const TaskSet set = DecodeTasks(bytes);
        for (const HeoTask& t : set.tasks) {
          fuzz::Require(t.experiment >= 1 && t.experiment <= kMaxExperiments, "a task index out of bounds");
          fuzz::Require(t.settings.population <= kMaxPopulation, "a population out of bounds");
        }
        // Decoded tasks must survive a round trip with the same seed and keep their count; a
        // CodecError there leaves again false and so counts as a failure.
        bool again = false;
        try {
          again = DecodeTasks(EncodeTasks(set.seed, set.tasks)).tasks.size() == set.tasks.size();
        } catch (const CodecError&) {
        }
        fuzz::Require(again, "tasks that do not read back once written again");
        break;
      }
      case 1: {
        // Decoded against three tasks, the task index must lie in 0..2.
        const WorkUnit u = DecodeWork(bytes, 3);
        fuzz::Require(u.task >= 0 && u.task < 3, "work on a task that is not there");
        break;
      }
      default: {
        // The byte at offset 12, taken modulo 101, gives 0 to 100 coordinates; shorter inputs use
        // 1.
        const int coordinates = bytes.size() > 12 ? static_cast<unsigned char>(bytes[12]) % 101 : 1;
        const RunReport r = DecodeResult(bytes, coordinates);
        fuzz::Require(r.population.size() <= static_cast<std::size_t>(kMaxPopulation), "a population out of bounds");
        for (const Individual& ind : r.population) fuzz::Require(std::isfinite(ind.fitness), "a fitness not finite");
        break;
      }
    }
  } catch (const CodecError&) {
  }
}

}  // namespace

// The first byte picks the reader by its remainder modulo 6 and the rest is that reader's input;
// an empty input does nothing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = fuzz::Text(data + 1, size - 1);
  switch (data[0] % 6) {
    case 0: Parameters(rest); break;
    case 1: Spectra(rest); break;
    case 2: Replies(rest); break;
    // Remainders 3 to 5 become the codec choices 0 to 2.
    default: Codec(static_cast<std::uint8_t>(data[0] % 6 - 3), rest); break;
  }
  return 0;
}
