// Macros: expansion of a use against the same source written out by hand,
// parameters as whole words, names unique per expansion, macros in macros,
// EXITM, the errors that name both the use and the line in the macro, and the
// older sources that use the words as names.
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

struct Result {
  bool ok = false;
  std::vector<uint32_t> words;  // up to the first address without code
  std::vector<int> lines;       // the source line of each word
  std::vector<std::string> listing, log;
  std::vector<LineError> errors;
};

Result assemble(const std::vector<std::string>& source, bool collectErrors = true) {
  Result r;
  TSynPicoBlaze assembler;
  std::unique_ptr<TPicoBlazeDebugger> debugger = CreateDebugger(TPicoBlazeVariant::pbt3);
  MemorySettingsStore settings;
  AssembleOptions options;
  options.writeOutputs = false;
  options.runExec = false;
  if (collectErrors) options.onLineError = [&r](const LineError& e) { r.errors.push_back(e); };
  r.ok = Assemble(assembler, source, r.listing, *debugger, [&r](const std::string& l) { r.log.push_back(l); },
                  settings, options);
  TROMEntry e;
  for (int a = 0; a < debugger->ROMSize(); ++a) {
    debugger->GetROM(a, e);
    if (!e.HasCode) break;
    r.words.push_back(static_cast<uint32_t>(e.Opcode));
    r.lines.push_back(e.Line);
  }
  return r;
}

TEST(Macros, ExpandLikeTheLinesWrittenOut) {
  struct Case {
    const char* what;
    std::vector<std::string> withMacros, writtenOut;
  };
  const Case cases[] = {
      {"parameters are whole words; $a and aa stay",
       {"aa EQU 7", "put MACRO a, reg", "  LOAD reg, a", "  ADD reg, aa ; a stays in a comment", "  LOAD s3, $A",
        "  ENDM", "put 3, s1", "PUT aa+1,s2"},
       {"aa EQU 7", "  LOAD s1, 3", "  ADD s1, aa", "  LOAD s3, $A", "  LOAD s2, aa+1", "  ADD s2, aa",
        "  LOAD s3, $A"}},
      {"an expression as an argument; a missing one is empty",
       {"two MACRO x, y", "LOAD s0, x", "y", "ENDM", "two (1 + 2) * 3, ", "two 4"},
       {"LOAD s0, (1 + 2) * 3", "LOAD s0, 4"}},
      {"local names are unique per expansion",
       {"wait MACRO n", "  LOAD s0, n", ".again: SUB s0, 1", "  JUMP NZ, .again", "ENDM", "wait 3", "wait 5",
        "JUMP 0"},
       {"  LOAD s0, 3", "a1: SUB s0, 1", "  JUMP NZ, a1", "  LOAD s0, 5", "a2: SUB s0, 1", "  JUMP NZ, a2",
        "JUMP 0"}},
      {"macros call macros and pass their arguments on",
       {"inner MACRO r, v", "LOAD r, v", "ENDM", "outer MACRO v", "inner s1, v", "inner s2, v+1", "ENDM", "outer 8"},
       {"LOAD s1, 8", "LOAD s2, 8+1"}},
      {"a label in front of a use names its first word",
       {"one MACRO", "LOAD s0, 1", "ENDM", "LOAD s0, 0", "top: one", "JUMP top"},
       {"LOAD s0, 0", "top: LOAD s0, 1", "JUMP top"}},
      {"EXITM inside a branch taken leaves the expansion, the condition closed",
       {"upto MACRO n", "LOAD s0, 1", "IF 2 / n", "EXITM", "ENDIF", "LOAD s0, 2", "ENDM", "upto 1", "upto 5",
        "LOAD s0, 3"},
       {"LOAD s0, 1", "LOAD s0, 1", "LOAD s0, 2", "LOAD s0, 3"}},
      {"an unconditional EXITM ends the body there",
       {"half MACRO", "LOAD s0, 1", "EXITM", "LOAD s0, 2", "ENDM", "half", "half"}, {"LOAD s0, 1", "LOAD s0, 1"}},
      {"the words stay names where sources used them as names",
       {"ENDM: LOAD s0, 5", "EXITM EQU 2", "x EQU EXITM", "JUMP ENDM", "ok MACRO", "ENDM", "ok", "LOAD s1, EXITM"},
       {"ENDM: LOAD s0, 5", "EXITM EQU 2", "x EQU EXITM", "JUMP ENDM", "LOAD s1, EXITM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result with = assemble(c.withMacros);
    const Result out = assemble(c.writtenOut);
    ASSERT_TRUE(out.ok) << (out.errors.empty() ? "" : out.errors[0].sourceLine);
    EXPECT_TRUE(with.ok) << (with.errors.empty() ? "" : with.errors[0].sourceLine + " " + with.errors[0].message);
    EXPECT_FALSE(with.words.empty());
    EXPECT_EQ(with.words, out.words);
    EXPECT_EQ(with.listing.size(), c.withMacros.size());
  }
}

TEST(Macros, WordsAndListingBelongToTheUse) {
  const Result r = assemble({"LOAD s0, 1", "pair MACRO", "  LOAD s1, 2", "  LOAD s2, 3", "ENDM", "pair", "LOAD s3, 4"});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.lines, (std::vector<int>{1, 6, 6, 7}));
  ASSERT_EQ(r.listing.size(), 7u);
  EXPECT_EQ(r.listing[1], "");
  EXPECT_EQ(r.listing[4], "");
  EXPECT_EQ(r.listing[5], assemble({"LOAD s0, 1", "LOAD s1, 2"}).listing[1]);  // its first word
}

TEST(Macros, ErrorsNameTheUseAndTheLineInTheMacro) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    int line;              // 1-based line of the use
    std::string message;   // as raised
    std::string macro;     // innermost macro
    int macroLine;
  };
  const Case cases[] = {
      {"a bad line in the body", {"bad MACRO r", "LOAD s0, 1", "LOAD r, 2", "ENDM", "LOAD s0, 0", "bad q9"}, 6,
       "Register", "bad", 2},
      {"a name undefined in a macro called by a macro",
       {"in MACRO", "LOAD s0, nowhere", "ENDM", "out MACRO", "LOAD s0, 1", "in", "ENDM", "out"}, 8, "Undefined", "in",
       1},
      {"a macro that calls itself stops at the depth limit",
       {"loop MACRO", "LOAD s0, 1", "loop", "ENDM", "loop"}, 5, "Nesting", "loop", 2},
      {"more arguments than parameters", {"one MACRO a", "LOAD s0, a", "ENDM", "one 1, 2"}, 4, "Syntax", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = assemble(c.source);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, c.line);
    EXPECT_EQ(r.errors[0].sourceLine, c.source[static_cast<size_t>(c.line) - 1]);
    EXPECT_EQ(r.errors[0].message, c.message);
    EXPECT_EQ(r.errors[0].macro, c.macro);
    EXPECT_EQ(r.errors[0].macroLine, c.macroLine);
  }
  // The log of the IDE says the same.
  const Result logged = assemble(cases[0].source, false);
  EXPECT_NE(std::find(logged.log.begin(), logged.log.end(), "line 6: ?Register (in macro bad, line 2)"),
            logged.log.end());
  EXPECT_EQ(logged.listing[5], "?Register");
}

TEST(Macros, SourcesWithoutMacrosAreNotCopied) {
  MacroExpansion e;
  e.lines = {"kept"};
  EXPECT_FALSE(expandMacros({"LOAD s0, 1", "x MACRO", "LOAD s0, 2"}, e));
  EXPECT_EQ(e.lines, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace tarvik
