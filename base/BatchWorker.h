// A thread that does one job at a time for the thread that owns it, so that
// work on a full batch overlaps with filling the next one.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvik {

/// Runs the same job, given at the start, each time it is asked to. What the
/// owner prepares before start() is seen by the job; what the job did is seen
/// by the owner once wait() has returned. Between a wait() and the next
/// start() the job runs nowhere.
class BatchWorker {
 public:
  /// Starts the thread; throws std::system_error when it cannot.
  explicit BatchWorker(std::function<void()> job);
  /// Finishes the job in progress and ends the thread.
  ~BatchWorker();
  BatchWorker(const BatchWorker&) = delete;
  BatchWorker& operator=(const BatchWorker&) = delete;

  /// Runs the job once in the background. Only while idle (after wait()).
  void start();
  /// Waits until the job in progress, if any, has ended.
  void wait();

 private:
  void run();

  std::function<void()> job_;
  std::mutex mutex_;
  std::condition_variable work_;  // a job asked for, or the end
  std::condition_variable done_;  // the job ended
  bool busy_ = false;             // under mutex_
  bool stop_ = false;             // under mutex_
  std::thread thread_;            // last: starts once the rest is there
};

}  // namespace tarvik
