// Runs the assembler driver over lines of source for the shell tests: the
// log, the listing and the program words it produced.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"

namespace tarvik::testing {

struct AssemblyOutcome {
  bool ok = false;
  std::vector<std::string> log;
  std::vector<std::string> listing;
  std::map<int, uint32_t> words;  // address -> instruction word, for every address holding code
  std::map<int, int> lines;       // address -> 1-based source line

  /// The log lines of faulty source lines ("line N: ?...").
  std::vector<std::string> lineErrors() const {
    std::vector<std::string> errors;
    for (const std::string& l : log)
      if (l.rfind("line ", 0) == 0 || l.rfind("Include file:", 0) == 0) errors.push_back(l);
    return errors;
  }
};

inline AssemblyOutcome assembleLines(const std::vector<std::string>& source, TPicoBlazeVariant variant) {
  AssemblyOutcome outcome;
  TSynPicoBlaze assembler;
  std::unique_ptr<TPicoBlazeDebugger> debugger = CreateDebugger(variant);
  MemorySettingsStore settings;
  AssembleOptions options;
  options.runExec = false;
  outcome.ok = Assemble(
      assembler, source, outcome.listing, *debugger, [&](const std::string& l) { outcome.log.push_back(l); },
      settings, options);
  TROMEntry entry;
  for (int a = 0; a < debugger->ROMSize(); ++a) {
    debugger->GetROM(a, entry);
    if (!entry.HasCode) continue;
    outcome.words[a] = static_cast<uint32_t>(entry.Opcode);
    outcome.lines[a] = entry.Line;
  }
  return outcome;
}

}  // namespace tarvik::testing
