// The program index over sources with macros: errors inside an expansion at
// the use with the macro's line, as the assembler reports them; a macro as a
// name with its parameters and body; its uses; the block words offered.
#include "shell/ProgramIndex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "assembler/SymbolTable.h"
#include "assemble_support.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

using ::testing::ElementsAre;
using testing::assembleLines;
using testing::splitAtNewlines;

ProgramIndex indexOf(const std::string& text, TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3) {
  ProgramIndexer indexer;
  return indexer.build(splitAtNewlines(text), variant);
}

// The index's line errors in the form of the assembler's log lines.
std::set<std::string> indexErrors(const ProgramIndex& index) {
  std::set<std::string> out;
  for (const LineDiagnostic& d : index.diagnostics)
    out.insert("line " + std::to_string(d.place.line + 1) + ": ?" + d.word.substr(0, 10) + d.inMacro);
  return out;
}

std::set<std::string> assemblerErrors(const std::string& text) {
  const std::vector<std::string> errors = assembleLines(splitAtNewlines(text), TPicoBlazeVariant::pbt3).lineErrors();
  return {errors.begin(), errors.end()};
}

TEST(ProgramIndexMacros, ErrorsInsideExpansionsAreMarkedAtTheUseAsTheAssemblerReportsThem) {
  struct Case {
    const char* what;
    const char* source;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"clean: parameters, locals, nesting, EXITM",
       "put MACRO reg, value\n  LOAD reg, value\n.again: SUB reg, 1\n  JUMP NZ, .again\n  ENDM\n"
       "twice MACRO r\n  put r, 2\n  EXITM\n  bad line here\n  ENDM\n"
       "start: put s0, 5\n  twice s1\n  JUMP start\n",
       {}},
      {"a faulty body line, at each use",
       "put MACRO reg\n  LOAD reg, 1\n  ADD reg, nowhere\n  ENDM\n  put s0\n  LOAD s1, 2\n  put s2\n",
       {"line 5: ?Undefined (in macro put, line 2)", "line 7: ?Undefined (in macro put, line 2)"}},
      {"a faulty argument",
       "put MACRO reg\n  LOAD reg, 1\n  ENDM\n  put s99\n",
       {"line 4: ?Register (in macro put, line 1)"}},
      {"the innermost macro names the line",
       "inner MACRO\n  LOAD s0, 1\n  JUMP missing\n  ENDM\nouter MACRO\n  inner\n  ENDM\n  outer\n",
       {"line 8: ?Undefined (in macro inner, line 2)"}},
      {"too many arguments: the use itself",
       "one MACRO a\n  LOAD s0, a\n  ENDM\n  one 1, 2\n", {"line 4: ?Syntax"}},
      {"a line of the source after the definitions keeps its own line",
       "m MACRO\n  RET\n  ENDM\n  m\n  LOAD s0, nothing\n", {"line 5: ?Undefined"}},
      {"clean REPT: a count named above, the counter in the body",
       "n EQU 2\n  REPT n, i\n  LOAD s0, i\n  ENDR\n  JUMP 0\n", {}},
      {"a faulty line in a REPT, at the REPT line",
       "  REPT 2, i\n  LOAD q9, i\n  ENDR\n", {"line 1: ?Register (in REPT, line 1)"}},
      {"a REPT count that names nothing", "  LOAD s0, 1\n  REPT nowhere\n  ENDR\n", {"line 2: ?Undefined"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramIndex index = indexOf(c.source);
    EXPECT_EQ(indexErrors(index), c.expected);
    EXPECT_EQ(assemblerErrors(c.source), c.expected);
  }
}

TEST(ProgramIndexMacros, TheDiagnosticTextEndsWithTheMacroLine) {
  const ProgramIndex index = indexOf("put MACRO reg\n  LOAD reg, 1\n  ADD reg, nowhere\n  ENDM\n  put s0\n");
  ASSERT_EQ(index.diagnostics.size(), 1u);
  EXPECT_EQ(index.diagnostics[0].place, (SourcePlace{-1, 4, 2, 6}));
  EXPECT_EQ(index.diagnostics[0].text(index.files).substr(0, 11), "Undefined: ");
  EXPECT_THAT(index.diagnostics[0].text(index.files), ::testing::EndsWith(" (in macro put, line 2)"));
}

TEST(ProgramIndexMacros, AMacroIsANameWithItsHeaderAndBody) {
  const ProgramIndex index = indexOf(
      "; delays\n"
      "wait MACRO Count, reg\n"
      "  LOAD reg, Count\n"
      ".loop: SUB reg, 1\n"
      "  JUMP NZ, .loop\n"
      "  ENDM\n"
      "start: wait 10, s1\n"
      "  WAIT 3, s2\n"
      "  JUMP start\n");
  EXPECT_TRUE(index.diagnostics.empty()) << index.diagnostics[0].word;
  const SymbolDefinition* wait = index.definition("WAIT");
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait->role, SymbolRole::Macro);
  EXPECT_EQ(wait->place, (SourcePlace{-1, 1, 0, 4}));
  EXPECT_TRUE(index.isMacro("Wait"));
  EXPECT_FALSE(index.isMacro("start"));
  EXPECT_EQ(index.macroNames(), std::vector<std::string>{"WAIT"});
  EXPECT_EQ(index.hoverText("wait"),
            "wait MACRO Count, reg\n    LOAD reg, Count\n    .loop: SUB reg, 1\n    JUMP NZ, .loop\nENDM\n"
            "Defined in line 2");
  // The definition and both uses; the body's parameters and local names are
  // none of the program's names.
  EXPECT_THAT(index.references("wait"),
              ElementsAre(SourcePlace{-1, 1, 0, 4}, SourcePlace{-1, 6, 7, 4}, SourcePlace{-1, 7, 2, 4}));
  EXPECT_TRUE(index.references("loop").empty());
  EXPECT_TRUE(index.references("count").empty());
  EXPECT_EQ(index.definition("loop"), nullptr);
  // The labels of the expansions have their values.
  const SymbolDefinition* start = index.definition("start");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(index.hoverText("start"), "start: label at $000\nDefined in line 7");
}

TEST(ProgramIndexMacros, ALongBodyShowsItsFirstLines) {
  std::string source = "many MACRO\n";
  for (int i = 0; i < 9; ++i) source += "  LOAD s" + std::to_string(i) + ", " + std::to_string(i) + "\n";
  source += "  ENDM\n  many\n";
  const std::string hover = indexOf(source).hoverText("many");
  EXPECT_EQ(hover,
            "many MACRO\n    LOAD s0, 0\n    LOAD s1, 1\n    LOAD s2, 2\n    LOAD s3, 3\n    LOAD s4, 4\n"
            "    LOAD s5, 5\n    ...\nENDM\nDefined in line 1");
}

TEST(ProgramIndexMacros, WordsUsedAsNamesWithoutADefinitionStayNames) {
  // No ENDM: no definition; MACRO and IF are names as before.
  const ProgramIndex index = indexOf("if: LOAD s0, 1\nendm EQU 3\n  JUMP if\n");
  EXPECT_TRUE(index.diagnostics.empty());
  EXPECT_TRUE(index.macroNames().empty());
  ASSERT_NE(index.definition("if"), nullptr);
  EXPECT_EQ(index.definition("if")->role, SymbolRole::Label);
  EXPECT_EQ(index.hoverText("endm"), "endm = $03 (3)\nDefined in line 2");
}

TEST(ProgramIndexMacros, CompletionOffersMacrosAndTheBlockWords) {
  const std::vector<std::string> words = indexOf("wait MACRO\n  RET\n  ENDM\n").completionWords();
  for (const char* w : {"wait", "MACRO", "ENDM", "EXITM", "IF", "ELSEIF", "ELSE", "ENDIF", "IFDEF", "IFNDEF"})
    EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w;
  for (const char* w : {"ENDM", "IFNDEF", "exitm"}) EXPECT_TRUE(ProgramIndex::isKeyword(w)) << w;
}

TEST(ProgramIndexMacros, AMacroOfAnIncludeFileIsFoundThere) {
  testing::ScratchDir dir{"index-macro"};
  const std::string inc = dir.write("macros.psm", "; shared\nclear MACRO reg\n  LOAD reg, 0\n  ENDM\n");
  const ProgramIndex index = indexOf("  INCL \"" + inc + "\"\n  LOAD s0, 1\n");
  const SymbolDefinition* clear = index.definition("clear");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->role, SymbolRole::Macro);
  EXPECT_EQ(clear->place, (SourcePlace{0, 1, 0, 5}));
  EXPECT_EQ(index.hoverText("clear"), "clear MACRO reg\n    LOAD reg, 0\nENDM\nDefined in " + inc + ", line 2");
  EXPECT_TRUE(index.diagnostics.empty());
}

// The document uses the macros of its include files as the assembler does:
// no error for a use, an error in the body at the use with the file's line.
TEST(ProgramIndexMacros, UsesOfAnIncludeFilesMacrosAreCheckedAsTheAssemblerChecksThem) {
  testing::ScratchDir dir{"index-macro-use"};
  const std::string inc = dir.write("macros.psm", "put MACRO reg, v\n  LOAD reg, v\n  ENDM\n");
  const std::string source = "  INCL \"" + inc + "\"\n  put s0, 1\n  put s1, nothing\n";
  const ProgramIndex index = indexOf(source);
  EXPECT_EQ(indexErrors(index), assemblerErrors(source));
  ASSERT_EQ(index.diagnostics.size(), 1u);
  EXPECT_EQ(index.diagnostics[0].place.line, 2);
  EXPECT_EQ(index.diagnostics[0].word, "Undefined");
  EXPECT_NE(index.diagnostics[0].inMacro.find("in macro put, line 1"), std::string::npos) << index.diagnostics[0].inMacro;
  EXPECT_TRUE(index.isMacro("put"));
}

}  // namespace
}  // namespace tarvik
