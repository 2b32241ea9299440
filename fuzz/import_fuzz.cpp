// Arbitrary bytes as a KCPSM source through the import (the KCPSM3 reading
// for the variant of the first byte, and the KCPSM6 reading for Picoblaze 6),
// and as our own source through the formatter; the import's result then goes through the
// assembler's passes. Input layout: one byte (bits 0-1: variant, bits 2-7:
// a seed for the column stops), then the text.
// The assembler runs pass by pass rather than through the driver, so no
// output directive of a fuzzed source ever writes a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/SynPicoBlaze.h"
#include "base/TextFile.h"
#include "processor/MemMap.h"
#include "shell/Formatter.h"
#include "shell/KcpsmImport.h"
#include "simulator/Debugger.h"

namespace {

using namespace tarvik;

struct Fixture {
  TSynPicoBlaze assembler;
  std::unique_ptr<TPicoBlazeDebugger> debuggers[kVariantCount];
  Fixture() {
    for (int v = 1; v <= kVariantCount; ++v) debuggers[v - 1] = CreateDebugger(variantFromNumber(v));
  }
};

void check(bool condition) {
  if (!condition) std::abort();
}

void assemble(Fixture& f, TPicoBlazeVariant variant, const std::vector<std::string>& lines) {
  TPicoBlazeDebugger& debugger = *f.debuggers[static_cast<int>(variant) - 1];
  f.assembler.SelectVariant(variant);
  f.assembler.BeginAssembly(debugger);
  std::string out;
  bool error = false, failed = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    f.assembler.ScanSymbols(lines[i], static_cast<int>(i), out, debugger);
    failed |= !out.empty() && out[0] == '?';
  }
  const TROMEntry empty{};
  for (int a = 0; a < debugger.ROMSize(); ++a) debugger.SetROM(a, empty);
  for (size_t i = 0; i < lines.size(); ++i) {
    f.assembler.AssembleLine(lines[i], static_cast<int>(i), out, error, debugger);
    check(error == (!out.empty() && out[0] == '?'));
    failed |= error;
  }
  if (!failed) {
    TMemMap map;
    f.assembler.EndAssembly(map);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  if (size == 0) return 0;
  const TPicoBlazeVariant variant = variantFromNumber((data[0] & 3) + 1);
  const int seed = data[0] >> 2;  // 0..63
  const ColumnStops columns = seed == 0 ? ColumnStops{} : ColumnStops{seed % 31, seed, seed + 20};
  const std::vector<std::string> lines =
      splitLines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  const std::vector<std::string> formatted = Format(lines, variant, columns);
  check(formatted.size() == lines.size());
  assemble(fixture, variant, formatted);

  const std::vector<std::string> converted = ConvertKcpsm(lines);
  check(converted.size() == lines.size());
  const std::vector<std::string> imported = ImportKcpsm(lines, variant, columns);
  check(imported.size() == lines.size());
  check(imported == Format(converted, variant, columns));
  assemble(fixture, variant, imported);

  // The same bytes as a KCPSM6 source for Picoblaze 6: lines are only added
  // (STRING and TABLE expansions), never lost.
  const std::vector<std::string> converted6 = ConvertKcpsm6(lines, 0);
  check(converted6.size() >= lines.size());
  assemble(fixture, TPicoBlazeVariant::pbt6, Format(converted6, TPicoBlazeVariant::pbt6, columns));
  return 0;
}
