// The run's history, for stepping back: checkpoints of the whole state of
// the processor and of the hardware around it, taken between batches of the
// run loop, denser near the present. An earlier step is reached by restoring
// the nearest checkpoint before it and running forward to it. What the user
// changes (a register, a port value, an interrupt request, whether the
// program runs or is paused) is found by comparing the state with the one
// the history last saw, and kept as a checkpoint of its own at the step
// where it happened: running forward again through it takes the change in
// again, so the steps after it come out as they did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "simulator/Debugger.h"

namespace tarvik {

/// Bytes of a checkpoint, written in order.
class TStateWriter {
 public:
  explicit TStateWriter(std::vector<uint8_t>& out) : out_(out) {}
  void bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), p, p + n);
  }
  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes(&value, sizeof value);
  }

 private:
  std::vector<uint8_t>& out_;
};

/// The same bytes read back in the order they were written; a read past the
/// end gives zeros (and ok() turns false), so a part that changed its shape
/// cannot read outside the checkpoint.
class TStateReader {
 public:
  TStateReader(const uint8_t* data, size_t n) : next_(data), end_(data + n) {}
  void bytes(void* data, size_t n) {
    if (static_cast<size_t>(end_ - next_) < n) {
      std::memset(data, 0, n);
      next_ = end_;
      ok_ = false;
      return;
    }
    std::memcpy(data, next_, n);
    next_ += n;
  }
  template <class T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    bytes(&value, sizeof value);
    return value;
  }
  template <class T>
  void get(T& value) {
    value = get<T>();
  }
  bool ok() const { return ok_; }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  bool ok_ = true;
};

/// A piece of the simulated hardware whose state goes into the checkpoints.
class TStatePart {
 public:
  virtual ~TStatePart() = default;
  virtual void SaveState(TStateWriter& out) = 0;
  /// Puts back what SaveState wrote. The part may be asked to go back to any
  /// earlier checkpoint, or forward to a later one of the same history.
  virtual void RestoreState(TStateReader& in) = 0;
  /// The steps after the present were dropped (the user changed something).
  virtual void FutureDropped() {}
  /// Steps the user has seen are run again, quietly: around each replay.
  virtual void Replaying(bool /*on*/) {}
};

class TRunHistory final : public TRunRecorder {
 public:
  /// Default of the memory the checkpoints may take.
  static constexpr size_t kDefaultLimit = size_t{256} << 20;
  /// Steps between two checkpoints near the present: the longest replay of
  /// a step back from there. A checkpoint is taken between the run loop's
  /// batches once this many steps have run since the last one.
  static constexpr int64_t kDefaultInterval = int64_t{1} << 20;
  /// Checkpoints kept at each spacing: the last kDense at the interval,
  /// then kDense at twice the interval, and so on.
  static constexpr int kDense = 64;

  /// Records `simulator` from its present state on (Restart). The
  /// simulator must outlive the history; detach() ends the recording.
  explicit TRunHistory(TPicoBlazeDebugger& simulator);
  ~TRunHistory() override;
  TRunHistory(const TRunHistory&) = delete;
  TRunHistory& operator=(const TRunHistory&) = delete;

  /// Hardware whose state is kept with the processor's. The parts must
  /// outlive the history or be removed first. Restarts the history.
  void AddPart(TStatePart* part);
  void RemovePart(TStatePart* part);

  void SetMemoryLimit(size_t bytes);
  size_t MemoryLimit() const { return limit_; }
  void SetInterval(int64_t steps);
  int64_t Interval() const { return interval_; }

  /// Forgets everything and starts over from the present state (after a
  /// reset of the program).
  void Restart();
  /// Stops recording: the simulator no longer reports to the history.
  void detach();

  /// Steps of the simulator since its reset: the position in the history.
  int64_t Position() const;
  /// The first step that can still be reached, and the furthest one run.
  int64_t Oldest() const;
  int64_t Newest() const { return newest_; }
  bool CanStepBack() const { return Position() > Oldest(); }
  /// Bytes the checkpoints take now.
  size_t MemoryUsed() const { return used_; }
  size_t Checkpoints() const { return points_.size(); }
  /// Older history was dropped to keep within the limit since the last
  /// Restart (and how many steps of it).
  bool Dropped() const { return droppedSteps_ > 0; }
  int64_t DroppedSteps() const { return droppedSteps_; }

  /// Takes the simulator to step `position` of the history (clamped to
  /// Oldest..Newest), as it was when the program got there: restores the
  /// nearest checkpoint before it and runs forward without events or
  /// breakpoints. The simulator is paused there (or halted, where it
  /// halted). Returns the position reached.
  int64_t GoTo(int64_t position);
  /// One step back; false at the oldest step.
  bool StepBack();
  /// Back to the last step before the present at which the program stood
  /// at a breakpoint, or to the oldest step when it stood at none. Returns
  /// true when a breakpoint was found. The search replays the history
  /// back from the present; with `searchLimit`, it ends after about that
  /// many steps without a breakpoint, at the earliest step searched
  /// (SearchCutShort() then says so).
  bool RunBack(int64_t searchLimit = INT64_MAX);
  bool SearchCutShort() const { return cutShort_; }

  /// Looks whether the state differs from the one the history last saw
  /// (the user changed it): then the steps after the present are dropped
  /// and the present is kept as it is now. The simulator calls this before
  /// every run and after every idle pass; call it after any other change
  /// made from outside.
  void CheckChanges();

  // TRunRecorder: the simulator's run control reports here.
  int64_t Budget(int64_t steps) override;
  void BeforeRun() override;
  void AfterSteps() override;
  void BeforeIdle() override;
  void AfterIdle() override;
  void AfterRun() override;

 private:
  struct Point {
    int64_t position = 0;
    bool pinned = false;  // holds a change by the user: never thinned out
    std::vector<uint8_t> state;
  };

  void save(std::vector<uint8_t>& out);
  void restore(const std::vector<uint8_t>& state);
  // The checkpoint at or before `position`; nullptr when there is none.
  const Point* before(int64_t position) const;
  // The first pinned checkpoint after `position`, or -1.
  int64_t nextPinned(int64_t position) const;
  void addPoint(bool pinned);
  void dropAfter(int64_t position);
  void thin();
  void keepWithinLimit();
  // Runs forward to `position` taking in the pinned checkpoints on the way;
  // with `onStop`, stopping at the breakpoints on the way, each reported
  // with its step.
  void runTo(int64_t position, const std::function<void(int64_t)>* onStop);
  void noteNewest();

  TPicoBlazeDebugger& simulator_;
  std::vector<TStatePart*> parts_;
  std::deque<Point> points_;
  size_t used_ = 0;
  size_t limit_ = kDefaultLimit;
  int64_t interval_ = kDefaultInterval;
  int64_t newest_ = 0;
  int64_t droppedSteps_ = 0;
  int64_t sinceThin_ = 0;
  // What the history last saw, and at which step, for CheckChanges.
  std::vector<uint8_t> seen_;
  int64_t seenAt_ = -1;
  std::vector<uint8_t> scratch_;
  uint32_t resets_ = 0;       // the simulator's resetCount() the history starts from
  int64_t batchFrom_ = 0;     // the step a batch started at
  bool attached_ = false;
  bool cutShort_ = false;
};

}  // namespace tarvik
