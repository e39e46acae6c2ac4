/*
 * Implements the link state machine: the link's experiment index, the spectra messages sent since
 * the last parameters message, the count of optimizations running and the five panel texts. It
 * reaches the outside only through the hooks. The feeds cut complete requests or
 * optimized-parameter messages from the front of a connection's buffer and dispatch them. Workers
 * and Next send a parameters message and reset the spectra count; each Spectra call after that
 * sends the next quarter. TakeOptimized checks a delivery, commits it and shows it, then either
 * acknowledges it or restores the project.
 */
#include "link/link_service.h"

#include <fmt/format.h>

#include <exception>
#include <memory>
#include <utility>

#include "link/link_messages.h"
#include "session/presentation.h"

namespace korvel {

LinkService::LinkService(Session& session, LinkHooks hooks)
    : session_(session),
      hooks_(std::move(hooks)),
      panels_{"0 Master", "0 BB", "0 optimizing", "", std::string(kNoMessages)} {}

void LinkService::SetPanel(int panel, std::string text) {
  // panel must lie in 0..4, because std::array's operator[] does not check the index.
  panels_[panel] = std::move(text);
  if (hooks_.status) hooks_.status(panel, panels_[panel]);
}

void LinkService::Log(std::string_view line) {
  if (hooks_.log) hooks_.log(line);
}

void LinkService::Send(std::string_view message) {
  if (hooks_.send) hooks_.send(message);
}

bool LinkService::Show(int i) {
  // With no show hook, every show counts as a success.
  if (!hooks_.show) return true;
  try {
    hooks_.show(session_, i);
    return true;
  } catch (const std::exception& e) {
    const Project& p = session_.project;
    const std::string name =
        i >= 1 && i <= p.ExperimentCount ? ExperimentName(p.Experiment(i), i) : "experiment " + std::to_string(i);
    Log(fmt::format("{} could not be shown: {}", name, e.what()));
    return false;
  }
}

void LinkService::RequesterConnected() { Send(kAckRequester); }

void LinkService::SenderConnected() {
  SetPanel(4, "Receiving optimized parameters");
  Send(kAckSender);
}

void LinkService::SendParameters() {
  const Project& p = session_.project;
  // The counter is kept as a number: reading it back from the first
  // character of the panel's text would break at 10.
  ++optimizing_;
  SetPanel(2, fmt::format("{} optimizing", optimizing_));
  SetPanel(4, fmt::format("Launching optimization - parameters for {}", index_));
  const Tvrecica work = WorkingCopy(p, index_);
  // Restarts the quarter count, so the next 4 * SpectrumCount Spc requests send this experiment's
  // quarters from the first.
  spectra_sent_ = 0;
  Send(ParametersMessage(work, index_, p.ExperimentCount, p.DomainTypeCount));
}

void LinkService::Workers(int n) {
  SetPanel(1, fmt::format("{} BB", n));
  // The index is reset to 1 even when n <= 0 or the project has no experiment, so a later Next
  // moves on from experiment 1.
  index_ = 1;
  if (n <= 0) return;
  if (session_.project.ExperimentCount < 1) {
    Log("Nbb refused: the project has no experiment");
    return;
  }
  SendParameters();
}

void LinkService::Next() {
  const int count = session_.project.ExperimentCount;
  // At experiment 3 of 3 the request is refused and the index stays at 3.
  if (index_ + 1 > count) {
    Log(fmt::format("Next refused: experiment {} is the last of {}", index_, count));
    return;
  }
  ++index_;
  SendParameters();
}

void LinkService::Spectra(std::string_view echoed) {
  const Project& p = session_.project;
  if (index_ < 1 || index_ > p.ExperimentCount) {
    Log(fmt::format("Spc refused: experiment {} is outside 1..{}", index_, p.ExperimentCount));
    return;
  }
  // Each spectrum has four quarters, so an experiment of 2 spectra allows 8 messages.
  const int available = 4 * p.Experiment(index_).SpectrumCount;
  if (spectra_sent_ >= available) {
    Log(fmt::format("Spc refused: all {} spectra messages of experiment {} were sent", available, index_));
    return;
  }
  SetPanel(4, fmt::format("Launching optimization - spectra for {}", index_));
  // Showing loads the spectra into the buffers that SpectraMessage reads. On failure nothing is
  // counted, so the next Spc asks for the same quarter again.
  if (!Show(index_)) {
    SetPanel(4, std::string(kNoMessages));
    return;
  }
  // The count is raised before the message is built: the first Spc sends m = 1, the first quarter
  // of spectrum 1.
  ++spectra_sent_;
  // After the fourth quarter of a spectrum the panel goes back to "No messages".
  if (spectra_sent_ % 4 == 0) SetPanel(4, std::string(kNoMessages));
  Send(SpectraMessage(index_, echoed, spectra_sent_, *session_.buffers));
}

void LinkService::TakeOptimized(const OptimizedParse& parse) {
  // The delivery is shown before it is kept: one that cannot be shown (its
  // spectra no longer load) leaves the project as it was and is not
  // acknowledged, so nothing is saved that would not open.
  Project& project = session_.project;
  if (const std::string problem = DeliveryProblem(project, parse); !problem.empty()) {
    // A well-formed message that may not be taken: only it is dropped.
    Log(fmt::format("optimized parameters refused: {}", problem));
    SetPanel(4, std::string(kNoMessages));
    return;
  }
  // Settings, the experiment and the current index are saved before the commit so that a failed
  // show can put all three back.
  const ProjectSettings settings_before = project.vreca.settings;
  const auto experiment_before = std::make_unique<Tspcmf>(project.Experiment(parse.index));
  const int current_before = project.CurrentExperiment;
  CommitOptimizedParameters(project, parse);
  if (!Show(parse.index)) {
    project.vreca.settings = settings_before;
    project.Experiment(parse.index) = *experiment_before;
    project.CurrentExperiment = current_before;
    Log(fmt::format("optimized parameters of experiment {} refused: the experiment could not be shown with them",
                    parse.index));
    // The buffers hold what the failed show left; show the current
    // experiment again so that they match the project.
    if (current_before >= 1 && current_before <= project.ExperimentCount) Show(current_before);
    SetPanel(4, std::string(kNoMessages));
    return;
  }
  // Deliveries without a matching parameters message (an optimizer that
  // outlived an earlier run of this program) do not make the count negative.
  if (optimizing_ > 0) --optimizing_;
  SetPanel(2, fmt::format("{} optimizing", optimizing_));
  // An exception from the taken hook is only logged; the delivery stays committed and is still
  // acknowledged.
  if (hooks_.taken) {
    try {
      hooks_.taken(session_, parse.index);
    } catch (const std::exception& e) {
      Log(fmt::format("optimized parameters of experiment {}: {}", parse.index, e.what()));
    }
  }
  SetPanel(4, std::string(kNoMessages));
  Send(kAckTaken);
}

void LinkService::FeedRequests(LinkInput& input, bool idle) {
  std::size_t used = 0;
  for (;;) {
    // Each step parses from `used` onward. step.length counts what it consumed, junk included, so
    // after logging junk the loop goes on past it.
    const RequestStep step = TakeRequest(std::string_view(input.buffer).substr(used), idle);
    used += step.length;
    // An incomplete request stays in the buffer for the next feed.
    if (step.status == RequestStatus::kIncomplete) break;
    if (step.status == RequestStatus::kJunk) {
      Log(fmt::format("request ignored: {}", step.problem));
      continue;
    }
    switch (step.request.kind) {
      case RequestKind::kWorkers: Workers(step.request.workers); break;
      case RequestKind::kSpectra: Spectra(step.request.echoed); break;
      case RequestKind::kNext: Next(); break;
    }
  }
  // Consumed bytes are removed once, after the loop.
  input.buffer.erase(0, used);
  if (input.buffer.size() > kMaxInput) {
    Log(fmt::format("request input of {} characters dropped: no request in it", input.buffer.size()));
    input.buffer.clear();
  }
}

void LinkService::FeedOptimized(LinkInput& input, bool idle) {
  // While discarding, every byte is dropped, including those of the idle call that ends the mode;
  // parsing resumes with the next feed.
  if (input.discarding) {
    input.buffer.clear();
    if (idle) input.discarding = false;
    return;
  }
  std::size_t used = 0;
  while (used < input.buffer.size()) {
    // Line ends and blanks between messages are not part of them.
    const char c = input.buffer[used];
    if (c == '\r' || c == '\n' || c == '\0' || c == ' ' || c == '\t') {
      ++used;
      continue;
    }
    const OptimizedParse parse =
        ParseOptimizedParameters(std::string_view(input.buffer).substr(used), idle, session_.project);
    // The unfinished message stays in the buffer from `used` on, for the next feed.
    if (parse.status == OptimizedStatus::kIncomplete) break;
    if (parse.status == OptimizedStatus::kMalformed) {
      Log(fmt::format("optimized parameters refused: {}", parse.problem));
      // Nothing after a broken field can be trusted to start a message.
      input.buffer.clear();
      // When the sender has not paused, the rest of the broken message is still on its way, so
      // later bytes are dropped until an idle feed.
      input.discarding = !idle;
      SetPanel(4, std::string(kNoMessages));
      return;
    }
    // The length is consumed before TakeOptimized runs, so a delivery that it refuses is still
    // taken out of the input.
    used += parse.length;
    TakeOptimized(parse);
  }
  input.buffer.erase(0, used);
  if (input.buffer.size() > kMaxInput) {
    Log(fmt::format("optimized parameters of {} characters dropped: longer than any message",
                    input.buffer.size()));
    input.buffer.clear();
    // An overlong input also starts discarding, because its remainder may still be arriving.
    input.discarding = true;
  }
}

void LinkService::RequesterClosed(LinkInput& input) {
  // Fed as idle, so a worker count at the very end counts as complete.
  FeedRequests(input, true);
  // The explicit length 6 puts the NUL into the set. Leftovers made only of line ends, blanks,
  // NULs and ";" are dropped without a log line.
  if (input.buffer.find_first_not_of(std::string_view("\r\n \t\0;", 6)) != std::string::npos)
    Log(fmt::format("unfinished request dropped at close: {} characters", input.buffer.size()));
  input.buffer.clear();
}

void LinkService::SenderClosed(LinkInput& input) {
  // A connection that closes while discarding is not parsed; its bytes are simply cleared.
  if (!input.discarding) FeedOptimized(input, true);
  if (input.buffer.find_first_not_of(std::string_view("\r\n \t\0", 5)) != std::string::npos) {
    Log(fmt::format("unfinished optimized parameters dropped at close: {} characters", input.buffer.size()));
    SetPanel(4, std::string(kNoMessages));
  }
  input.buffer.clear();
  // Clears the discarding mode so the input starts fresh if it is used again.
  input.discarding = false;
}

}  // namespace korvel
