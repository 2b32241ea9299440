// The pass protocol of the statement assembler: labels, EQU, ORG, INCL, the
// texts of pass 1 and pass 2 per line, and what one assembly leaves for the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembler/Evaluator.h"
#include "statement_fixture.h"
#include "support/ScratchDir.h"

namespace tarvik {
namespace {

using testing::PassTexts;
using testing::ScratchDir;
using testing::StatementFixture;

constexpr TPicoBlazeVariant I = TPicoBlazeVariant::pbtI, II = TPicoBlazeVariant::pbtII,
                            P3 = TPicoBlazeVariant::pbt3, CR = TPicoBlazeVariant::pbtC;

struct ProgramCase {
  const char* name;
  TPicoBlazeVariant variant;
  std::vector<std::string> lines;
  std::vector<std::string> pass1;    // ScanSymbols texts
  std::vector<std::string> listing;  // AssembleLine texts
};

void checkProgram(const ProgramCase& c) {
  SCOPED_TRACE(c.name);
  StatementFixture fx(c.variant);
  PassTexts t = fx.run(c.lines);
  ASSERT_EQ(c.pass1.size(), c.lines.size());
  ASSERT_EQ(c.listing.size(), c.lines.size());
  for (size_t i = 0; i < c.lines.size(); ++i) {
    SCOPED_TRACE(c.lines[i]);
    EXPECT_EQ(t.pass1[i], c.pass1[i]);
    EXPECT_EQ(t.listing[i], c.listing[i]);
    EXPECT_EQ(t.errors[i], !c.listing[i].empty() && c.listing[i][0] == '?');
  }
}

TEST(StatementPasses, EquatesListTheirValuesAndCatchRedefinition) {
  const ProgramCase cases[] = {
      {"value, register and wide value", P3,
       {"five EQU 5", "cnt EQU s3", "ten equ sA", "big EQU $1234", "lab: LOAD s0, five", "where EQU lab"},
       {" ", " ", " ", " ", " ", " "},
       {"$05", "s3", "sA", "$1234", "$000 $00005", "$00"}},
      {"two-digit register names", II, {"r EQU s03", "top EQU s1F"}, {" ", " "}, {"s03", "s1F"}},
      {"eight is a register symbol on CR", CR, {"x EQU s8"}, {" "}, {"s8"}},
      {"same name twice", P3, {"x EQU 5", "x EQU 6"}, {" ", "?Duplicate"}, {"$05", "?Double"}},
      {"same name, same value", P3, {"x EQU 5", "x EQU 5"}, {" ", "?Duplicate"}, {"$05", "$05"}},
      {"same value through a name", P3, {"x EQU 5", "y EQU 5", "x EQU (y)"}, {" ", " ", "?Duplicate"},
       {"$05", "$05", "$05"}},
      {"computed differs in kind", P3, {"x EQU 5", "x EQU 4+1"}, {" ", "?Duplicate"}, {"$05", "?Double"}},
      {"forward reference", P3, {"a EQU b", "b EQU 1"}, {"?Undefined", " "}, {"?Phasing", "$01"}},
      {"value outside 18 bits", P3, {"neg EQU -1", "wide EQU $40000"}, {" ", " "}, {"?Double", "?Double"}},
      {"without a name", P3, {"EQU 5"}, {"?Equate"}, {"?Equate"}},
      {"name is a mnemonic in mixed case", P3, {"Load EQU 5"}, {"?Duplicate"}, {"?Unexpected"}},
      {"register with an alias already", P3, {"cnt EQU s3", "tmp EQU s3"}, {" ", "?Reg Name"}, {"s3", "s3"}},
      // $200005 spills into the kind bits and unpacks as an option of value 5:
      // its own line fails, and RETI takes only the option bit of it.
      {"wide value read back as an option", P3, {"opt EQU $200005", "RETI opt"}, {" ", " "},
       {"?Double", "$000 $38001"}},
  };
  for (const ProgramCase& c : cases) checkProgram(c);
}

TEST(StatementPasses, LabelsOriginsAndStatementStarts) {
  const ProgramCase cases[] = {
      {"labels before and after use", I,
       {"start: JUMP next", "next:", "  JUMP start ; back"},
       {" ", " ", " "},
       {"$00 $8101", "", "$01 $8100"}},
      {"label defined twice", I, {"a: LOAD s0, 1", "a: LOAD s0, 2"}, {" ", "?Label"}, {"$00 $0001", "?Phasing"}},
      {"label on an equate", I, {"k EQU 3", "k: LOAD s0, 1"}, {" ", "?Label"}, {"$03", "?Label"}},
      {"label spelled like a mnemonic", I, {"Load: LOAD s0, 1"}, {"?Label"}, {"?Unexpected"}},
      {"label without its colon", I, {"loop LOAD s0, 1", "JUMP loop"}, {" ", " "}, {"?Colon", "?Undefined"}},
      {"mis-typed mnemonic", I, {"  LAOD s0, 1"}, {"?Syntax"}, {"?Colon"}},
      {"identifier after identifier", I, {"foo bar"}, {"?Syntax"}, {"?Colon"}},
      {"mnemonic and directive in mixed case", I, {"Load s0, 1", "x Equ 5", "  Org 5"}, {"?Syntax", "?Syntax", " "},
       {"?Colon", "?Colon", "?Colon"}},
      {"tokens that cannot start a statement", I, {", LOAD s0, 1", "5", ":", "#"}, {" ", " ", " ", " "},
       {"?Syntax", "?Syntax", "?Syntax", "?Syntax"}},
      {"origin moves the next address", P3,
       {"ORG $10", "here: LOAD s0, 1", "JUMP here"},
       {" ", " ", " "},
       {"$010", "$010 $00001", "$011 $34010"}},
      {"origin listed with two digits", I, {"ORG $10"}, {" "}, {"$10"}},
      {"origin to a register", P3, {"ORG s1", "x: LOAD s0, 1"}, {" ", " "}, {"?Address", "?Phasing"}},
      {"origin at the end of memory", I,
       {"ORG $100", "LOAD s0, 1"},
       {"? > $0FF", " "},
       {"? > $0FF", "?Map"}},
      {"origin beyond the end on 3", P3, {"ORG 1024"}, {"? > $3FF"}, {"? > $3FF"}},
      {"origin below zero", I,
       {"ORG -1", "LOAD s0, 1", "JUMP 0"},
       {" ", " ", " "},
       {"$FFFFFFFF", "?Map", "$00 $8100"}},
      {"origin at the largest counter: no next address", P3,
       {"ORG $7FFFFFFF", "LOAD s0, 1", "LOAD s0, 2", "x: LOAD s0, 3"},
       {"? > $3FF", "? > $3FF", "? > $3FF", "? > $3FF"},
       {"? > $3FF", "? > $3FF", "? > $3FF", "?Label"}},
      {"past the last address", I,
       {"ORG $FF", "LOAD s0, 1", "LOAD s0, 2"},
       {" ", " ", " "},
       {"$FF", "$FF $0001", "?Map"}},
      {"two instructions at one address", I,
       {"LOAD s0, 1", "ORG 0", "LOAD s0, 2"},
       {" ", " ", " "},
       {"$00 $0001", "$00", "?In Use"}},
      {"forward origin shifts pass 2 only", P3,
       {"ORG later", "here: LOAD s0, 1", "later EQU 5"},
       {"?Undefined", " ", " "},
       {"$005", "?Phasing", "$05"}},
      {"a failed line still takes its address", I,
       {"JUMP $100", "LOAD s0, 1"},
       {" ", " "},
       {"?Too Far", "$01 $0001"}},
      {"reserved words without an effect", I,
       {"END", "INC", "MACRO", "END LOAD s0, 1", "; comment only", ""},
       {" ", " ", " ", " ", " ", " "},
       {"", "", "", "$00 $0001", "", ""}},
      {"conversion error cut to ten characters", I, {"LOAD s0, $"}, {" "}, {"?'$' is not"}},
  };
  for (const ProgramCase& c : cases) checkProgram(c);
}

TEST(StatementPasses, ErrorListingKeepsTenCharacters) {
  EXPECT_EQ(errorListing("Not allowed"), "?Not allowe");
  EXPECT_EQ(errorListing("Register2"), "?Register2");
  EXPECT_EQ(errorListing(""), "?");
}

TEST(StatementPasses, DequotingTakesDoubledQuotesAsOne) {
  const struct {
    const char* token;
    const char* text;
  } rows[] = {
      {R"("out.txt")", "out.txt"},
      {R"("")", ""},
      {R"("""x")", "\"x"},
      {R"("a""b")", "a\"b"},
      {R"("open)", "open"},
      {R"(plain)", "plain"},
      {R"("a" tail)", "a"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(dequoted(row.token), row.text);
  }
}

TEST(StatementPasses, RegisterAliasComesFromEquatesOfRegisters) {
  StatementFixture fx(P3);
  fx.run({"cnt EQU s3", "Tmp EQU sF", "k EQU 3"});
  EXPECT_EQ(fx.syn.GetRegisterAlias(3), "cnt");
  EXPECT_EQ(fx.syn.GetRegisterAlias(15), "Tmp") << "the alias is the name as written";
  EXPECT_EQ(fx.syn.GetRegisterAlias(0), "");
  EXPECT_EQ(fx.syn.GetRegisterAlias(-1), "");
  EXPECT_EQ(fx.syn.GetRegisterAlias(32), "");
  fx.syn.SetRegisterAlias(32, "ignored");
  fx.syn.SetRegisterAlias(4, "four");
  EXPECT_EQ(fx.syn.GetRegisterAlias(4), "four");
  // The alias makes the name a register operand.
  EXPECT_EQ(fx.assemble("LOAD cnt, Tmp"), "$000 $013F0");
}

TEST(StatementPasses, LineIndexZeroRestartsTheLocationCounter) {
  StatementFixture fx(I);
  fx.syn.BeginAssembly(*fx.debugger);
  fx.syn.State().LocationCounter = 0x20;
  EXPECT_EQ(fx.scan("here: LOAD s0, 1", 3), " ");
  EXPECT_EQ(fx.syn.LocationCounter(), 0x21);
  EXPECT_EQ(fx.scan("there: LOAD s0, 1", 0), " ");
  EXPECT_EQ(fx.syn.LocationCounter(), 1);
  EXPECT_EQ(UnpackChecked(*fx.syn.Symbols().find("HERE")), (TValue{0x20, skLabel}));
  EXPECT_EQ(UnpackChecked(*fx.syn.Symbols().find("there")), (TValue{0, skLabel}));
}

TEST(StatementPasses, PassZeroDefinesThePredefinedSymbols) {
  struct Row {
    TPicoBlazeVariant variant;
    const char* name;
    bool defined;
    TValue value;
  };
  const Row rows[] = {
      {I, "SF", true, {15, skRegister}},   {I, "S01", false, {}},
      {II, "S1F", true, {31, skRegister}}, {II, "S1", false, {}},
      {CR, "S8", true, {8, skRegister}},   {CR, "S10", false, {}},
      {P3, "C", true, {6, skCondition}},   {P3, "NZ", true, {5, skCondition}},
      {P3, "ENABLE", true, {1, skOption}}, {P3, "DISABLE", true, {0, skOption}},
      {P3, "ORG", true, {0, skDirective}}, {P3, "END", true, {0, skDirective}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(variantInfo(row.variant).memberName) + " " + row.name);
    StatementFixture fx(row.variant);
    fx.syn.BeginAssembly(*fx.debugger);
    std::optional<uint32_t> word = fx.syn.Symbols().find(row.name);
    ASSERT_EQ(word.has_value(), row.defined);
    if (row.defined) {
      EXPECT_EQ(UnpackChecked(*word), row.value);
    }
  }
  // Mnemonics carry the selected variant's base opcode and their form.
  StatementFixture fx(CR);
  fx.syn.BeginAssembly(*fx.debugger);
  uint32_t call = *fx.syn.Symbols().find("CALL");
  EXPECT_EQ(UnpackValue(call), 0xD800);
  EXPECT_EQ(UnpackForm(call), ofCall);
}

TEST(StatementPasses, SelectVariantIgnoresValuesOutsideTheFour) {
  TSynPicoBlaze syn;
  syn.SelectVariant(TPicoBlazeVariant::pbt3);
  syn.SelectVariant(TPicoBlazeVariant::none);
  syn.SelectVariant(static_cast<TPicoBlazeVariant>(7));
  EXPECT_EQ(syn.HighestAddress(), 1023);
  EXPECT_EQ(syn.AddressDigits(), 3);
  EXPECT_EQ(syn.State().Opcodes[slFetch], 0x06000u);
  syn.SelectVariant(TPicoBlazeVariant::pbtC);
  EXPECT_EQ(syn.HighestAddress(), 255);
  EXPECT_EQ(syn.AddressDigits(), 2);
}

TEST(StatementPasses, ScratchPadFlagFollowsFetchAndStore) {
  StatementFixture fx(P3);
  fx.run({"LOAD s0, 1", "IN s1, 2"});
  EXPECT_FALSE(fx.debugger->ScratchPadUsed());
  fx.run({"STORE s0, $3F"});
  EXPECT_TRUE(fx.debugger->ScratchPadUsed());
  // Each assembly starts with the flag cleared: a program without FETCH or
  // STORE gets no scratch-pad panel, whatever the simulator ran before.
  fx.run({"LOAD s0, 1"});
  EXPECT_FALSE(fx.debugger->ScratchPadUsed());
  fx.run({"FETCH s0, 1"});
  EXPECT_TRUE(fx.debugger->ScratchPadUsed());
  fx.syn.BeginAssembly(*fx.debugger);
  EXPECT_FALSE(fx.debugger->ScratchPadUsed()) << "pass 0 clears it for the new program";
}


std::string quoted(const std::string& text) { return "\"" + text + "\""; }

TEST(StatementPasses, IncludeFilesAreCollectedInPassOne) {
  ScratchDir dir{"stmt"};
  const std::string a = dir.write("a.psm", ""), b = dir.write("b.psm", "");
  const std::string missing = dir.file("missing.psm");
  StatementFixture fx(P3);
  PassTexts t = fx.run({
      "INCL " + quoted(a),
      "  INCL " + quoted(a) + ", " + quoted(b) + " ; again, and one more",
      "INCL " + quoted(missing),
      "INCL a.psm",
      "INCL " + quoted(dir.file("")),  // a folder is not a file
  });
  EXPECT_EQ(t.pass1, (std::vector<std::string>{" ", " ", "?Not found", "?Syntax", "?Not found"}));
  EXPECT_EQ(t.listing, (std::vector<std::string>{"", "", "", "?Syntax", ""}));
  EXPECT_EQ(fx.syn.Includes(), (std::vector<std::string>{a, a, b})) << "in source order, twice if named twice";
}

TEST(StatementPasses, IncludeNamesStayAsWritten) {
  ScratchDir dir{"stmt"};
  dir.write("inc.psm", "");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  StatementFixture fx(I);
  PassTexts t = fx.run({"INCL \"inc.psm\""});
  std::filesystem::current_path(previous);
  EXPECT_EQ(t.pass1[0], " ");
  EXPECT_EQ(fx.syn.Includes(), std::vector<std::string>{"inc.psm"});
}

TEST(StatementPasses, EndAssemblyHandsOverTheMapAndReleasesSymbols) {
  StatementFixture fx(P3);
  fx.run({"leds DSOUT $80", "here: LOAD s0, 1"});
  TMemMap map{};
  fx.syn.EndAssembly(map);
  EXPECT_EQ(map[0x80].Kind, mkOutput);
  EXPECT_EQ(map[0x80].OutName, "leds");
  EXPECT_EQ(map, fx.syn.MemMap());
  EXPECT_TRUE(fx.syn.Symbols().empty());
}

TEST(StatementPasses, BeginAssemblyLeavesNothingOfTheLastAssembly) {
  ScratchDir dir{"stmt"};
  const std::string tpl = dir.write("tpl.vhd", "x");
  const std::string init = dir.write("b.txt", "01 02");
  const std::string inc = dir.write("inc.psm", "");
  StatementFixture fx(I);
  PassTexts t = fx.run({
      "sw DSIN $10, " + quoted(dir.file("in.txt")),
      "leds DSOUT $11, " + quoted(dir.file("out.txt")) + ", \"%d\"",
      "ram DSRAM $20, 1, 2",
      "blk BROM $40, 300, " + quoted(init),
      "cnt EQU s3",
      "INCL " + quoted(inc),
      "EXEC \"make\"",
      "MEM \"a.mem\"",
      "HEX \"a.hex\"",
      "SVF \"a.svf\"",
      "VHDL " + quoted(tpl) + ", \"out.vhd\", \"ent\"",
      "COE \"a.coe\", 16",
      "lbl: LOAD s0, 1",
  });
  for (size_t i = 0; i < t.listing.size(); ++i) ASSERT_FALSE(t.errors[i]) << i << ": " << t.listing[i];
  ASSERT_EQ(fx.syn.BRAMs().Count(), 1);

  fx.syn.BeginAssembly(*fx.debugger);
  for (int port = 0; port < kPortCount; ++port) {
    SCOPED_TRACE(port);
    EXPECT_EQ(fx.syn.MemMap()[port], TMemMapItem{});
  }
  EXPECT_EQ(fx.syn.BRAMs().Count(), 0);
  EXPECT_TRUE(fx.syn.Includes().empty());
  EXPECT_EQ(fx.syn.ExecCommand(), "");
  EXPECT_EQ(fx.syn.MemFile(), "");
  EXPECT_EQ(fx.syn.HexFile(), "");
  EXPECT_EQ(fx.syn.SvfFile(), "");
  EXPECT_EQ(fx.syn.VHDL().Template, "");
  EXPECT_EQ(fx.syn.VHDL().OutputFile, "");
  EXPECT_EQ(fx.syn.COE().FileName, "");
  EXPECT_EQ(fx.syn.GetRegisterAlias(3), "");
  EXPECT_FALSE(fx.syn.Symbols().contains("LBL"));
  EXPECT_FALSE(fx.syn.Symbols().contains("SW"));
  // The same directives are allowed again in the new assembly.
  EXPECT_EQ(fx.assemble("HEX \"b.hex\"", 0), "");
}

}  // namespace
}  // namespace tarvik
