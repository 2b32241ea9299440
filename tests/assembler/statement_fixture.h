// Test helper: the statement assembler with a simulator of one variant,
// running the passes over a few lines the way the driver does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assembler/SynPicoBlaze.h"
#include "simulator/Debugger.h"

namespace tarvik::testing {

struct PassTexts {
  std::vector<std::string> pass1;    // ScanSymbols results
  std::vector<std::string> listing;  // AssembleLine listings
  std::vector<bool> errors;          // AssembleLine error flags
};

class StatementFixture {
 public:
  explicit StatementFixture(TPicoBlazeVariant variant) : debugger(CreateDebugger(variant)) {
    syn.SelectVariant(variant);
  }

  /// Pass 0, pass 1 over every line, an emptied program memory, pass 2 over
  /// every line: one whole assembly without include files.
  PassTexts run(const std::vector<std::string>& lines) {
    PassTexts t;
    syn.BeginAssembly(*debugger);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string out;
      syn.ScanSymbols(lines[i], static_cast<int>(i), out, *debugger);
      t.pass1.push_back(out);
    }
    for (int a = 0; a < debugger->ROMSize(); ++a) debugger->SetROM(a, TROMEntry{});
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string out = "(untouched)";
      bool error = false;
      syn.AssembleLine(lines[i], static_cast<int>(i), out, error, *debugger);
      t.listing.push_back(out);
      t.errors.push_back(error);
    }
    return t;
  }

  /// Pass 1 of one line in the current state (index 1 keeps the location counter).
  std::string scan(const std::string& line, int index = 1) {
    std::string out = "(untouched)";
    syn.ScanSymbols(line, index, out, *debugger);
    return out;
  }

  /// Pass 2 of one line in the current state.
  std::string assemble(const std::string& line, int index = 1) {
    std::string out = "(untouched)";
    bool error = false;
    syn.AssembleLine(line, index, out, error, *debugger);
    lastError = error;
    return out;
  }

  TROMEntry rom(int address) const {
    TROMEntry e;
    debugger->GetROM(address, e);
    return e;
  }

  TSynPicoBlaze syn;
  std::unique_ptr<TPicoBlazeDebugger> debugger;
  bool lastError = false;
};

}  // namespace tarvik::testing
