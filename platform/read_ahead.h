// Reading ahead: start-up hands the files it is about to load to a few worker
// threads, which read and decode them while the caution picture fades in.
// Loading the same path later takes the finished result (waiting for it if
// need be), so what is loaded, in which order, and how a bad file fails stay
// as they were.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kit {

// Runs `job` on a worker thread, jobs in the order given. Jobs still waiting
// when the program ends are dropped; running ones are waited for.
void RunOnWorker(std::function<void()> job);
// Waits until every job given so far has run.
void WaitForWorkers();

// Results of work started ahead, by file path.
template <typename T>
class ReadAhead {
 public:
  void Start(const std::string& path, std::function<T()> work) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!jobs_.emplace(path, task->get_future()).second) return;
      order_.push_back(path);
    }
    RunOnWorker([task] { (*task)(); });
  }
  // The result for `path` when it was started ahead; nothing otherwise.
  std::optional<T> Take(const std::string& path) {
    std::future<T> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = jobs_.find(path);
      if (it == jobs_.end()) return std::nullopt;
      job = std::move(it->second);
      jobs_.erase(it);
    }
    return job.get();
  }
  // The oldest job started, when it has finished: its path and result.
  // Taken in the order started, so what is done with them happens in the
  // same order every run.
  std::optional<std::pair<std::string, T>> TakeOldestIfDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!order_.empty() && !jobs_.contains(order_.front())) order_.pop_front();  // taken by path
    if (order_.empty()) return std::nullopt;
    const auto it = jobs_.find(order_.front());
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      return std::nullopt;
    std::pair<std::string, T> done{it->first, it->second.get()};
    jobs_.erase(it);
    order_.pop_front();
    return done;
  }
  // Drops what was never taken (the library is shutting down).
  void Clear() {
    WaitForWorkers();
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
    order_.clear();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::future<T>> jobs_;
  std::deque<std::string> order_;  // paths in the order started
};

}  // namespace kit
