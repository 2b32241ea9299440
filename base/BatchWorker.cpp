// One background job at a time, handed over under a mutex.
#include "base/BatchWorker.h"

#include <utility>

namespace tarvik {

BatchWorker::BatchWorker(std::function<void()> job) : job_(std::move(job)), thread_([this] { run(); }) {}

BatchWorker::~BatchWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void BatchWorker::start() {
  {
    std::lock_guard lock(mutex_);
    busy_ = true;
  }
  work_.notify_one();
}

void BatchWorker::wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_; });
}

void BatchWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return busy_ || stop_; });
    // A job asked for runs before the end: its owner counts it as done.
    if (!busy_) return;
    lock.unlock();
    job_();
    lock.lock();
    busy_ = false;
    done_.notify_one();
  }
}

}  // namespace tarvik
