// The framing of the link's request stream: taking requests from any bytes,
// split anywhere, always moves on and ends.
#include "fuzz_input.h"
#include "link/link_requests.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  // Each input is read twice, first as a stream that may still go on and then as its end, so both
  // kinds of framing are exercised.
  for (bool at_end : {false, true}) {
    std::string_view rest = text;
    while (!rest.empty()) {
      const RequestStep step = TakeRequest(rest, at_end);
      fuzz::Require(step.length <= rest.size(), "a request longer than the buffer");
      // A zero-length incomplete step is the only way to stop before the buffer is used up. Every
      // other step must take at least one byte, which guarantees the loop ends.
      if (step.status == RequestStatus::kIncomplete && step.length == 0) break;
      fuzz::Require(step.length > 0, "a step that takes nothing");
      if (step.status == RequestStatus::kJunk) fuzz::Require(!step.problem.empty(), "junk without a reason");
      if (step.status == RequestStatus::kRequest && step.request.kind == RequestKind::kSpectra)
        fuzz::Require(step.request.echoed.size() == 2, "a spectra request without its two characters");
      rest.remove_prefix(step.length);
    }
  }
  return 0;
}
