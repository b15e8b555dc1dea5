#include "platform/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

namespace kit {
namespace {

struct Workers {
  std::mutex mutex;
  std::condition_variable wake;  // a job came, or stop
  std::condition_variable idle;  // the queue ran dry with nothing running
  std::deque<std::function<void()>> queue;
  std::vector<std::thread> threads;
  int running = 0;
  bool stopping = false;

  void Loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !queue.empty(); });
      if (stopping) return;
      std::function<void()> job = std::move(queue.front());
      queue.pop_front();
      ++running;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      --running;
      if (queue.empty() && running == 0) idle.notify_all();
    }
  }
};

Workers* g_workers = nullptr;

// Runs before the destructors of everything the jobs use (they were all
// made before the first job), so no job outlives what it reads.
void StopWorkers() {
  Workers* w = g_workers;
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->stopping = true;
    w->queue.clear();
  }
  w->wake.notify_all();
  for (std::thread& t : w->threads) t.join();
  g_workers = nullptr;
  delete w;
}

Workers& TheWorkers() {
  static std::once_flag started;
  std::call_once(started, [] {
    g_workers = new Workers;
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const unsigned count = std::min(4u, cores - 1);
    for (unsigned i = 0; i < count; ++i) g_workers->threads.emplace_back([] { g_workers->Loop(); });
    std::atexit(StopWorkers);
  });
  return *g_workers;
}

}  // namespace

void RunOnWorker(std::function<void()> job) {
  Workers& w = TheWorkers();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.queue.push_back(std::move(job));
  }
  w.wake.notify_one();
}

void WaitForWorkers() {
  if (!g_workers) return;
  Workers& w = *g_workers;
  std::unique_lock<std::mutex> lock(w.mutex);
  w.idle.wait(lock, [&w] { return w.stopping || (w.queue.empty() && w.running == 0); });
}

}  // namespace kit
