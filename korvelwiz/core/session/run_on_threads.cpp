/*
 * Runs one worker on a given number of threads and waits for them all. The first exception is kept
 * under a mutex, and the shared stop flag is set so the other workers can end early.
 */
#include "session/run_on_threads.h"

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvel {

void RunOnThreads(int threads, const std::function<void()>& worker, std::atomic<bool>& stop) {
  std::mutex lock;
  std::exception_ptr error;
  auto guarded = [&] {
    try {
      worker();
    } catch (...) {
      const std::lock_guard<std::mutex> hold(lock);
      // Only the first exception is kept; later ones are dropped.
      if (!error) error = std::current_exception();
      stop = true;
    }
  };
  if (threads <= 1) {
    guarded();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) pool.emplace_back(guarded);
    for (std::thread& t : pool) t.join();
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace korvel
