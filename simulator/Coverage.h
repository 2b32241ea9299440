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
  /// Per program address: 1 where a conditional flow instruction ran.
  std::vector<uint8_t> Conditional;

  /// Empties the counts and sizes them for `romSize` addresses.
  void Reset(int romSize) {
    const auto n = static_cast<size_t>(romSize);
    Runs.assign(n, 0);
    Taken.assign(n, 0);
    NotTaken.assign(n, 0);
    Conditional.assign(n, 0);
  }
  void fit(int romSize) {
    if (Runs.size() < static_cast<size_t>(romSize)) Reset(romSize);
  }
  uint64_t total() const {
    uint64_t sum = 0;
    for (uint64_t n : Runs) sum += n;
    return sum;
  }
};

}  // namespace tarvik
