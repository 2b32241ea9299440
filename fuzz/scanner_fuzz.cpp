// Arbitrary bytes, split into lines at LF, through the scanner, the operand
// readers and the evaluator. Nothing may crash, and the token stream must
// keep its invariants whatever the bytes are.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <cerrno>
#include "assembler/Evaluator.h"
#include "assembler/Keywords.h"
#include "assembler/SymbolTable.h"
#include "processor/Errors.h"

namespace {

using namespace tarvik;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

SymbolTable makeSymbols() {
  SymbolTable t;
  for (int r = 0; r < 16; ++r) t.add(std::string("S") + "0123456789ABCDEF"[r], PackSymbol(r, skRegister));
  t.add("Z", PackSymbol(4, skCondition));
  t.add("NC", PackSymbol(7, skCondition));
  t.add("ENABLE", PackSymbol(1, skOption));
  t.add("LOAD", PackSymbol(0, skMnemonic, ofLogical));
  t.add("EQU", PackSymbol(0, skDirective));
  t.add("loop", PackSymbol(0x12, skLabel));
  t.add("port", PackSymbol(0x40, skConstant));
  return t;
}

// Scans the whole line and checks that tokens are non-empty, contiguous
// slices and that the end is stable. Returns the number of tokens.
int scanLine(TSynHighLighterIDE& s, std::string_view line) {
  s.SetLine(line, 1);
  int pos = 0, tokens = 0;
  while (!s.GetEol()) {
    check(s.GetTokenPos() == pos);
    check(s.GetTokenLength() > 0);
    check(s.GetRunPos() <= static_cast<int>(line.size()));
    check(s.GetToken() == line.substr(s.GetTokenPos(), s.GetTokenLength()));
    check(s.GetTokenKind() >= tkComment && s.GetTokenKind() <= tkUnknown && s.GetTokenKind() != tkSymbol);
    pos = s.GetRunPos();
    ++tokens;
    s.Next();
  }
  const int end = s.GetTokenPos();
  check(end <= static_cast<int>(line.size()));
  check(end == static_cast<int>(line.size()) || line[end] == '\0');
  s.NextNonSpace();
  check(s.GetTokenKind() == tkNull && s.GetTokenPos() == end);
  return tokens;
}

template <typename Fn>
void tolerate(Fn fn) {
  try {
    fn();
  } catch (const EConvertError&) {
    // Line errors are the expected outcome of most random input.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SymbolTable kSymbols = makeSymbols();
  static TPicoBlazeScanner scanner;
  SymbolTable labels = kSymbols;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;

    const int tokens = scanLine(scanner, line);
    // Start an operand at each of the first tokens of the line.
    for (int k = 0; k < tokens && k < 24; ++k) {
      scanner.SetLine(line, 1);
      for (int i = 0; i < k; ++i) scanner.Next();
      const int at = scanner.GetTokenPos();
      tolerate([&] {
        Evaluate(scanner, labels);
        check(scanner.GetTokenPos() >= at);
      });
      scanner.SetLine(line, 1);
      for (int i = 0; i < k; ++i) scanner.Next();
      tolerate([&] { ReadNumber(scanner); });
      tolerate([&] { ReadChar(scanner); });
      tolerate([&] { ReadMnemonic(scanner, labels); });
      tolerate([&] { ReadRegister(scanner, labels, TPicoBlazeVariant::pbtC); });
      if (scanner.GetTokenKind() == tkIdentifier) labels.tryAdd(scanner.GetToken(), PackSymbol(k, skLabel));
      tolerate([&] { ExpectComma(scanner); });
    }
    if (end == text.size()) break;
  }
  return 0;
}
