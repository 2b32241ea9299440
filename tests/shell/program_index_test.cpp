// The program index behind the editor's diagnostics, hovers, go to
// definition and completion: line errors as the assembler reports them,
// names with their places and values, include files as the driver reads them.
#include "shell/ProgramIndex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/Encoding.h"
#include "assembler/Evaluator.h"
#include "assembler/StatementLine.h"
#include "assembler/SymbolTable.h"
#include "assembler/SynPicoBlaze.h"
#include "assemble_support.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

using ::testing::ElementsAre;
using testing::ScratchDir;
using testing::AssemblyOutcome;
using testing::assembleLines;
using testing::splitAtNewlines;

ProgramIndex indexOf(const std::string& text, TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3) {
  ProgramIndexer indexer;
  return indexer.build(splitAtNewlines(text), variant);
}

// "line:word" for every diagnostic, 1-based lines.
std::vector<std::string> problems(const ProgramIndex& index) {
  std::vector<std::string> out;
  for (const LineDiagnostic& d : index.diagnostics) out.push_back(std::to_string(d.place.line + 1) + ":" + d.word);
  return out;
}

struct DiagnosticCase {
  const char* name;
  TPicoBlazeVariant variant;
  const char* source;
  std::vector<std::string> expected;
};

TEST(ProgramIndexDiagnostics, LineErrorsOfBothPhasesOncePerDistinctText) {
  const DiagnosticCase cases[] = {
      {"clean", TPicoBlazeVariant::pbt3, "start: LOAD s0, 5\n  JUMP start\n", {}},
      {"mistyped mnemonic", TPicoBlazeVariant::pbt3, "  LOAD s0, 5\n  LAOD s1, 2\n", {"2:Syntax", "2:Colon"}},
      // Phase 1 says Duplicate, phase 2 Double: both belong to the line.
      {"equate twice", TPicoBlazeVariant::pbt3, "x EQU 5\nx EQU 6\n", {"2:Duplicate", "2:Double"}},
      // The same text from both phases is one problem.
      {"org too far", TPicoBlazeVariant::pbtI, "  ORG $100\n", {"1: > $0FF"}},
      {"undefined operand", TPicoBlazeVariant::pbt3, "  LOAD s0, nowhere\n", {"1:Undefined"}},
      {"label used before it is defined", TPicoBlazeVariant::pbt3, "  JUMP later\nlater: RET\n", {}},
      {"instruction the variant lacks", TPicoBlazeVariant::pbtI, "  TEST s0, 1\n", {"1:Opcode"}},
      {"same on a variant that has it", TPicoBlazeVariant::pbt3, "  TEST s0, 1\n", {}},
      {"register beyond pbtC", TPicoBlazeVariant::pbtC, "  LOAD s9, 1\n", {"1:Register"}},
      {"two programs words at one address", TPicoBlazeVariant::pbt3, "  LOAD s0, 1\n  ORG 0\n  LOAD s1, 2\n",
       {"3:In Use"}},
      {"errors in source order", TPicoBlazeVariant::pbt3, "  LOAD s0,\n ok: RET\n  JUMP ok ok\n",
       {"1:Syntax", "3:Syntax"}},      // As the assembler driver: ORG may name a label further down.
      {"org naming a later label", TPicoBlazeVariant::pbt3,
       "  ORG after\n  LOAD s0, 5\n  ORG $080\n  LOAD s1, 6\nafter:\n", {}},
      {"org naming a name defined nowhere", TPicoBlazeVariant::pbt3, "  ORG nowhere\n", {"1:Undefined"}},
  };
  for (const DiagnosticCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(problems(indexOf(c.source, c.variant)), c.expected);
  }
}

TEST(ProgramIndexDiagnostics, MarkTheLineTextWithoutItsBlanks) {
  const ProgramIndex index = indexOf("\tLOAD s0,   \n");
  ASSERT_EQ(index.problemCount(), 1);
  EXPECT_EQ(index.diagnostics[0].place, (SourcePlace{-1, 0, 1, 8}));
  EXPECT_EQ(index.diagnostics[0].text(index.files),
            "Syntax: A token stands where the statement cannot take it.");
}

// Every message word the assembler and the evaluator raise, as a line shows
// it (cut to 10 characters), has its sentence.
TEST(ErrorExplanation, KnowsEveryWordTheAssemblerRaises) {
  const std::vector<std::string> words = {
      kMsgOpcode, kMsgTooFar, kMsgAddress, kMsgOption, kMsgRegister, kMsgValue, kMsgSyntax, kMsgOperand2,
      kMsgRegister2, kMsgInUse, kMsgNegative, kMsgPort, std::string(msg::kNumber), std::string(msg::kChar),
      std::string(msg::kSyntax), std::string(msg::kClosing), std::string(msg::kUndefined),
      std::string(msg::kOpcode), std::string(msg::kLabel), std::string(msg::kRegister), std::string(msg::kComma),
      std::string(msg::kUnexpected), std::string(msg::kDivision), std::string(msg::kOverflow), stmt::kEquate,
      stmt::kRegName, stmt::kLabel, stmt::kSyntax, stmt::kNotFound, stmt::kPhasing, stmt::kDouble,
      stmt::kAddress, stmt::kColon, stmt::kIOMap, stmt::kROMStart, stmt::kRAMStart, stmt::kMap, stmt::kSize,
      stmt::kNotAllowed, stmt::kCOENotAllowed, stmt::kWidth, std::string(kDuplicateMessage), kNulByteError};
  for (const std::string& word : words) {
    const std::string shown = errorListing(word).substr(1);
    SCOPED_TRACE(shown);
    EXPECT_FALSE(errorExplanation(shown).empty());
  }
  // Words that carry a value, and the two spellings of "not allowed".
  EXPECT_EQ(errorExplanation(" > $3FF"), "The address lies at or beyond the end of the program memory.");
  EXPECT_EQ(errorExplanation("'12x' is n"), "The text is not a valid integer value.");
  EXPECT_EQ(errorExplanation("Not allowe"), "This output file or command is named a second time.");
  EXPECT_EQ(errorExplanation("Not Allowe"), "The COE file is named a second time.");
  EXPECT_EQ(errorExplanation("Nonsense"), "");
}

TEST(ProgramIndexSymbols, DefinitionsValuesAndHoverTexts) {
  const ProgramIndex index = indexOf(
      "count EQU 10\n"
      "cnt EQU s3\n"
      "leds DSOUT $01\n"
      "keys DSIN $80\n"
      "buf DSRAM $C0\n"
      "start: LOAD cnt, count\n"
      "  OUT cnt, leds\n"
      "  JUMP start\n");
  ASSERT_EQ(index.problemCount(), 0) << index.diagnostics[0].word;
  EXPECT_EQ(index.hoverText("COUNT"), "count = $0A (10)\nDefined in line 1");
  EXPECT_EQ(index.hoverText("cnt"), "cnt = register s3\nDefined in line 2");
  EXPECT_EQ(index.hoverText("leds"), "leds: output port $01\nDefined in line 3");
  EXPECT_EQ(index.hoverText("keys"), "keys: input port $80\nDefined in line 4");
  EXPECT_EQ(index.hoverText("buf"), "buf: RAM block at $C0\nDefined in line 5");
  EXPECT_EQ(index.hoverText("start"), "start: label at $000\nDefined in line 6");
  EXPECT_EQ(index.hoverText("s3"), "s3: register 3, named cnt");
  EXPECT_EQ(index.hoverText("S4"), "s4: register 4");
  EXPECT_EQ(index.hoverText("nothing"), "");
  EXPECT_EQ(index.hoverText("EQU"), "");

  // Picoblaze 6: a constant port of OUTK by its k name, beside a port of IN.
  const ProgramIndex six = indexOf("inp DSIN $0A\nlamp DSOUT k10\nleds DSOUT $03\n  OUTK 1, lamp\n", TPicoBlazeVariant::pbt6);
  ASSERT_EQ(six.problemCount(), 0) << six.diagnostics[0].word;
  EXPECT_EQ(six.hoverText("lamp"), "lamp: constant port k10\nDefined in line 2");
  EXPECT_EQ(six.hoverText("inp"), "inp: input port $0A\nDefined in line 1");
  EXPECT_EQ(six.hoverText("leds"), "leds: output port $03\nDefined in line 3");

  const SymbolDefinition* start = index.definition("START");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->role, SymbolRole::Label);
  EXPECT_EQ(start->place, (SourcePlace{-1, 5, 0, 5}));
  EXPECT_EQ(index.definition("cnt")->role, SymbolRole::RegisterAlias);
  // Every identifier spelled so, the definition itself included.
  EXPECT_THAT(index.references("cnt"), ElementsAre(SourcePlace{-1, 1, 0, 3}, SourcePlace{-1, 5, 12, 3},
                                                   SourcePlace{-1, 6, 6, 3}));
}

TEST(ProgramIndexSymbols, ValuesFollowTheVariantAndFailedDefinitionsSaySo) {
  const ProgramIndex wide = indexOf("  ORG $123\nhere: LOAD s01, 1\nr EQU s1F\n", TPicoBlazeVariant::pbtII);
  EXPECT_EQ(wide.hoverText("here"), "here: label at $123\nDefined in line 2");
  EXPECT_EQ(wide.hoverText("r"), "r = register s1F\nDefined in line 3");
  EXPECT_EQ(wide.hoverText("s01"), "s01: register 1");

  const ProgramIndex failed = indexOf("a EQU b\nLoad: RET\n");
  EXPECT_EQ(failed.hoverText("a"), "a: its definition has an error\nDefined in line 1");
  EXPECT_EQ(failed.hoverText("s9"), "s9: register 9");
  EXPECT_EQ(indexOf("", TPicoBlazeVariant::pbtC).hoverText("s9"), "s9: register 9, not an operand on Picoblaze CR");
}

TEST(ProgramIndexSymbols, ScratchPadAddressesAreTheDirectOperandsOfStoreAndFetch) {
  const ProgramIndex index = indexOf(
      "counter EQU $10\n"        // 1
      "limit EQU 20\n"           // 2
      "other EQU 3\n"            // 3
      "ptr EQU s1\n"             // 4
      "  STORE s0, counter\n"    // 5
      "  fetch s2, $2A ; note\n"  // 6
      "  LOAD s0, limit\n"       // 7
      "  STORE s0, ptr\n"        // 8
      "  FETCH s0, other+1\n"    // 9
      "  OUT s0, 7\n"            // 10
      "  FETCH s0, s1\n"         // 11
      "  FETCH s3, limit\n");    // 12
  ASSERT_EQ(index.problemCount(), 0) << index.diagnostics[0].word;
  struct NameCase {
    const char* word;
    int32_t address;
  } names[] = {
      {"counter", 0x10}, {"COUNTER", 0x10},
      {"limit", 20},       // a load elsewhere does not matter
      {"other", -1},       // only inside an expression
      {"ptr", -1},         // a register that holds the address
      {"nothing", -1},
  };
  for (const NameCase& c : names) EXPECT_EQ(index.scratchAddressNamed(c.word), c.address) << c.word;

  struct PlaceCase {
    int line, column;
    int32_t address;
  } places[] = {
      {4, 12, 0x10}, {4, 18, 0x10},  // on the name, first and last byte
      {4, 19, -1},   {4, 8, -1},     // after it; on the register
      {5, 12, 0x2A}, {5, 14, 0x2A},  // a number
      {9, 10, -1},                   // the port of OUT
      {6, 12, -1},                   // the LOAD's constant
      {7, 12, -1},   {10, 12, -1},   // registers that hold the address
      {11, 12, 20},
  };
  for (const PlaceCase& c : places)
    EXPECT_EQ(index.scratchAddressAt(c.line, c.column), c.address) << c.line + 1 << ":" << c.column;
}

TEST(MnemonicHelp, OperandFormsFromTheVariantTables) {
  EXPECT_EQ(mnemonicHelp("load", TPicoBlazeVariant::pbt3),
            "LOAD sX, kk\nLOAD sX, sY\nsX, sY: s0..sF; kk: constant $00..$FF (Picoblaze 3)");
  EXPECT_EQ(mnemonicHelp("JUMP", TPicoBlazeVariant::pbtI),
            "JUMP aaa\nJUMP cc, aaa\naaa: address $00..$FF; cc: Z, NZ, C, NC (Picoblaze I)");
  EXPECT_EQ(mnemonicHelp("ADD", TPicoBlazeVariant::pbtII),
            "ADD sX, kk\nADD sX, sY\nsX, sY: s00..s1F; kk: constant $00..$FF (Picoblaze II)");
  EXPECT_EQ(mnemonicHelp("FETCH", TPicoBlazeVariant::pbt3),
            "FETCH sX, pp\nFETCH sX, sY\nsX, sY: s0..sF; pp: scratch-pad address $00..$3F (Picoblaze 3)");
  EXPECT_EQ(mnemonicHelp("SR0", TPicoBlazeVariant::pbtC), "SR0 sX\nsX: s0..s7 (Picoblaze CR)");
  EXPECT_EQ(mnemonicHelp("RETI", TPicoBlazeVariant::pbt3), "RETI ENABLE\nRETI DISABLE\n(Picoblaze 3)");
  EXPECT_EQ(mnemonicHelp("TEST", TPicoBlazeVariant::pbtI), "TEST: not an instruction of Picoblaze I.");
  EXPECT_EQ(mnemonicHelp("FETCH", TPicoBlazeVariant::pbtC), "FETCH: not an instruction of Picoblaze CR.");
  EXPECT_EQ(mnemonicHelp("outk", TPicoBlazeVariant::pbt6), "OUTK kk, p\nkk: constant $00..$FF; p: constant port 0..15, apart from the ports of OUT (Picoblaze 6)");
  EXPECT_EQ(mnemonicHelp("REGBANK", TPicoBlazeVariant::pbt6), "REGBANK A\nREGBANK B\nA, B: the register bank (Picoblaze 6)");
  EXPECT_EQ(mnemonicHelp("OUTK", TPicoBlazeVariant::pbt3), "OUTK: not an instruction of Picoblaze 3.");
  EXPECT_EQ(mnemonicHelp("EQU", TPicoBlazeVariant::pbt3), "");
  // The index answers for a mnemonic as well.
  EXPECT_EQ(indexOf("", TPicoBlazeVariant::pbtI).hoverText("test"), "TEST: not an instruction of Picoblaze I.");
}

TEST(ProgramIndexCompletion, OffersTheVariantsWordsAndNamesDefinedAnywhere) {
  const ProgramIndex index = indexOf("  JUMP fin\ncounter EQU 3\nfin: RET\n", TPicoBlazeVariant::pbtC);
  const std::vector<std::string> words = index.completionWords();
  auto has = [&](const std::string& w) { return std::find(words.begin(), words.end(), w) != words.end(); };
  EXPECT_TRUE(has("fin"));
  EXPECT_TRUE(has("counter"));
  EXPECT_TRUE(has("LOAD"));
  EXPECT_TRUE(has("s7"));
  EXPECT_FALSE(has("s8"));      // pbtC has eight operand registers
  EXPECT_FALSE(has("TEST"));    // nor TEST
  EXPECT_TRUE(has("DSOUT"));
  EXPECT_TRUE(has("NZ"));
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end(),
                             [](const std::string& a, const std::string& b) { return upperCase(a) < upperCase(b); }));
  // A name spelled like a word of the language is offered once.
  const std::vector<std::string> again = indexOf("load2 EQU 1\nc EQU 2\n").completionWords();
  EXPECT_EQ(std::count_if(again.begin(), again.end(), [](const std::string& w) { return upperCase(w) == "C"; }), 1);
}

class ProgramIndexIncludes : public ::testing::Test {
 protected:
  ScratchDir dir{"index"};
};

TEST_F(ProgramIndexIncludes, ReadAsTheDriverReadsThemAndMarkedAtTheirInclLine) {
  const std::string nested = dir.write("nested.psm", "deep EQU 1\n");
  const std::string inc = dir.write("inc.psm", "limit EQU $20\nhelper: RET\n  bad bad\n  INCL \"" + nested + "\"\n");
  const ProgramIndex index = indexOf(
      "  LOAD s0, limit\n"
      "  INCL \"" + inc + "\"\n"
      "  INCL \"" + inc + "\"\n"
      "  CALL helper\n"
      "  LOAD s1, deep\n");
  ASSERT_EQ(index.files, std::vector<std::string>{inc});
  // The include file's error once, on the line that first names the file;
  // its nested include is not read, so "deep" is undefined.
  EXPECT_EQ(problems(index), (std::vector<std::string>{"2:Syntax", "5:Undefined"}));
  EXPECT_EQ(index.diagnostics[0].file, 0);
  EXPECT_EQ(index.diagnostics[0].text(index.files),
            "In " + inc + ", line 3: Syntax: A token stands where the statement cannot take it.");
  const SymbolDefinition* limit = index.definition("limit");
  ASSERT_NE(limit, nullptr);
  EXPECT_EQ(limit->place, (SourcePlace{0, 0, 0, 5}));
  EXPECT_EQ(index.hoverText("limit"), "limit = $20 (32)\nDefined in " + inc + ", line 1");
  EXPECT_EQ(index.hoverText("helper"), "helper: label at $000\nDefined in " + inc + ", line 2");
  EXPECT_EQ(index.definition("deep"), nullptr);
  EXPECT_THAT(index.references("limit"), ElementsAre(SourcePlace{-1, 0, 11, 5}, SourcePlace{0, 0, 0, 5}));
}

// A name inside an include file is taken from that file's folder, by the
// index as by the driver: the nested file below is found (and, being nested,
// not read), so neither reports "Not found".
TEST_F(ProgramIndexIncludes, NamesInsideAnIncludeFileAreTakenFromItsFolderAsInAnAssembly) {
  std::filesystem::create_directories(dir.path() / "sub");
  dir.write("sub/nested.psm", "deep EQU 1\n");
  const std::string inc = dir.write("sub/inc.psm", "limit EQU 2\n  INCL \"nested.psm\"\n");
  const std::string source = "  LOAD s0, limit\n  INCL \"" + inc + "\"\n";
  const AssemblyOutcome assembly = assembleLines(splitAtNewlines(source), TPicoBlazeVariant::pbt3);
  EXPECT_TRUE(assembly.ok);
  EXPECT_THAT(assembly.log, ::testing::Contains("Include file:'" + inc +
                                                "', line 2: INCL inside an include file is not read: 'nested.psm'"));
  EXPECT_EQ(problems(indexOf(source)), std::vector<std::string>{});
}

TEST_F(ProgramIndexIncludes, AMissingFileIsTheInclLinesOwnError) {
  const ProgramIndex index = indexOf("  INCL \"" + dir.file("gone.psm") + "\"\n");
  EXPECT_EQ(problems(index), std::vector<std::string>{"1:Not found"});
  EXPECT_TRUE(index.files.empty());
}

// Slices give the same index as one go, and starting again drops the run in
// progress, as a keystroke during a run does.
TEST(ProgramIndexer, SlicedAndRestartedRunsGiveTheIndexOfTheLastText) {
  std::vector<std::string> first, second;
  for (int i = 0; i < 300; ++i) {
    first.push_back("l" + std::to_string(i) + ": LOAD s0, " + std::to_string(i));
    second.push_back(i % 50 == 7 ? "  oops" : "m" + std::to_string(i) + ": JUMP m" + std::to_string(299 - i));
  }
  ProgramIndexer whole;
  const ProgramIndex expected = whole.build(second, TPicoBlazeVariant::pbt3);
  ASSERT_EQ(expected.problemCount(), 12);  // six "Colon", six "Undefined"

  ProgramIndexer sliced;
  sliced.start(first, TPicoBlazeVariant::pbt3);
  EXPECT_FALSE(sliced.step(100));
  EXPECT_TRUE(sliced.running());
  sliced.start(second, TPicoBlazeVariant::pbt3);
  int slices = 0;
  while (!sliced.step(37)) ++slices;
  EXPECT_GT(slices, 10);
  const ProgramIndex got = sliced.take();
  EXPECT_EQ(problems(got), problems(expected));
  ASSERT_EQ(got.definitions.size(), expected.definitions.size());
  for (size_t i = 0; i < got.definitions.size(); ++i) {
    EXPECT_EQ(got.definitions[i].name, expected.definitions[i].name);
    EXPECT_EQ(got.definitions[i].value, expected.definitions[i].value);
    EXPECT_TRUE(got.definitions[i].known);
  }
  // 299 lines above it, six of them without an instruction.
  EXPECT_EQ(got.hoverText("m299"), "m299: label at $125\nDefined in line 300");
  // A second run on the same indexer starts from a clean assembler.
  EXPECT_EQ(sliced.build({"x EQU 1"}, TPicoBlazeVariant::pbtI).problemCount(), 0);
  EXPECT_EQ(sliced.build({"x EQU 1"}, TPicoBlazeVariant::pbtI).problemCount(), 0);
}

TEST(ProgramIndexer, AnInvalidVariantGivesAnEmptyIndex) {
  ProgramIndexer indexer;
  const ProgramIndex index = indexer.build({"  LAOD"}, TPicoBlazeVariant::none);
  EXPECT_EQ(index.problemCount(), 0);
  EXPECT_TRUE(index.definitions.empty());
  EXPECT_EQ(index.hoverText("LOAD"), "");
}

}  // namespace
}  // namespace tarvik
