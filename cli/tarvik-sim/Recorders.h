// What tarvik-sim records of a run besides its output: the coverage
// tracefile, the routine profile, the waveform dump and the times between
// two labels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "processor/MemMap.h"
#include "simulator/Coverage.h"
#include "simulator/Profile.h"
#include "simulator/Debugger.h"

namespace tarvik::sim {

/// Told of every step of a run, in order. Step k (0-based, every call of
/// Step, interrupt slots included) takes the clocks 2k and 2k + 1.
class StepRecorder {
 public:
  virtual ~StepRecorder() = default;
  /// Before step k, with the processor as the step finds it.
  virtual void beforeStep(const TPicoBlazeDebugger& d, uint64_t step) = 0;
  /// A port access of step k: the value written, or the value read.
  virtual void access(uint64_t step, int port, int value, TMapKind kind, bool write) = 0;
  /// After step k; `interruptTaken` when the step was the interrupt's slot.
  virtual void afterStep(const TPicoBlazeDebugger& d, uint64_t step, bool interruptTaken) = 0;
  /// After the last step, with the number of steps run.
  virtual void end(uint64_t steps) = 0;
};

/// A label of the program: its name as written in the source and its address.
struct CodeLabel {
  std::string name;
  int address;
};

/// The lcov tracefile of a run: the source's lines with code and how often
/// each ran (DA), the conditional JUMP, CALL and RETURN lines with their
/// taken and not-taken counts (BRDA), and the totals.
std::string lcovTracefile(const std::string& sourcePath, const TPicoBlazeDebugger& d, const TCoverage& coverage);

/// The routine table: the instructions run between each label and the next,
/// the hottest first, with their share of all instructions (every
/// instruction takes two clocks, so also their share of the cycles).
std::string profileTable(const std::vector<CodeLabel>& labels, const TPicoBlazeDebugger& d, const TCoverage& coverage);

/// A Value Change Dump of the run: every declared port (the value written,
/// or the value the program read), the interrupt request and its
/// acknowledge, and the program counter, over simulated time at
/// `frequencyMHz`; a change shows at the start of the step that made it.
class VcdWriter final : public StepRecorder {
 public:
  /// Writes to `out` (kept open by the caller) as the run goes.
  VcdWriter(std::FILE* out, const TPicoBlazeDebugger& d, uint32_t frequencyMHz, const std::string& version);
  void beforeStep(const TPicoBlazeDebugger& d, uint64_t step) override;
  void access(uint64_t step, int port, int value, TMapKind kind, bool write) override;
  void afterStep(const TPicoBlazeDebugger& d, uint64_t step, bool interruptTaken) override;
  void end(uint64_t steps) override;
  /// The time of step k in picoseconds.
  uint64_t timeOf(uint64_t step) const;

 private:
  struct Signal {
    std::string id;
    int width;
    int64_t value;  // -1: unknown (x)
  };
  void change(uint64_t step, Signal& s, int64_t value);
  void at(uint64_t step);

  std::FILE* out_;
  uint32_t frequencyMHz_;
  std::vector<Signal> signals_;
  // Index in signals_ per port and side, -1 for none.
  std::vector<int> written_, read_;
  int pc_ = 0, request_ = 0, acknowledge_ = 0;
  uint64_t lastTime_ = UINT64_MAX;
};

/// The clocks of every passage from one address to another: a passage
/// starts where the program counter reaches `from` outside a passage and
/// ends where it next reaches `to`.
class PassageTimer final : public StepRecorder {
 public:
  PassageTimer(std::string fromName, int from, std::string toName, int to)
      : fromName_(std::move(fromName)), toName_(std::move(toName)), from_(from), to_(to) {}
  void beforeStep(const TPicoBlazeDebugger& d, uint64_t step) override;
  void access(uint64_t, int, int, TMapKind, bool) override {}
  void afterStep(const TPicoBlazeDebugger&, uint64_t, bool) override {}
  void end(uint64_t) override {}
  /// "time FROM..TO: N passages, min A, max B, mean C clocks"
  std::string summary() const;
  const std::vector<uint64_t>& passages() const { return clocks_; }

 private:
  std::string fromName_, toName_;
  int from_, to_;
  bool inPassage_ = false;
  uint64_t start_ = 0;
  std::vector<uint64_t> clocks_;
};

}  // namespace tarvik::sim
