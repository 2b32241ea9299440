// The assembler driver over a 10,000-line source: all three phases, per
// variant, with a full program memory, many EQU lines, comments and map
// directives, and no output files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"

namespace {

using namespace tarvik;

constexpr int kSourceLines = 10000;

// Patterns may use fewer than three numbers, as printf ignores surplus arguments. Text beyond 95
// characters would be cut off.
std::string format(const char* pattern, int a, int b = 0, int c = 0) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
  return buffer;
}

// Map directives first, then constants, then one instruction per program
// word (every eighth with a label) with comments between the blocks, and
// EQU lines to fill up to kSourceLines.
std::vector<std::string> generatedSource(TPicoBlazeVariant variant) {
  const int romSize = variantInfo(variant).romSize;
  const int registers = variantInfo(variant).operandRegisterCount;
  const int wide = variantInfo(variant).registerSymbolDigits;
  // Wraps the number into the variant's registers, so callers can pass any address: with 16
  // registers, 17 gives "s1". The variant also decides between one and two hex digits.
  auto reg = [&](int n) { return format(wide == 2 ? "s%02X" : "s%X", n % registers); };

  std::vector<std::string> lines;
  lines.reserve(kSourceLines);
  lines.push_back("; generated benchmark source");
  for (int port = 0; port < 0x80; ++port) lines.push_back(format("out%03d DSOUT $%02X", port, port));
  for (int port = 0x80; port < 0xC0; ++port) lines.push_back(format("in%03d DSIN $%02X", port, port));
  lines.push_back("ram DSRAM $C0, 1, 2, 3, 4");
  lines.push_back("rom DSROM $D0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15");
  lines.push_back("  DS $E0");
  const int comments = 1000;
  // Whatever the other blocks leave becomes constants. With a 1024-word memory that is 10000 - 196
  // - 1024 - 1000 = 7780 EQU lines, and the comments fill the last 1000 lines.
  const int equs = kSourceLines - static_cast<int>(lines.size()) - romSize - comments;
  // Names stay unique while the values wrap at a byte: k0256 is $00 again.
  for (int i = 0; i < equs; ++i) lines.push_back(format("k%04d EQU $%02X ; constant", i, i & 0xFF));
  for (int a = 0; a < romSize; ++a) {
    // Labels exist only at multiples of 8, so the jumps and calls below must round their targets
    // to one.
    if (a % 8 == 0) lines.push_back(format("L%04d: LOAD ", a) + reg(a) + format(", k%04d", a % equs));
    switch (a % 8) {
      case 0: break;
      case 1: lines.push_back("  ADD " + reg(a) + ", " + reg(a + 1)); break;
      case 2: lines.push_back("  XOR " + reg(a) + ", $5A"); break;
      case 3: lines.push_back("  OUT " + reg(a) + format(", out%03d", a % 0x80)); break;
      case 4: lines.push_back("  IN " + reg(a) + format(", in%03d", 0x80 + a % 0x40)); break;
      case 5: lines.push_back("  SR0 " + reg(a)); break;
      // Jumps back to the label of its own block of eight: address 14 goes to L0008.
      case 6: lines.push_back(format("  JUMP NZ, L%04d", (a / 8) * 8)); break;
      // Calls the next block's label. The modulo brings the last block back to L0000, as 1023
      // would otherwise ask for L1024.
      case 7: lines.push_back(format("  CALL L%04d", ((a / 8 + 1) * 8) % romSize)); break;
    }
  }
  while (static_cast<int>(lines.size()) < kSourceLines) lines.push_back("; comment between the blocks");
  return lines;
}

// Assembles the source once untimed to prove it valid, then times further passes over the same
// objects.
void BM_AssembleTenThousandLines(benchmark::State& state) {
  const auto variant = static_cast<TPicoBlazeVariant>(state.range(0));
  const std::vector<std::string> source = generatedSource(variant);
  auto debugger = CreateDebugger(variant);
  TSynPicoBlaze assembler;
  MemorySettingsStore settings;
  std::vector<std::string> listing;
  size_t logged = 0;
  const LogFn log = [&](const std::string&) { ++logged; };

  // A pass counts as good only if it succeeds and logs exactly three messages. Otherwise the first
  // listing entry starting with "?" is reported with the source line of the same index, and
  // nothing is timed.
  if (!Assemble(assembler, source, listing, *debugger, log, settings) || logged != 3) {
    for (size_t i = 0; i < listing.size(); ++i) {
      if (!listing[i].empty() && listing[i][0] == '?') {
        state.SkipWithError(("line " + std::to_string(i + 1) + ": " + listing[i] + " " + source[i]).c_str());
        return;
      }
    }
    state.SkipWithError("the generated source did not assemble");
    return;
  }
  for (auto _ : state) {
    // Drops the previous pass's lines but keeps the vector's capacity, so its growth is not
    // measured again.
    listing.clear();
    bool ok = Assemble(assembler, source, listing, *debugger, log, settings);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(listing.data());
  }
  // One item is one source line, which makes the reported rate lines per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
  state.SetLabel(std::string(variantInfo(variant).memberName));
}

// The arguments 1 to 4 are cast straight to TPicoBlazeVariant, so they must match its values.
BENCHMARK(BM_AssembleTenThousandLines)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

}  // namespace
