// REPT count, i ... ENDR: expansion against the same source written out by
// hand (counter values, nesting, macros inside and around, a count of 0),
// the errors of the count and of the body with both lines, the limits, the
// listing lines under a use and the line map of breakpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Macro.h"
#include "assembler/SynPicoBlaze.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"

namespace tarvik {
namespace {

// Runs small sources through Assemble and checks what comes out. The helper assemble gathers
// everything one run leaves behind in a Result: words read back from the debugger's ROM, listing,
// log, errors and expanded lines. The tests compare a repeated source with its handwritten twin
// word for word, or check the reported error, its line and its suffix. The last test calls
// expandMacros directly, without assembling.
struct Result {
  bool ok = false;
  std::vector<uint32_t> words;  // up to the first address without code
  std::vector<int> lines;       // the source line of each word
  std::vector<std::string> listing, log;
  // Filled only when assemble is called with collectErrors; otherwise it stays empty even if the
  // run fails.
  std::vector<LineError> errors;
  std::vector<ExpandedLine> expanded;
  // Kept alive after the run so that a test can still ask it for AddressOfLine.
  std::unique_ptr<TPicoBlazeDebugger> debugger;
};

// With collectErrors false no onLineError handler is set, so messages have to be looked for in
// log.
Result assemble(const std::vector<std::string>& source, bool collectErrors = true) {
  Result r;
  TSynPicoBlaze assembler;
  r.debugger = CreateDebugger(TPicoBlazeVariant::pbt3);
  MemorySettingsStore settings;
  AssembleOptions options;
  options.writeOutputs = false;
  options.runExec = false;
  options.expandedLines = &r.expanded;
  if (collectErrors) options.onLineError = [&r](const LineError& e) { r.errors.push_back(e); };
  r.ok = Assemble(assembler, source, r.listing, *r.debugger, [&r](const std::string& l) { r.log.push_back(l); },
                  settings, options);
  TROMEntry e;
  for (int a = 0; a < r.debugger->ROMSize(); ++a) {
    r.debugger->GetROM(a, e);
    // Reading stops at the first gap, so the index into words and lines equals the ROM address.
    // Code placed after a gap would not be seen, which means test sources must be contiguous from
    // address 0.
    if (!e.HasCode) break;
    r.words.push_back(static_cast<uint32_t>(e.Opcode));
    r.lines.push_back(e.Line);
  }
  return r;
}

std::string firstError(const Result& r) {
  return r.errors.empty() ? std::string() : r.errors[0].sourceLine + ": " + r.errors[0].message + r.errors[0].inMacro;
}

TEST(Repeat, ExpandsLikeTheLinesWrittenOut) {
  struct Case {
    const char* what;
    std::vector<std::string> withRepeat, writtenOut;
  };
  // In the nested row, j = 0 gives an inner count of 1 and the word for $00; j = 1 gives a count
  // of 2 and the words for $10 and $11. In the EXITM row, i / 2 is 0 for i = 0 and 1 and becomes 1
  // at i = 2, so two LOADs are made before the macro is left.
  const Case cases[] = {
      {"the counter runs from 0 and serves in expressions",
       {"REPT 3, i", "  LOAD s0, i*2 + $10", "ENDR"},
       {"LOAD s0, $10", "LOAD s0, 2 + $10", "LOAD s0, 4 + $10"}},
      {"a count from names defined above; without a counter",
       {"n EQU 2", "REPT n + 1", "  ADD s0, 1", "ENDR", "LOAD s1, n"},
       {"n EQU 2", "ADD s0, 1", "ADD s0, 1", "ADD s0, 1", "LOAD s1, n"}},
      {"nested: each counter as a whole word, the outer one in the inner count",
       {"REPT 2, j", "REPT j + 1, k", "  LOAD s1, j*16 + k ; j, k", "ENDR", "ENDR"},
       {"LOAD s1, $00", "LOAD s1, $10", "LOAD s1, $11"}},
      {"a count of 0 assembles nothing",
       {"REPT 0", "  LOAD s0, 1", "ENDR", "LOAD s0, 2"}, {"LOAD s0, 2"}},
      {"local names are unique per round",
       {"REPT 2, i", ".w: SUB s0, i", "  JUMP NZ, .w", "ENDR"},
       {"a: SUB s0, 0", "JUMP NZ, a", "b: SUB s0, 1", "JUMP NZ, b"}},
      {"REPT inside a macro: its parameters in the count and the body",
       {"fill MACRO n, v", "  REPT n, i", "  LOAD s0, v + i", "  ENDR", "ENDM", "fill 3, 10", "fill 1, 20"},
       {"LOAD s0, 10", "LOAD s0, 11", "LOAD s0, 12", "LOAD s0, 20"}},
      {"a macro inside REPT, the counter as its argument",
       {"put MACRO r, v", "LOAD r, v", "ENDM", "REPT 2, i", "put s3, i + 7", "ENDR"},
       {"LOAD s3, 7", "LOAD s3, 8"}},
      {"a REPT in a branch not taken is not read, its count not evaluated",
       {"IF 0", "REPT nowhere", "LOAD s0, 1", "ENDR", "ELSE", "REPT 1", "LOAD s0, 2", "ENDR", "ENDIF"},
       {"LOAD s0, 2"}},
      {"EXITM in a REPT of a macro leaves the macro",
       {"upto MACRO", "REPT 5, i", "IF i / 2", "EXITM", "ENDIF", "LOAD s0, i", "ENDR", "ENDM", "upto", "LOAD s0, 9"},
       {"LOAD s0, 0", "LOAD s0, 1", "LOAD s0, 9"}},
      {"REPT and ENDR stay names where sources used them as names",
       {"ENDR EQU 3", "REPT: LOAD s0, ENDR", "JUMP REPT", "REPT 1", "LOAD s1, ENDR", "ENDR"},
       {"x EQU 3", "y: LOAD s0, x", "JUMP y", "LOAD s1, x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result with = assemble(c.withRepeat);
    const Result out = assemble(c.writtenOut);
    // The handwritten source must assemble first, or the comparison proves nothing. A failure here
    // ends the whole test, not just this case.
    ASSERT_TRUE(out.ok) << firstError(out);
    EXPECT_TRUE(with.ok) << firstError(with);
    // Two empty results would compare equal, so a run that made no code has to fail here.
    EXPECT_FALSE(with.words.empty());
    // Only the words are compared: label names and source lines may differ between the two forms.
    EXPECT_EQ(with.words, out.words);
    // The listing keeps one entry per source line, however many lines the expansion made.
    EXPECT_EQ(with.listing.size(), c.withRepeat.size());
  }
}

TEST(Repeat, ErrorsNameTheLineAndTheLineInTheBody) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    int line;             // 1-based line the error is reported on
    std::string message;  // as raised
    std::string inMacro;  // the suffix of the message
  };
  std::vector<std::string> deep;
  for (int n = 0; n < kMacroDepthLimit + 1; ++n) deep.push_back("REPT 1");
  deep.push_back("LOAD s0, 1");
  for (int n = 0; n < kMacroDepthLimit + 1; ++n) deep.push_back("ENDR");
  const Case cases[] = {
      {"a count named above nowhere", {"LOAD s0, 1", "REPT nowhere", "ENDR"}, 2, "Undefined", ""},
      {"a count named only below", {"REPT n", "LOAD s0, 1", "ENDR", "n EQU 2"}, 1, "Later", ""},
      {"a negative count", {"REPT 1 - 2", "ENDR"}, 1, "Negative", ""},
      {"a register as the count", {"REPT s1", "ENDR"}, 1, "Value", ""},
      {"something after the count", {"REPT 2 3", "ENDR"}, 1, "Syntax", ""},
      {"a faulty line in the body", {"REPT 2, i", "LOAD s0, i", "LOAD q9, i", "ENDR"}, 1, "Register",
       " (in REPT, line 2)"},
      {"a faulty line in a nested REPT", {"LOAD s0, 0", "REPT 2", "REPT 2", "JUMP nowhere", "ENDR", "ENDR"}, 2,
       "Undefined", " (in REPT, line 2)"},
      {"a faulty line in a REPT of a macro",
       {"m MACRO", "LOAD s0, 1", "REPT 2", "LOAD s0, nowhere", "ENDR", "ENDM", "m"}, 7, "Undefined",
       " (in macro m, line 3)"},
      {"a faulty count in a macro", {"m MACRO c", "REPT c", "ENDR", "ENDM", "m s2"}, 5, "Value",
       " (in macro m, line 1)"},
      {"REPT nested deeper than macros may", deep, 1, "Nesting", " (in REPT, line 16)"},
      {"REPT without ENDR is no repetition", {"REPT 2", "LOAD s0, 1"}, 1, "Colon", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = assemble(c.source);
    EXPECT_FALSE(r.ok);
    // Exactly one error, even where the faulty line is repeated: "LOAD q9, i" under REPT 2 is
    // reported once, not once per round.
    ASSERT_EQ(r.errors.size(), 1u) << firstError(r);
    EXPECT_EQ(r.errors[0].line, c.line);
    EXPECT_EQ(r.errors[0].sourceLine, c.source[static_cast<size_t>(c.line) - 1]);
    EXPECT_EQ(r.errors[0].message, c.message);
    EXPECT_EQ(r.errors[0].inMacro, c.inMacro);
    EXPECT_TRUE(r.listing[static_cast<size_t>(c.line) - 1].starts_with("?")) << r.listing[c.line - 1];
  }
  // The IDE's log says the same.
  const Result logged = assemble(cases[5].source, false);
  EXPECT_NE(std::find(logged.log.begin(), logged.log.end(), "line 1: ?Register (in REPT, line 2)"), logged.log.end());
}

TEST(Repeat, HugeCountsFailTheLineInsteadOfFillingTheMemory) {
  const std::vector<std::string> body(20, "  LOAD s0, 1");
  struct Case {
    const char* what;
    std::vector<std::string> source;
    int line;
    std::string inMacro;
  };
  // Here the product matters: 60000 rounds of 20 lines would make 1,200,000 lines.
  std::vector<std::string> wide{"REPT 60000"};
  wide.insert(wide.end(), body.begin(), body.end());
  wide.push_back("ENDR");
  // The nested row would make 300 * 300 = 90000 lines from two modest counts. In the last row each
  // level of "twice" doubles the calls, on top of 1000 rounds outside.
  const Case cases[] = {
      {"above the count limit", {"REPT 2147483647", "LOAD s0, 1", "ENDR"}, 1, ""},
      {"a body too long for the count", wide, 1, ""},
      {"nested counts that multiply", {"REPT 300", "REPT 300", "LOAD s0, 1", "ENDR", "ENDR"}, 1,
       " (in REPT, line 1)"},
      {"a macro repeated in itself without end",
       {"twice MACRO", "REPT 2", "twice", "ENDR", "ENDM", "REPT 1000", "twice", "ENDR"}, 6,
       " (in macro twice, line 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = assemble(c.source);
    EXPECT_FALSE(r.ok);
    ASSERT_FALSE(r.errors.empty());
    // Other errors may be reported alongside, so "Size" is searched for in the whole list instead
    // of being expected first.
    const auto size = std::find_if(r.errors.begin(), r.errors.end(), [](const LineError& e) { return e.message == "Size"; });
    ASSERT_NE(size, r.errors.end());
    EXPECT_EQ(size->line, c.line);
    EXPECT_EQ(size->inMacro, c.inMacro);
    // The REPT expands to nothing: the passes see none of the lines made.
    EXPECT_TRUE(r.words.empty()) << r.words.size() << " words";
  }
}

TEST(Repeat, ListingLinesStandUnderTheUseAndBreakpointsStopAtItsFirstWord) {
  const std::vector<std::string> source{
      "LOAD s0, 1",          // 1: $000
      "pair MACRO v",        // 2
      "  LOAD s1, v",        // 3
      "  LOAD s2, v",        // 4
      "ENDM",                // 5
      "pair 7",              // 6: $001, $002
      "REPT 2, i",           // 7: $003, $004
      "  ADD s0, i",         // 8
      "ENDR",                // 9
      "JUMP 0",              // 10: $005
  };
  const Result r = assemble(source);
  ASSERT_TRUE(r.ok) << firstError(r);
  EXPECT_EQ(r.lines, (std::vector<int>{1, 6, 6, 7, 7, 10}));
  // The use gets the address of its first word; the lines of a body none.
  for (auto [line, address] : std::vector<std::pair<int, int>>{{1, 0}, {3, -1}, {4, -1}, {6, 1}, {7, 3}, {8, -1},
                                                               {9, -1}, {10, 5}})
    EXPECT_EQ(r.debugger->AddressOfLine(line), address) << "line " << line;
  EXPECT_EQ(r.listing[5], "$001 $00107");
  EXPECT_EQ(r.listing[6], "$003 $18000");
  EXPECT_EQ(r.listing[7], "");
  ASSERT_EQ(r.expanded.size(), 4u);
  // Both indices are 0-based. source is the use, under the line the expansion is shown below: the
  // call itself for a macro, but the ENDR line (8) for a REPT, whose body stands in between.
  const struct {
    size_t source, under;
    const char* listing;
    const char* text;
  } want[] = {{5, 5, "$001 $00107", "  LOAD s1, 7"},
              {5, 5, "$002 $00207", "  LOAD s2, 7"},
              {6, 8, "$003 $18000", "  ADD s0, 0"},
              {6, 8, "$004 $18001", "  ADD s0, 1"}};
  for (size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(r.expanded[n].source, want[n].source);
    EXPECT_EQ(r.expanded[n].under, want[n].under);
    EXPECT_EQ(r.expanded[n].listing, want[n].listing);
    EXPECT_EQ(r.expanded[n].text, want[n].text);
  }
}

TEST(Repeat, SourcesWithoutRepetitionsAreNotCopied) {
  MacroExpansion e;
  e.lines = {"kept"};
  // The REPT stays open because the ENDR after "REPT:" does not close it. With nothing to expand
  // the result is false and e is left untouched, so "kept" survives.
  EXPECT_FALSE(expandMacros({"LOAD s0, 1", "REPT 2", "LOAD s0, 2", "REPT: ENDR"}, e));
  EXPECT_EQ(e.lines, std::vector<std::string>{"kept"});
  EXPECT_TRUE(expandMacros({"REPT 2", "LOAD s0, 2", "ENDR"}, e));
  // The two rounds take the place of the REPT line, and the body and ENDR lines become blank,
  // which gives four lines from three. The earlier "kept" is replaced, not added to.
  EXPECT_EQ(e.lines, (std::vector<std::string>{"LOAD s0, 2", "LOAD s0, 2", "", ""}));
}

}  // namespace
}  // namespace tarvik
