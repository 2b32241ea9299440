// Throughput of the scanner over a generated source, and of the evaluator
// over the operands of such a source.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assembler/Evaluator.h"
#include "assembler/Keywords.h"
#include "assembler/SymbolTable.h"

namespace tarvik {
namespace {

// A source that mixes every kind of line a real program has.
std::vector<std::string> makeSource(int lines) {
  static const char* const kLines[] = {
      "; ---- section %d: bit-banged serial output ----",
      "loop%d:  LOAD  s0, $1F          ; constant",
      "         ADD   s1, s0",
      "         sub   s2, (count%d+1)*2 & $FF",
      "         JUMP  NZ, loop%d",
      "count%d  EQU   %d",
      "         OUT   s3, port_%d",
      "         CALL  Z, send",
      "         RETURN_%d: RET",
      "         LOAD  sA, 'x'",
      "",
      "         DSOUT \"leds%d.txt\", $%02X",
  };
  std::vector<std::string> src;
  src.reserve(lines);
  char buf[160];
  for (int i = 0; i < lines; ++i) {
    snprintf(buf, sizeof buf, kLines[i % std::size(kLines)], i, i % 256, i);
    src.emplace_back(buf);
  }
  return src;
}

int64_t countTokens(TSynHighLighterIDE& s, const std::vector<std::string>& src) {
  int64_t tokens = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    for (s.SetLine(src[i], static_cast<int>(i)); !s.GetEol(); s.Next()) ++tokens;
  }
  return tokens;
}

void BM_ScannerTokens(benchmark::State& state) {
  const std::vector<std::string> src = makeSource(static_cast<int>(state.range(0)));
  TPicoBlazeScanner s;
  const int64_t expected = countTokens(s, src);
  int64_t total = 0;
  for (auto _ : state) {
    const int64_t n = countTokens(s, src);
    benchmark::DoNotOptimize(n);
    total += n;
  }
  if (total != expected * static_cast<int64_t>(state.iterations()))
    state.SkipWithError("token count changed between runs");
  state.SetItemsProcessed(total);
  state.counters["lines"] = static_cast<double>(src.size());
}
BENCHMARK(BM_ScannerTokens)->RangeMultiplier(8)->Range(1 << 10, 1 << 16);

// Operand expressions as the statement assembler meets them.
void BM_ScannerEvaluate(benchmark::State& state) {
  SymbolTable symbols;
  for (int i = 0; i < 1000; ++i) symbols.add("count" + std::to_string(i), PackSymbol(i, skLiteral));
  symbols.add("loop", PackSymbol(0x12, skLabel));
  const std::vector<std::string> exprs = {
      "1+2*3", "(count7+1)*2 & $FF", "-loop+$3FF", "%1010&6|'A'", "~count999^$55", "[count1-count2]/3",
  };
  TPicoBlazeScanner s;
  int64_t sum = 0, evaluated = 0;
  for (auto _ : state) {
    for (const std::string& e : exprs) {
      s.SetLine(e, 0);
      sum += Evaluate(s, symbols).value;
    }
    evaluated += static_cast<int64_t>(exprs.size());
  }
  benchmark::DoNotOptimize(sum);
  int64_t once = 0;
  for (const std::string& e : exprs) {
    s.SetLine(e, 0);
    once += Evaluate(s, symbols).value;
  }
  if (sum != once * static_cast<int64_t>(state.iterations())) state.SkipWithError("results changed between runs");
  state.SetItemsProcessed(evaluated);
}
BENCHMARK(BM_ScannerEvaluate);

}  // namespace
}  // namespace tarvik
