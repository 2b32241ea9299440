// What a run did, address by address: how often each instruction ran and,
// for every conditional JUMP, CALL and RETURN, how often it was taken.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvik {

struct TCoverage {
  /// Per program address: instructions completed there.
  std::vector<uint64_t> Runs;
  /// Per program address, for a conditional JUMP, CALL or RETURN: the runs
  /// whose condition held, and those whose condition did not.
  std::vector<uint64_t> Taken;
  std::vector<uint64_t> NotTaken;
  /// Per program address: the condition of a conditional JUMP, CALL or
  /// RETURN (1 Z, 2 NZ, 3 C, 4 NC), 0 for any other word. Read from the
  /// program memory by the first counting step after a Reset, and kept up
  /// to date with every word the simulator is given after that.
  std::vector<uint8_t> Condition;

  /// Empties the counts; the next counting step sizes them for its program
  /// memory and reads the conditions again.
  void Reset() {
    Runs.clear();
    Taken.clear();
    NotTaken.clear();
    Condition.clear();
  }
  bool sized(int romSize) const { return Runs.size() == static_cast<size_t>(romSize); }
  void size(int romSize) {
    const auto n = static_cast<size_t>(romSize);
    Runs.assign(n, 0);
    Taken.assign(n, 0);
    NotTaken.assign(n, 0);
    Condition.assign(n, 0);
  }
  bool conditional(int address) const {
    return address >= 0 && static_cast<size_t>(address) < Condition.size() && Condition[static_cast<size_t>(address)];
  }
  /// Notes an instruction completed at `address` (inside the counts) on the
  /// zero and carry flags it found.
  void count(int address, bool zero, bool carry) {
    const auto a = static_cast<size_t>(address);
    ++Runs[a];
    if (const int condition = Condition[a]) {
      // Z, NZ, C, NC
      const bool holds = condition == 1 ? zero : condition == 2 ? !zero : condition == 3 ? carry : !carry;
      ++(holds ? Taken : NotTaken)[a];
    }
  }
  uint64_t total() const {
    uint64_t sum = 0;
    for (uint64_t n : Runs) sum += n;
    return sum;
  }
};

}  // namespace tarvik
