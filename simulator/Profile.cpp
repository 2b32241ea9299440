// The routines of a profile, from the counts of a run.
#include "simulator/Profile.h"

#include <algorithm>
#include <map>

namespace tarvik {

std::vector<TRoutineRuns> RoutineProfile(const std::vector<TCodeLabel>& labels, const TPicoBlazeDebugger& d,
                                         const TCoverage& coverage, uint64_t& total) {
  const int romSize = d.ROMSize();
  std::map<int, std::string> starts;
  for (const TCodeLabel& label : labels)
    if (label.Address >= 0 && label.Address < romSize) starts.emplace(label.Address, label.Name);
  if (starts.empty() || starts.begin()->first != 0) starts.emplace(0, "(start)");
  std::vector<TRoutineRuns> routines;
  total = 0;
  for (auto it = starts.begin(); it != starts.end(); ++it) {
    const auto next = std::next(it);
    int last = next == starts.end() ? romSize - 1 : next->first - 1;
    // The range ends with its last instruction.
    while (last > it->first && !d.ROM[static_cast<size_t>(last)].HasCode) --last;
    uint64_t runs = 0;
    for (int a = it->first; a <= last && static_cast<size_t>(a) < coverage.Runs.size(); ++a)
      runs += coverage.Runs[static_cast<size_t>(a)];
    total += runs;
    if (runs) routines.push_back({it->second, it->first, last, runs});
  }
  std::stable_sort(routines.begin(), routines.end(),
                   [](const TRoutineRuns& a, const TRoutineRuns& b) { return a.Runs > b.Runs; });
  return routines;
}

}  // namespace tarvik
