// The timeline's record of a run: a ring of program counters and the port
// changes, each bounded.
#include "simulator/Timeline.h"

#include <algorithm>
#include <cstdio>

#include "simulator/Debugger.h"

namespace tarvik {
namespace {

// A ring entry: the program counter (12 bits reach every program memory),
// with the top bit for a step that ran no instruction; all ones for a step
// that was not recorded.
constexpr uint16_t kUnknown = 0xFFFF;
constexpr uint16_t kNoInstruction = 0x8000;

bool isPortKind(TMapKind kind) {
  return kind == mkNone || kind == mkInput || kind == mkOutput || kind == mkInOut || kind == mkInAndOut;
}

}  // namespace

int TTimelineSignal::ValueAt(uint64_t step) const {
  auto after = std::upper_bound(Changes.begin(), Changes.end(), step,
                                [](uint64_t s, const TChange& c) { return s < c.Step; });
  return after == Changes.begin() ? Before : std::prev(after)->Value;
}

TTimelineRecord::TTimelineRecord(size_t steps, size_t changes)
    : pcs_(std::max<size_t>(steps, 1), kUnknown),
      maxChanges_(std::max<size_t>(changes, 4)),
      written_(kMapSize, -1),
      read_(kMapSize, -1) {}

int TTimelineRecord::addSignal(const std::string& name, const std::string& label, int index, bool written) {
  TTimelineSignal s;
  s.Name = name;
  s.Label = label;
  s.Index = index;
  s.Written = written;
  signals_.push_back(std::move(s));
  return static_cast<int>(signals_.size() - 1);
}

void TTimelineRecord::Reset(const TPicoBlazeDebugger& d) {
  signals_.clear();
  std::fill(written_.begin(), written_.end(), -1);
  std::fill(read_.begin(), read_.end(), -1);
  std::fill(pcs_.begin(), pcs_.end(), kUnknown);
  first_ = end_ = 0;
  started_ = false;
  changes_ = 0;
  droppedBefore_ = 0;
  char name[16];
  // Outputs first, then inputs, each by port: how a board's pins read.
  for (bool outputs : {true, false}) {
    for (int p = 0; p < kPortCount; ++p) {
      TMemMapItem item;
      d.GetMapItem(p, item);
      const bool in = item.Kind == mkInput || item.Kind == mkInAndOut;
      const bool out = item.Kind == mkOutput || item.Kind == mkInAndOut;
      if (item.Kind == mkInOut && outputs) {
        std::snprintf(name, sizeof name, "io_%02X", static_cast<unsigned>(p));
        written_[static_cast<size_t>(p)] = read_[static_cast<size_t>(p)] =
            addSignal(name, item.OutName.empty() ? item.InName : item.OutName, p, true);
      } else if (outputs && out) {
        std::snprintf(name, sizeof name, "out_%02X", static_cast<unsigned>(p));
        written_[static_cast<size_t>(p)] = addSignal(name, item.OutName, p, true);
      } else if (!outputs && in) {
        std::snprintf(name, sizeof name, "in_%02X", static_cast<unsigned>(p));
        read_[static_cast<size_t>(p)] = addSignal(name, item.InName, p, false);
      }
    }
    if (!outputs) continue;
    for (int k = 0; k < kConstantPortCount; ++k) {
      TMemMapItem item;
      const int index = constantPortIndex(k);
      d.GetMapItem(index, item);
      if (item.Kind == mkOutput)
        written_[static_cast<size_t>(index)] = addSignal("out_k" + std::to_string(k), item.OutName, index, true);
    }
  }
}

void TTimelineRecord::truncate(uint64_t step) {
  // Counts that went back (a step back, or counters set from outside): what
  // was recorded from there on is no longer the run's.
  for (TTimelineSignal& s : signals_)
    while (!s.Changes.empty() && s.Changes.back().Step >= step) {
      s.Changes.pop_back();
      --changes_;
    }
  end_ = step;
  if (first_ > step) first_ = step;
}

void TTimelineRecord::BackTo(const TPicoBlazeDebugger& d) {
  const auto step = static_cast<uint64_t>(d.InstructionCount + d.InterruptSteps);
  if (!started_ || step >= end_) return;
  truncate(step);
  // The step before was marked when this one was first recorded.
  lastInstructions_ = -1;
}

void TTimelineRecord::BeforeStep(const TPicoBlazeDebugger& d) {
  const auto step = static_cast<uint64_t>(d.InstructionCount + d.InterruptSteps);
  const size_t n = pcs_.size();
  if (!started_) {
    started_ = true;
    first_ = end_ = step;
  } else if (step < end_) {
    truncate(step);
  } else if (step == end_ && step > first_ && d.InstructionCount == lastInstructions_) {
    // The step before ran no instruction.
    uint16_t& last = pcs_[static_cast<size_t>((step - 1) % n)];
    if (last != kUnknown) last |= kNoInstruction;
  }
  // Steps the record did not see (it was off meanwhile) are unknown.
  for (uint64_t s = end_; s < step && s < end_ + n; ++s) pcs_[static_cast<size_t>(s % n)] = kUnknown;
  pcs_[static_cast<size_t>(step % n)] = static_cast<uint16_t>(d.PC & 0x0FFF);
  end_ = step + 1;
  lastInstructions_ = d.InstructionCount;
}

void TTimelineRecord::Access(int address, int value, TMapKind kind, bool write) {
  if (!started_ || !isPortKind(kind)) return;
  const int index = write && isConstantPort(address) ? address : address & 0xFF;
  std::vector<int>& side = write ? written_ : read_;
  int& at = side[static_cast<size_t>(index)];
  if (at < 0) {
    // An open port: its signal comes with its first access.
    char name[16];
    if (isConstantPort(index))
      std::snprintf(name, sizeof name, "out_k%d", index - kPortCount);
    else
      std::snprintf(name, sizeof name, write ? "out_%02X" : "in_%02X", static_cast<unsigned>(index));
    at = addSignal(name, std::string(), index, write);
  }
  TTimelineSignal& s = signals_[static_cast<size_t>(at)];
  value &= 0xFF;
  const uint64_t step = end_ - 1;
  if (!s.Changes.empty() ? s.Changes.back().Value == value : s.Before == value) return;
  s.Changes.push_back({step, value});
  if (++changes_ > maxChanges_) dropOldChanges();
}

void TTimelineRecord::dropOldChanges() {
  // Down to three quarters of the bound, the oldest first of all signals,
  // so that the record keeps one span of time whole.
  while (changes_ > maxChanges_ / 4 * 3) {
    TTimelineSignal* oldest = nullptr;
    for (TTimelineSignal& s : signals_)
      if (!s.Changes.empty() && (!oldest || s.Changes.front().Step < oldest->Changes.front().Step)) oldest = &s;
    if (!oldest) break;
    droppedBefore_ = std::max(droppedBefore_, oldest->Changes.front().Step + 1);
    oldest->Before = oldest->Changes.front().Value;
    oldest->Changes.pop_front();
    --changes_;
  }
}

uint64_t TTimelineRecord::FirstKeptStep() const {
  const uint64_t n = pcs_.size();
  return std::max(first_, end_ > n ? end_ - n : 0);
}

bool TTimelineRecord::InstructionAt(uint64_t step, int& pc, bool& interrupt) const {
  if (step < FirstKeptStep() || step >= end_) return false;
  const uint16_t entry = pcs_[static_cast<size_t>(step % pcs_.size())];
  if (entry == kUnknown) return false;
  pc = entry & 0x0FFF;
  interrupt = entry & kNoInstruction;
  return true;
}

}  // namespace tarvik
