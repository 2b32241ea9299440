// The run's history: checkpoints between batches, thinned out with age,
// bounded in memory; replays from the nearest one to reach an earlier step.
#include "simulator/History.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "simulator/BRAM.h"

namespace tarvik {

namespace {

// What the processor holds of a run, in the order of a checkpoint; the
// program and the map's layout stay as the assembler left them. One list
// for saving and restoring, so the two cannot drift apart.
template <class Field, class BlockRam>
void processorState(TPicoBlazeDebugger& d, Field field, BlockRam blockRam) {
  field(d.PC);
  field(d.InstructionCount);
  field(d.InterruptSteps);
  field(d.Registers);
  field(d.Stack);
  field(d.SP);
  field(d.Flags);
  field(d.Bank);
  field(d.SavedBank);
  field(d.Status);
  field(d.InterruptSlots);
  field(d.ChipDepth);
  // RAM cells live in the map; a block RAM keeps its pointer.
  for (TMemMapItem& item : d.Map) {
    field(item.Value);
    field(item.Written);
    if (item.Kind == mkBRAM && item.BRAM) blockRam(*item.BRAM);
  }
}

void saveProcessor(TPicoBlazeDebugger& d, TStateWriter& out) {
  processorState(
      d, [&](const auto& value) { out.put(value); }, [&](TBRAM& ram) { out.put(ram.GetPointer()); });
}

void restoreProcessor(TPicoBlazeDebugger& d, TStateReader& in) {
  processorState(
      d, [&](auto& value) { in.get(value); }, [&](TBRAM& ram) { ram.SetPointer(in.get<uint16_t>()); });
}

}  // namespace

TRunHistory::TRunHistory(TPicoBlazeDebugger& simulator) : simulator_(simulator) {
  simulator_.Recorder = this;
  attached_ = true;
  Restart();
}

TRunHistory::~TRunHistory() { detach(); }

void TRunHistory::detach() {
  if (attached_ && simulator_.Recorder == this) simulator_.Recorder = nullptr;
  attached_ = false;
}

void TRunHistory::AddPart(TStatePart* part) {
  if (part && std::find(parts_.begin(), parts_.end(), part) == parts_.end()) parts_.push_back(part);
  Restart();
}

void TRunHistory::RemovePart(TStatePart* part) {
  parts_.erase(std::remove(parts_.begin(), parts_.end(), part), parts_.end());
  Restart();
}

void TRunHistory::SetMemoryLimit(size_t bytes) {
  limit_ = std::max<size_t>(bytes, 1);
  keepWithinLimit();
}

void TRunHistory::SetInterval(int64_t steps) { interval_ = std::max<int64_t>(steps, 1); }

int64_t TRunHistory::Position() const { return simulator_.InstructionCount + simulator_.InterruptSteps; }

int64_t TRunHistory::Oldest() const { return points_.empty() ? Position() : points_.front().position; }

void TRunHistory::Restart() {
  points_.clear();
  used_ = 0;
  droppedSteps_ = 0;
  sinceThin_ = 0;
  resets_ = simulator_.resetCount();
  newest_ = Position();
  addPoint(false);
  seen_ = points_.back().state;
  seenAt_ = newest_;
}

void TRunHistory::save(std::vector<uint8_t>& out) {
  out.clear();
  TStateWriter writer(out);
  saveProcessor(simulator_, writer);
  for (TStatePart* part : parts_) part->SaveState(writer);
}

void TRunHistory::restore(const std::vector<uint8_t>& state) {
  TStateReader reader(state.data(), state.size());
  restoreProcessor(simulator_, reader);
  for (TStatePart* part : parts_) part->RestoreState(reader);
}

const TRunHistory::Point* TRunHistory::before(int64_t position) const {
  auto it = std::upper_bound(points_.begin(), points_.end(), position,
                             [](int64_t p, const Point& point) { return p < point.position; });
  return it == points_.begin() ? nullptr : &*std::prev(it);
}

int64_t TRunHistory::nextPinned(int64_t position) const {
  auto it = std::upper_bound(points_.begin(), points_.end(), position,
                             [](int64_t p, const Point& point) { return p < point.position; });
  for (; it != points_.end(); ++it)
    if (it->pinned) return it->position;
  return -1;
}

void TRunHistory::addPoint(bool pinned) {
  Point point;
  point.position = Position();
  point.pinned = pinned;
  // Through the scratch buffer, which keeps its room: one allocation of
  // the exact size.
  save(scratch_);
  point.state.assign(scratch_.begin(), scratch_.end());
  // One checkpoint per step: the newer state takes the place.
  if (!points_.empty() && points_.back().position >= point.position) dropAfter(point.position - 1);
  used_ += point.state.capacity() + sizeof(Point);
  points_.push_back(std::move(point));
  if (++sinceThin_ >= 16) thin();
  keepWithinLimit();
}

void TRunHistory::dropAfter(int64_t position) {
  while (!points_.empty() && points_.back().position > position) {
    used_ -= points_.back().state.capacity() + sizeof(Point);
    points_.pop_back();
  }
}

void TRunHistory::thin() {
  sinceThin_ = 0;
  if (points_.size() < 3) return;
  // Newest to oldest: a checkpoint stays when it lies far enough from the
  // next newer one kept for its age. The oldest and the pinned ones stay.
  const int64_t dense = interval_ * kDense;
  std::deque<Point> kept;
  kept.push_front(std::move(points_.back()));
  for (size_t i = points_.size() - 1; i-- > 0;) {
    Point& point = points_[i];
    const int64_t age = newest_ - point.position;
    int64_t spacing = interval_;
    for (int64_t reach = dense; age >= reach && spacing < (int64_t{1} << 56); reach *= 2) spacing *= 2;
    if (i == 0 || point.pinned || kept.front().position - point.position >= spacing) {
      kept.push_front(std::move(point));
    } else {
      used_ -= point.state.capacity() + sizeof(Point);
    }
  }
  points_ = std::move(kept);
}

void TRunHistory::keepWithinLimit() {
  while (used_ > limit_ && points_.size() > 1) {
    used_ -= points_.front().state.capacity() + sizeof(Point);
    points_.pop_front();
    droppedSteps_ = points_.front().position;
  }
}

void TRunHistory::noteNewest() {
  const int64_t position = Position();
  if (position <= newest_) return;
  newest_ = position;
  if (position - points_.back().position >= interval_) addPoint(false);
}

// --- what the run control reports ---------------------------------------------

int64_t TRunHistory::Budget(int64_t steps) {
  batchFrom_ = Position();
  // A batch ends where the user changed something, to take the change in.
  const int64_t pinned = nextPinned(batchFrom_);
  if (pinned >= 0 && pinned - batchFrom_ < steps) return std::max<int64_t>(pinned - batchFrom_, 1);
  return steps;
}

void TRunHistory::BeforeRun() {
  batchFrom_ = Position();
  CheckChanges();
}

void TRunHistory::AfterSteps() {
  const int64_t position = Position();
  if (position > batchFrom_) {
    if (position <= newest_) {
      // Through the history again: at a change of the user's, the state
      // becomes the one the change made.
      if (const Point* point = before(position); point && point->pinned && point->position == position) {
        const TStepStatus status = simulator_.Status;
        restore(point->state);
        simulator_.Status = status;
      }
    }
    noteNewest();
  }
  batchFrom_ = position;
}

void TRunHistory::BeforeIdle() {
  save(seen_);
  seenAt_ = Position();
}

void TRunHistory::AfterIdle() { CheckChanges(); }

void TRunHistory::AfterRun() {
  save(seen_);
  seenAt_ = Position();
}

void TRunHistory::CheckChanges() {
  if (simulator_.resetCount() != resets_) {
    Restart();
    return;
  }
  const int64_t position = Position();
  save(scratch_);
  if (position == seenAt_ && scratch_ == seen_) return;
  // Changed from outside: the future the history knew is gone, and the
  // present is kept as a change of its own.
  dropAfter(position - 1);
  newest_ = position;
  for (TStatePart* part : parts_) part->FutureDropped();
  addPoint(true);
  if (points_.empty()) Restart();
  seen_ = scratch_;
  seenAt_ = position;
}

// --- going back -----------------------------------------------------------------

void TRunHistory::runTo(int64_t position, const std::function<void(int64_t)>* onStop) {
  // The counts of a run are those up to the newest step: a replay adds none.
  const std::shared_ptr<TCoverage> coverage = std::exchange(simulator_.Coverage, nullptr);
  for (TStatePart* part : parts_) part->Replaying(true);
  while (Position() < position) {
    const int64_t from = Position();
    const int64_t pinned = nextPinned(from);
    const int64_t target = pinned >= 0 && pinned <= position ? pinned : position;
    simulator_.RunQuietly(target - from, onStop != nullptr);
    const int64_t now = Position();
    if (now == from && simulator_.State == dsHalted) break;
    if (now == pinned) {
      const Point* point = before(now);
      restore(point->state);
    }
    if (simulator_.State == dsHalted) break;
    if (onStop && now > from && simulator_.BreakpointAt(simulator_.PC)) (*onStop)(now);
  }
  for (TStatePart* part : parts_) part->Replaying(false);
  simulator_.Coverage = coverage;
}

int64_t TRunHistory::GoTo(int64_t position) {
  CheckChanges();
  position = std::clamp(position, Oldest(), newest_);
  if (position < Position() || simulator_.State == dsHalted) {
    const Point* point = before(position);
    if (!point) return Position();
    restore(point->state);
    simulator_.State = simulator_.RequestedState = dsPaused;
  }
  runTo(position, nullptr);
  save(seen_);
  seenAt_ = Position();
  return Position();
}

bool TRunHistory::StepBack() {
  CheckChanges();
  if (!CanStepBack()) return false;
  GoTo(Position() - 1);
  return true;
}

bool TRunHistory::RunBack(int64_t searchLimit) {
  CheckChanges();
  cutShort_ = false;
  const int64_t present = Position();
  if (!simulator_.HasBreakpoints() || present <= Oldest()) {
    GoTo(Oldest());
    return false;
  }
  // Segment by segment back from the present, each from its checkpoint:
  // the last step in it at which the program stood at a breakpoint.
  int64_t end = present;  // the steps before this one are searched
  while (end > Oldest()) {
    const Point* point = before(end - 1);
    if (!point) break;
    const int64_t start = point->position;
    restore(point->state);
    simulator_.State = simulator_.RequestedState = dsPaused;
    int64_t hit = simulator_.BreakpointAt(simulator_.PC) ? start : -1;
    const std::function<void(int64_t)> onStop = [&hit](int64_t at) { hit = at; };
    runTo(end - 1, &onStop);
    if (hit >= 0) {
      GoTo(hit);
      return true;
    }
    end = start;
    if (present - start >= searchLimit && start > Oldest()) {
      cutShort_ = true;
      GoTo(start);
      return false;
    }
  }
  GoTo(Oldest());
  return false;
}

}  // namespace tarvik
