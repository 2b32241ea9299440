// A record of a run over simulated time: the program counter of every step
// and the values of the ports as the program wrote and read them, both kept
// within a bound that drops the oldest part of the record.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "processor/MemMap.h"

namespace tarvik {

class TPicoBlazeDebugger;

/// One port as seen by the run: the values written to an output (or a
/// combined port), or the values read from an input.
struct TTimelineSignal {
  std::string Name;   // "out_01", "in_02", "io_05", "out_k3"
  std::string Label;  // the name the source gives the port, if any
  int Index = 0;     // map index (constant ports after the 256 ports)
  bool Written = false;
  struct TChange {
    uint64_t Step;
    int Value;
  };
  /// The changes in step order: the first access, then every access that
  /// found another value.
  std::deque<TChange> Changes;
  /// The value before the first change kept, -1 when unknown (nothing was
  /// recorded before, or what was has been dropped without a value).
  int Before = -1;
  /// The value at `step`: that of the last change at or before it.
  int ValueAt(uint64_t step) const;
};

/// Steps are counted as the stopwatch does, from the last processor reset:
/// InstructionCount + InterruptSteps before the step, two clocks each.
class TTimelineRecord {
 public:
  static constexpr size_t kDefaultSteps = size_t{1} << 21;     // program counters kept (4 MB)
  static constexpr size_t kDefaultChanges = size_t{1} << 20;   // port changes kept (16 MB)

  explicit TTimelineRecord(size_t steps = kDefaultSteps, size_t changes = kDefaultChanges);

  /// Forgets everything; the signals are made again from `d`'s map: every
  /// port it declares, an input as in_PP and an output as out_PP, both for a
  /// port of either direction, io_PP for a combined port, out_kN for a
  /// constant port.
  void Reset(const TPicoBlazeDebugger& d);
  /// Before a step, with the processor as the step finds it.
  void BeforeStep(const TPicoBlazeDebugger& d);
  /// A port access of the step under way (scratch-pad and memory accesses
  /// are no ports and are left out). A port the map does not declare (an
  /// open port) gets its signal with its first access.
  void Access(int address, int value, TMapKind kind, bool write);
  /// The run went back to `d`'s step (a step back): what was recorded from
  /// there on is no longer the run's and goes.
  void BackTo(const TPicoBlazeDebugger& d);

  const std::vector<TTimelineSignal>& Signals() const { return signals_; }
  /// The steps recorded so far end before this one.
  uint64_t EndStep() const { return end_; }
  /// The first step whose program counter is still kept; EndStep() when
  /// none is.
  uint64_t FirstKeptStep() const;
  /// The first step recorded since the reset (a record started within a
  /// run begins there).
  uint64_t FirstStep() const { return first_; }
  /// Port changes before this step were dropped to stay within the bound
  /// (0 when none was).
  uint64_t DroppedBefore() const { return droppedBefore_; }
  size_t StepCapacity() const { return pcs_.size(); }
  size_t ChangeCapacity() const { return maxChanges_; }
  size_t ChangeCount() const { return changes_; }

  /// The program counter the step found, and whether the step ran no
  /// instruction (the interrupt's latch step or its slot); false when the
  /// step is not kept.
  bool InstructionAt(uint64_t step, int& pc, bool& interrupt) const;

 private:
  int addSignal(const std::string& name, const std::string& label, int index, bool written);
  void truncate(uint64_t step);
  void dropOldChanges();

  std::vector<uint16_t> pcs_;  // a ring, by step
  size_t maxChanges_;
  std::vector<TTimelineSignal> signals_;
  // Index in signals_ per map index and side, -1 for none.
  std::vector<int> written_, read_;
  uint64_t first_ = 0, end_ = 0;
  bool started_ = false;
  int64_t lastInstructions_ = 0;
  size_t changes_ = 0;
  uint64_t droppedBefore_ = 0;
};

}  // namespace tarvik
