// The routines of a profile: the instructions a run spent between each label
// and the next, from its coverage counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulator/Coverage.h"
#include "simulator/Debugger.h"

namespace tarvik {

/// A label of the program: its name and its code address.
struct TCodeLabel {
  std::string Name;
  int Address = 0;
};

/// A routine of the profile: from its label to the last instruction before
/// the next label, with the instructions it ran.
struct TRoutineRuns {
  std::string Name;
  int First = 0, Last = 0;
  uint64_t Runs = 0;
};

/// The routines that ran, the most instructions first (the earlier address
/// first among equals). One routine per labelled address, named by the first
/// label there; what runs before the first label is "(start)". `total` gets
/// the instructions run in all.
std::vector<TRoutineRuns> RoutineProfile(const std::vector<TCodeLabel>& labels, const TPicoBlazeDebugger& d,
                                         const TCoverage& coverage, uint64_t& total);

}  // namespace tarvik
