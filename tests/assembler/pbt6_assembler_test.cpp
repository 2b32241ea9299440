// What Picoblaze 6 adds to the assembler: its own names, which the other
// variants never see, and the directives that set up its core.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Keywords.h"
#include "settings/MemorySettingsStore.h"
#include "statement_fixture.h"
#include "writer_test_support.h"

namespace tarvik {
namespace {

using testing::StatementFixture;
namespace fs = std::filesystem;

constexpr TPicoBlazeVariant P6 = TPicoBlazeVariant::pbt6;

TPicoBlaze6Debugger& core(StatementFixture& fx) { return static_cast<TPicoBlaze6Debugger&>(*fx.debugger); }

// Labels spelled like the new mnemonics and directives stay labels on the
// earlier variants, in every letter case, as they were before.
TEST(Pbt6Names, AreFreeOnTheEarlierVariants) {
  const std::vector<std::string> lines = {
      "star:    JUMP star",  "regbank: JUMP regbank", "OUTK:    JUMP OUTK",  "ldret:   JUMP ldret",
      "hwbuild: JUMP hwbuild", "TESTC:   JUMP TESTC", "compc:   JUMP compc", "jumpr:   JUMP jumpr",
      "callr:   JUMP callr", "romsize: JUMP romsize", "PADSIZE: JUMP PADSIZE", "build:   JUMP build",
      "vector:  JUMP vector", "defjump: JUMP defjump"};
  for (TPicoBlazeVariant v : {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII, TPicoBlazeVariant::pbt3,
                              TPicoBlazeVariant::pbtC}) {
    SCOPED_TRACE(variantInfo(v).caption);
    StatementFixture fx(v);
    const testing::PassTexts t = fx.run(lines);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_FALSE(t.errors[i]) << lines[i] << " " << t.listing[i];
    // A new mnemonic used as one is what any unknown word was before.
    EXPECT_EQ(fx.assemble("        STAR s0, s1"), "?Colon");
    EXPECT_EQ(fx.assemble("        ROMSIZE 1024"), "?Colon");
    EXPECT_EQ(fx.assemble("        DEFJUMP 5"), "?Colon");
  }
}

TEST(Pbt6Names, ScannerKnowsThemOnlyWhileSwitchedOn) {
  TPicoBlazeScanner s;
  auto kind = [&](const char* word) {
    s.SetLine(word, 1);
    return s.GetTokenKind();
  };
  for (const char* word : {"STAR", "regbank", "OUTK", "LDRET", "JUMPR", "CALLR", "TESTC", "COMPC", "HWBUILD"})
    EXPECT_EQ(kind(word), tkIdentifier) << word;
  EXPECT_EQ(kind("ROMSIZE"), tkIdentifier);
  s.SetExtensionKeywords(true);
  for (const char* word : {"STAR", "regbank", "OUTK", "LDRET", "JUMPR", "CALLR", "TESTC", "COMPC", "HWBUILD"})
    EXPECT_EQ(kind(word), tkKey) << word;
  for (const char* word : {"ROMSIZE", "padsize", "BUILD", "vector"}) EXPECT_EQ(kind(word), tkDirective) << word;
  EXPECT_EQ(kind("Star"), tkIdentifier);  // mixed case stays a name, as for every keyword
  EXPECT_EQ(kind("LOAD"), tkKey);

  // The assembler switches the set with the variant it assembles for.
  TSynPicoBlaze syn;
  syn.SelectVariant(P6);
  EXPECT_TRUE(syn.ExtensionKeywords());
  syn.SelectVariant(TPicoBlazeVariant::pbt3);
  EXPECT_FALSE(syn.ExtensionKeywords());
}

TEST(Pbt6CoreDirectives, SetTheCoreAndListTheirValues) {
  StatementFixture fx(P6);
  const std::vector<std::string> lines = {"        ROMSIZE 1024", "        PADSIZE 64", "        BUILD $A5",
                                          "        VECTOR $200", "        JUMP $3FF", "        JUMP $400"};
  const testing::PassTexts t = fx.run(lines);
  EXPECT_EQ(t.listing, (std::vector<std::string>{"$400", "$40", "$A5", "$200", "$000 $223FF", "?Too Far"}));
  EXPECT_EQ(fx.debugger->ROMSize(), 1024);
  EXPECT_EQ(fx.debugger->ScratchPadCells(), 64);
  EXPECT_EQ(core(fx).CoreOptions(), (TCoreOptions{1024, 64, 0xA5, 0x200}));

  // The next assembly starts from the defaults again.
  fx.run({"        JUMP $FFF"});
  EXPECT_EQ(core(fx).CoreOptions(), TCoreOptions{});
  EXPECT_EQ(fx.rom(0).Opcode, 0x22FFF);

  // Defaults chosen on the command line are the start.
  core(fx).DefaultOptions = TCoreOptions{2048, 128, 7, 0x7FF};
  fx.run({"        HWBUILD s0"});
  EXPECT_EQ(core(fx).CoreOptions(), (TCoreOptions{2048, 128, 7, 0x7FF}));
  // A smaller memory from the source moves a default vector beyond it to its last word.
  fx.run({"        ROMSIZE 1024"});
  EXPECT_EQ(core(fx).CoreOptions(), (TCoreOptions{1024, 128, 7, 0x3FF}));
}

TEST(Pbt6CoreDirectives, RefuseWhatTheCoreCannotBe) {
  struct Row {
    std::vector<std::string> lines;
    std::string listing;  // of the last line
  } rows[] = {
      {{"        ROMSIZE 1000"}, "?Size"},
      {{"        ROMSIZE 8192"}, "?Size"},
      {{"        PADSIZE 512"}, "?Size"},
      {{"        BUILD 256"}, "?Value"},
      {{"        BUILD s1"}, "?Value"},
      {{"        VECTOR -1"}, "?Negative"},
      {{"        ROMSIZE 2048", "        VECTOR $800"}, "?Too Far"},
      {{"        VECTOR $800", "        ROMSIZE 2048"}, "$800"},  // the VECTOR line is the one in error
      {{"        ROMSIZE 2048", "        ROMSIZE 1024"}, "?Double"},
      {{"        BUILD 1", "        BUILD 1"}, "$01"},
      // Code beyond a smaller memory does not fit it.
      {{"        ROMSIZE 1024", "        ORG $400"}, "? > $3FF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.back());
    StatementFixture fx(P6);
    const testing::PassTexts t = fx.run(row.lines);
    EXPECT_EQ(t.listing.back(), row.listing);
  }
  StatementFixture vector(P6);
  EXPECT_EQ(vector.run({"        VECTOR $800", "        ROMSIZE 2048"}).listing[0], "?Too Far");

  // The directives belong to Picoblaze 6 only.
  StatementFixture p3(TPicoBlazeVariant::pbt3);
  EXPECT_TRUE(p3.run({"        BUILD 1"}).errors[0]);
}

// The handler usually stands after the main program, so the vector may name
// a label further down; a second VECTOR must still agree with the first.
TEST(Pbt6CoreDirectives, VectorMayNameALabelFurtherDown) {
  StatementFixture fx(P6);
  const testing::PassTexts t = fx.run({"        VECTOR isr", "        EINT", "loop:   JUMP loop",
                                       "isr:    RETI ENABLE", "        VECTOR isr", "        VECTOR loop"});
  EXPECT_EQ(t.pass1, (std::vector<std::string>(6, " ")));
  EXPECT_EQ(t.listing,
            (std::vector<std::string>{"$002", "$000 $28001", "$001 $22001", "$002 $29001", "$002", "?Double"}));
  EXPECT_EQ(core(fx).CoreOptions().InterruptVector, 2);
}

TEST(Pbt6CoreDirectives, ScratchPadUseIsNotedByFetchAndStore) {
  StatementFixture fx(P6);
  fx.run({"        LOAD s0, 1"});
  EXPECT_FALSE(fx.debugger->ScratchPadUsed());
  fx.run({"        STORE s0, $FF"});
  EXPECT_TRUE(fx.debugger->ScratchPadUsed());
}

// DEFJUMP goes through the whole driver, as tarvik-asm and the IDE
// assemble: the words are filled after the last line.
class Pbt6DefaultJump : public ::testing::Test {
 protected:
  Pbt6DefaultJump() : dir_("defjump"), old_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~Pbt6DefaultJump() override { fs::current_path(old_); }

  bool assemble(const std::vector<std::string>& source) {
    debugger_ = CreateDebugger(P6);
    listing_.clear();
    log_.clear();
    AssembleOptions options;
    options.runExec = false;
    return Assemble(syn_, source, listing_, *debugger_, [this](const std::string& l) { log_.push_back(l); },
                    settings_, options);
  }
  TROMEntry rom(int address) const {
    TROMEntry e;
    debugger_->GetROM(address, e);
    return e;
  }

  testing::ScratchDir dir_;
  fs::path old_;
  TSynPicoBlaze syn_;
  MemorySettingsStore settings_;
  std::unique_ptr<TPicoBlazeDebugger> debugger_;
  std::vector<std::string> listing_, log_;
};

TEST_F(Pbt6DefaultJump, FillsEveryUnusedWordUpToTheMemorySize) {
  ASSERT_TRUE(assemble({"        LOAD s0, 1", "        DEFJUMP stray", "        ORG $3FF", "stray:  LOAD s1, 2"}));
  EXPECT_EQ(listing_[1], "$3FF");
  ASSERT_EQ(debugger_->ROMSize(), 4096);
  EXPECT_EQ(rom(0), (TROMEntry{1, 0, 1, 0x01001}));
  EXPECT_EQ(rom(0x3FF), (TROMEntry{1, 0, 4, 0x01102}));
  // Every other word is JUMP $3FF, code of the DEFJUMP line.
  int filled = 0;
  for (int a = 1; a < 4096; ++a) {
    if (a == 0x3FF) continue;
    const TROMEntry e = rom(a);
    if (e == TROMEntry{1, 0, 2, 0x223FF}) ++filled;
  }
  EXPECT_EQ(filled, 4094);
  EXPECT_TRUE(debugger_->LineHasCode(2));

  // A smaller memory is filled to its end; a program without DEFJUMP keeps
  // its unused words empty.
  ASSERT_TRUE(assemble({"        ROMSIZE 1024", "        DEFJUMP 0", "        LOAD s0, 1"}));
  ASSERT_EQ(debugger_->ROMSize(), 1024);
  EXPECT_EQ(rom(1023), (TROMEntry{1, 0, 2, 0x22000}));
  EXPECT_EQ(rom(2).Opcode, 0x22000);
  ASSERT_TRUE(assemble({"        LOAD s0, 1"}));
  EXPECT_FALSE(rom(1).HasCode);
  EXPECT_EQ(rom(1).Opcode, 0);
}

TEST_F(Pbt6DefaultJump, SimulatorRunsAStrayJumpIntoTheFill) {
  const std::vector<std::string> source = {"        JUMP $200", "        ORG $300", "trap:   LOAD s0, $AA",
                                           "        DEFJUMP trap"};
  ASSERT_TRUE(assemble(source));
  debugger_->ResetProcessor();
  ASSERT_TRUE(debugger_->Step());  // JUMP $200
  EXPECT_EQ(debugger_->PC, 0x200);
  EXPECT_EQ(debugger_->LineOfAddress(0x200), 4);  // a filled word belongs to the DEFJUMP line
  ASSERT_TRUE(debugger_->Step());                 // the filled word
  EXPECT_EQ(debugger_->PC, 0x300);
  ASSERT_TRUE(debugger_->Step());
  EXPECT_EQ(debugger_->PC, 0x301);

  // Without the fill the same stray jump lands on no instruction.
  ASSERT_TRUE(assemble({source[0], source[1], source[2]}));
  debugger_->ResetProcessor();
  ASSERT_TRUE(debugger_->Step());
  EXPECT_FALSE(debugger_->Step());
  EXPECT_EQ(debugger_->Status, ssNoInstruction);
}

TEST_F(Pbt6DefaultJump, CoeImageHoldsTheFilledWords) {
  ASSERT_TRUE(assemble({"        ROMSIZE 1024", "        DEFJUMP stray", "        LOAD s0, 1", "stray:  JUMP stray",
                        "        COE \"fill.coe\""}));
  const std::string row = "22001, 22001, 22001, 22001, 22001, 22001, 22001, 22001, \r\n";
  std::string expected =
      "memory_initialization_radix=16;\r\nglobal_init_value=00000;\r\nmemory_initialization_vector=\r\n"
      "01001, 22001, 22001, 22001, 22001, 22001, 22001, 22001, \r\n";
  for (int line = 1; line < 127; ++line) expected += row;
  expected += "22001, 22001, 22001, 22001, 22001, 22001, 22001, 22001; \r\n";
  EXPECT_EQ(testing::slurp(dir_.path() / "fill.coe"), expected);
}

TEST(Pbt6DefaultJumpLine, RefusesWhatCannotBeFilled) {
  const struct Row {
    std::vector<std::string> lines;
    const char* listing;  // of the last line
  } rows[] = {
      {{"        DEFJUMP $FFF"}, "$FFF"},
      {{"        DEFJUMP $1000"}, "?Too Far"},
      {{"        ROMSIZE 1024", "        DEFJUMP $400"}, "?Too Far"},
      {{"        DEFJUMP -1"}, "?Negative"},
      {{"        DEFJUMP nowhere"}, "?Undefined"},
      {{"        DEFJUMP s1"}, "?Address"},
      {{"        DEFJUMP NZ"}, "?Address"},
      // Given twice it must name the same target.
      {{"x:      DEFJUMP x", "        DEFJUMP 0"}, "$000"},
      {{"        DEFJUMP 5", "        DEFJUMP 6"}, "?Double"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.back());
    StatementFixture fx(P6);
    const testing::PassTexts t = fx.run(row.lines);
    EXPECT_EQ(t.listing.back(), row.listing);
  }
}

// DSOUT kN declares constant port N of OUTK, a space of its own: the
// listing names it kN, the map holds it after the 256 ports, and its name
// stands for the number OUTK takes.
TEST(Pbt6ConstantPorts, PortDirectivesTakeTheKForm) {
  const struct Row {
    std::vector<std::string> lines;
    const char* listing;  // of the last line
    int constant;         // the constant port declared, or -1
  } rows[] = {
      {{"lamp    DSOUT k10"}, "k10", 10},
      {{"        DSOUT K0"}, "k0", 0},
      {{"        DSOUT k15, \"k15.txt\", \"%d\""}, "k15", 15},
      {{"        DSOUT k07"}, "k7", 7},
      // Beside a port of IN or OUT of the same number: nothing shared.
      {{"inp     DSIN $0A", "lamp    DSOUT k10"}, "k10", 10},
      {{"        DSOUT $03", "        DSOUT k3"}, "k3", 3},
      {{"        DSOUT k3", "        DSOUT 3"}, "$03", 3},
      // Output only, k0 to k15, each once.
      {{"        DSOUT k16"}, "?IO Map", -1},
      {{"        DSIN k3"}, "?IO Map", -1},
      {{"        DSIO k3"}, "?IO Map", -1},
      {{"        DS k3"}, "?IO Map", -1},
      {{"        DSOUT k3", "        DSOUT k3"}, "?Map", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines.back());
    StatementFixture fx(P6);
    const testing::PassTexts t = fx.run(row.lines);
    EXPECT_EQ(t.listing.back(), row.listing);
    const TMemMap& map = fx.syn.MemMap();
    for (int k = 0; k < kConstantPortCount; ++k) {
      const bool declared = k == row.constant;
      EXPECT_EQ(map[static_cast<size_t>(constantPortIndex(k))].Kind, declared ? mkOutput : mkNone) << "k" << k;
    }
  }
  // The input port $0A keeps its kind beside k10.
  StatementFixture fx(P6);
  fx.run({"inp     DSIN $0A", "lamp    DSOUT k10", "        OUTK $5A, lamp"});
  EXPECT_EQ(fx.syn.MemMap()[0x0A].Kind, mkInput);
  TROMEntry word;
  fx.debugger->GetROM(0, word);
  EXPECT_EQ(word.Opcode, 0x2B5AA);  // OUTK $5A, 10
}

// The form is Picoblaze 6's: elsewhere k3 is a name like any other.
TEST(Pbt6ConstantPorts, KFormIsANameOnOtherVariants) {
  StatementFixture fx(TPicoBlazeVariant::pbt3);
  const testing::PassTexts t = fx.run({"k3      EQU 7", "        DSOUT k3"});
  EXPECT_EQ(t.listing.back(), "$07");
  EXPECT_EQ(fx.syn.MemMap()[7].Kind, mkOutput);
}

}  // namespace
}  // namespace tarvik
