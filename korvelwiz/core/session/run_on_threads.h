#pragma once
// Work shared out over a few threads, as the parallel fits and the global
// optimizer's runs do it.
#include <atomic>
#include <functional>

namespace korvel {

// Runs `worker` on `threads` threads (on the calling thread when there is
// one) and waits for all of them. An exception of any worker sets `stop`,
// so that the others end at their next unit of work, and the first one is
// rethrown once every thread has ended.
void RunOnThreads(int threads, const std::function<void()>& worker, std::atomic<bool>& stop);

}  // namespace korvel
