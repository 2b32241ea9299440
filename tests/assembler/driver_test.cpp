// The assembler driver: its phases and log lines, the listing, include
// files, the hand-over to the simulator object and the order of outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "processor/Errors.h"
#include "settings/MemorySettingsStore.h"
#include "simulator/Debugger.h"
#include "writer_test_support.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

const std::string kPhase1 = "Assembler Phase 1: building symbol table";
const std::string kPhase2 = "Assembler Phase 2: constructing opcodes";
const std::string kPhase3 = "Assembler Phase 3: building simulation objects";

bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// Runs in a scratch folder made the current directory, since file names in
// directives and include names resolve against it.
class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : dir_("driver"), old_(fs::current_path()) { fs::current_path(dir_.path()); }
  ~DriverTest() override { fs::current_path(old_); }

  bool assemble(const std::vector<std::string>& source, TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3) {
    if (!debugger_ || debugger_->Variant() != variant) debugger_ = CreateDebugger(variant);
    listing_.clear();
    log_.clear();
    return Assemble(assembler_, source, listing_, *debugger_, [this](const std::string& l) { log_.push_back(l); },
                    settings_, options_);
  }

  size_t countLog(std::string_view prefix) const {
    return static_cast<size_t>(
        std::count_if(log_.begin(), log_.end(), [&](const std::string& l) { return startsWith(l, prefix); }));
  }
  bool logHas(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }

  int codeWords() const {
    int n = 0;
    TROMEntry e;
    for (int a = 0; a < debugger_->ROMSize(); ++a) {
      debugger_->GetROM(a, e);
      if (e.HasCode) ++n;
    }
    return n;
  }

  void writeChainSettings() {
    const std::string key = "SVF\\Target";
    settings_.writeValue(key, "Chip", std::string("XC3S200"));
    settings_.writeValue(key, "IRLength", std::string("6"));
    settings_.writeValue(key, "ID", std::string("01414093"));
    settings_.writeValue(key, "IDCODE", std::string("09"));
    settings_.writeValue(key, "USER1", std::string("02"));
    settings_.writeValue(key, "AddressWidth", int32_t{16});
    settings_.writeValue(key, "DataWidth", int32_t{18});
    settings_.writeValue(key, "AddressFirst", int32_t{0});
  }

  ScratchDir dir_;
  fs::path old_;
  TSynPicoBlaze assembler_;
  std::unique_ptr<TPicoBlazeDebugger> debugger_;
  MemorySettingsStore settings_;
  AssembleOptions options_;
  std::vector<std::string> listing_;
  std::vector<std::string> log_;
};

TEST_F(DriverTest, EmptySourceClearsProgramAndWritesNothing) {
  debugger_ = CreateDebugger(TPicoBlazeVariant::pbt3);
  debugger_->SetROM(5, TROMEntry{1, 1, 3, 0x1234});
  EXPECT_TRUE(assemble({}));
  EXPECT_TRUE(listing_.empty());
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, kPhase2, kPhase3}));
  TROMEntry e{1, 1, 7, 7};
  debugger_->GetROM(5, e);
  EXPECT_EQ(e, TROMEntry{});
  EXPECT_EQ(dir_.entryCount(), 0u);
}

TEST_F(DriverTest, ProgramAndMapReachTheSimulator) {
  ASSERT_TRUE(assemble({"leds DSOUT $80", "start: LOAD s0, $12", "  OUT s0, leds", "  JUMP start"}))
      << ::testing::PrintToString(log_);
  EXPECT_EQ(listing_.size(), 4u);
  EXPECT_EQ(codeWords(), 3);
  TROMEntry e;
  debugger_->GetROM(1, e);
  EXPECT_EQ(e.Line, 3);
  EXPECT_TRUE(e.HasCode);
  TMemMapItem item;
  debugger_->GetMapItem(0x80, item);
  EXPECT_EQ(item.Kind, mkOutput);
  EXPECT_EQ(item.OutName, "leds");
}

TEST_F(DriverTest, PassOneErrorIsLoggedWithItsLineAndListingStaysComplete) {
  EXPECT_FALSE(assemble({"a: LOAD s0, 1", "  LOAD s1, 2", "a: LOAD s2, 3", "  LOAD s3, 4"}));
  EXPECT_EQ(listing_.size(), 4u);
  ASSERT_GE(log_.size(), 2u);
  EXPECT_EQ(log_[0], kPhase1);
  EXPECT_TRUE(startsWith(log_[1], "line 3: ?")) << log_[1];
  EXPECT_TRUE(startsWith(listing_[2], "?"));
  EXPECT_FALSE(startsWith(listing_[3], "?"));
  EXPECT_FALSE(logHas(kPhase3));
}

TEST_F(DriverTest, PassTwoOnlyErrorIsLoggedOnceAndStopsBeforePhaseThree) {
  EXPECT_FALSE(assemble({"  LOAD s0, 1", "  LOAD s0, nowhere", "  LOAD s1, 2"}));
  EXPECT_EQ(listing_.size(), 3u);
  ASSERT_EQ(log_.size(), 3u) << ::testing::PrintToString(log_);
  EXPECT_EQ(log_[0], kPhase1);
  EXPECT_EQ(log_[1], kPhase2);
  EXPECT_EQ(log_[2], "line 2: " + listing_[1]);
  EXPECT_TRUE(startsWith(listing_[1], "?"));
}

TEST_F(DriverTest, FailedAssemblyKeepsThePreviousMapButClearsTheProgram) {
  ASSERT_TRUE(assemble({"leds DSOUT $10", "  LOAD s0, 1"}));
  EXPECT_FALSE(assemble({"  LOAD s0, nowhere", "sw DSIN $20"}));
  EXPECT_EQ(codeWords(), 0);
  TMemMapItem item;
  debugger_->GetMapItem(0x10, item);
  EXPECT_EQ(item.Kind, mkOutput);
  debugger_->GetMapItem(0x20, item);
  EXPECT_EQ(item.Kind, mkNone);
}

TEST_F(DriverTest, FailedAssemblyLeavesNoReferenceToFreedBlockRams) {
  spit("init.txt", "01 02");
  ASSERT_TRUE(assemble({"blk BROM $30, 16, \"init.txt\"", "  LOAD s0, 1"}));
  TMemMapItem item;
  debugger_->GetMapItem(0x30, item);
  ASSERT_NE(item.BRAM, nullptr);
  // The next assembly frees that block RAM; the kept map forgets it and a
  // read reports the missing object instead of touching freed memory.
  EXPECT_FALSE(assemble({"  LOAD s0, nowhere"}));
  debugger_->GetMapItem(0x30, item);
  EXPECT_EQ(item.Kind, mkBRAM);
  EXPECT_EQ(item.BRAM, nullptr);
  EXPECT_THROW(debugger_->ReadData(0x30), EIO);
}

TEST_F(DriverTest, IncludeErrorNamesFileAndLine) {
  spit("inc.psm", "va EQU 1\r\nvb EQU 2\r\n; comment\r\n\r\nx y\r\nvc EQU 3\r\n");
  EXPECT_FALSE(assemble({"  INCL \"inc.psm\"", "  LOAD s0, vc"}));
  ASSERT_EQ(countLog("Include file:"), 1u) << ::testing::PrintToString(log_);
  auto line = *std::find_if(log_.begin(), log_.end(), [](auto& l) { return startsWith(l, "Include file:"); });
  EXPECT_TRUE(startsWith(line, "Include file:'inc.psm', line 5: ?")) << line;
  // The include file adds nothing to the listing, and later lines still count.
  EXPECT_EQ(listing_.size(), 2u);
  EXPECT_FALSE(startsWith(listing_[1], "?")) << listing_[1];
}

TEST_F(DriverTest, IncludeNamedTwiceIsReadOnce) {
  // A second reading would define "val" again and fail with "Duplicate".
  spit("inc.psm", "val EQU 5\r\n");
  EXPECT_TRUE(assemble({"  INCL \"inc.psm\", \"inc.psm\"", "  INCL \"inc.psm\"", "  LOAD s0, val"}))
      << ::testing::PrintToString(log_);
  EXPECT_EQ(assembler_.Includes().size(), 3u);
  TROMEntry e;
  debugger_->GetROM(0, e);
  EXPECT_EQ(e.Opcode & 0xFF, 5);
}

TEST_F(DriverTest, IncludeInsideIncludeIsNotRead) {
  spit("outer.psm", "  INCL \"inner.psm\"\r\nouter EQU 1\r\n");
  spit("inner.psm", "inner EQU 2\r\nbroken broken\r\n");
  EXPECT_FALSE(assemble({"  INCL \"outer.psm\"", "  LOAD s0, outer", "  LOAD s1, inner"}));
  EXPECT_EQ(assembler_.Includes(), (std::vector<std::string>{"outer.psm", "inner.psm"}));
  // Said once, so the "?Undefined" of "inner" has its reason beside it.
  EXPECT_EQ(countLog("Include file:"), 1u) << ::testing::PrintToString(log_);
  EXPECT_TRUE(logHas("Include file:'outer.psm', line 1: INCL inside an include file is not read: 'inner.psm'"))
      << ::testing::PrintToString(log_);
  ASSERT_EQ(listing_.size(), 3u);
  EXPECT_FALSE(startsWith(listing_[1], "?")) << listing_[1];
  EXPECT_TRUE(startsWith(listing_[2], "?")) << listing_[2];
  EXPECT_EQ(countLog("line "), 1u);
}

TEST_F(DriverTest, NestedIncludesAreNotedOnceAndNotWhenTheSourceReadsThemItself) {
  spit("a.psm", "  INCL \"deep1.psm\"\r\n  INCL \"deep2.psm\"\r\n");
  spit("b.psm", "  INCL \"deep3.psm\"\r\n");
  for (const char* name : {"deep1.psm", "deep2.psm", "deep3.psm"}) spit(name, "x EQU 1\r\n");
  EXPECT_TRUE(assemble({"  INCL \"a.psm\", \"b.psm\""}));
  EXPECT_EQ(log_, (std::vector<std::string>{
                      kPhase1, "Include file:'a.psm', line 1: INCL inside an include file is not read: 'deep1.psm'",
                      kPhase2, kPhase3}));
  // Named by the source too: it is read, so nothing needs saying.
  spit("c.psm", "  INCL \"d.psm\"\r\n");
  spit("d.psm", "dval EQU 4\r\n");
  EXPECT_TRUE(assemble({"  INCL \"c.psm\", \"d.psm\"", "  LOAD s0, dval"}));
  EXPECT_EQ(countLog("Include file:"), 0u) << ::testing::PrintToString(log_);
}

TEST_F(DriverTest, LineHoldingANulByteIsALineError) {
  using namespace std::string_literals;
  // The scanner ends a line at NUL, so "JUMP nowhere" would never be checked.
  spit("inc.psm", "ok EQU 1\r\nv EQU 2\0 JUMP nowhere\r\n"s);
  EXPECT_FALSE(assemble({"  INCL \"inc.psm\"", "  LOAD s0, 1\0JUMP nowhere"s, "  LOAD s1, ok"}));
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, "Include file:'inc.psm', line 2: ?NUL byte", kPhase2,
                                            "line 2: ?NUL byte"}));
  EXPECT_EQ(listing_.size(), 3u);
  EXPECT_EQ(listing_[1], "?NUL byte");
  EXPECT_FALSE(startsWith(listing_[2], "?")) << listing_[2];
}

TEST_F(DriverTest, CodeAndDirectivesInIncludeProduceNothing) {
  spit("inc.psm",
       "port DSOUT $10\r\n  LOAD s0, 1\r\nlbl: ADD s0, 1\r\n  HEX \"inc.hex\"\r\n  MEM \"inc.mem\"\r\n"
       "  EXEC \"touch executed\"\r\nram DSRAM $40\r\n");
  ASSERT_TRUE(assemble({"  INCL \"inc.psm\"", "  OUT s0, port"})) << ::testing::PrintToString(log_);
  EXPECT_EQ(codeWords(), 1);  // the OUT of the main source only
  TROMEntry e;
  debugger_->GetROM(0, e);
  EXPECT_EQ(e.Line, 2);
  TMemMapItem item;
  for (int port : {0x10, 0x40, 0x4F}) {
    debugger_->GetMapItem(port, item);
    EXPECT_EQ(item.Kind, mkNone) << port;
  }
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, kPhase2, kPhase3}));
  EXPECT_FALSE(fs::exists("inc.hex"));
  EXPECT_FALSE(fs::exists("inc.mem"));
}

// An assembler whose include file disappears once its INCL line has been
// scanned, as when another program deletes it during the assembly.
class VanishingInclude : public TSynPicoBlaze {
 public:
  void ScanSymbols(const std::string& line, int index, std::string& out, TPicoBlazeDebugger& debugger) override {
    TSynPicoBlaze::ScanSymbols(line, index, out, debugger);
    if (line.find("INCL") != std::string::npos) fs::remove("gone.psm");
  }
};

TEST_F(DriverTest, IncludeThatCannotBeReadIsLoggedAndFailsTheAssembly) {
  spit("gone.psm", "val EQU 1\r\n");
  VanishingInclude assembler;
  debugger_ = CreateDebugger(TPicoBlazeVariant::pbt3);
  EXPECT_FALSE(Assemble(assembler, {"  INCL \"gone.psm\"", "  LOAD s0, 1"}, listing_, *debugger_,
                        [this](const std::string& l) { log_.push_back(l); }, settings_));
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1,
                                            "Failure: Cannot open file \"" + (dir_.path() / "gone.psm").string() +
                                                "\". No such file or directory",
                                            kPhase2}));
  EXPECT_EQ(listing_.size(), 2u);
}

TEST_F(DriverTest, IncludeThatIsNoPlainFileIsNotRead) {
  // Reading a device to its end would never finish.
  EXPECT_FALSE(assemble({"  INCL \"/dev/zero\"", "  LOAD s0, 1"}));
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, "Failure: Cannot open file \"/dev/zero\". Not a regular file",
                                            kPhase2}));
}

std::string repeatedLine(const std::string& line, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += line + "\r\n";
  return s;
}

TEST_F(DriverTest, OutputsRunInFixedOrderThenTheCommand) {
  writeChainSettings();
  spit("tpl.vhd", "{begin template}\r\n-- {name} {INIT_00}\r\n");
  spit("tpl.v", "{begin template}\r\n// {name} {INIT_00}\r\n");
  const std::string p = dir_.path().string() + "/";
  // The caller's own WORDS and Verilog files follow those of the source.
  options_.wordsFile = p + "extra.words";
  options_.verilog = {p + "tpl.v", p + "extra.v", "extra_rom"};
  // Directives in the opposite order of the outputs.
  ASSERT_TRUE(assemble({"  EXEC \"true\"", "  SVF \"p.svf\"", "  VERILOG \"tpl.v\", \"p.v\"", "  WORDS \"p.words\"",
                        "  HEX \"p.hex\"", "  VHDL \"tpl.vhd\", \"p.vhd\"", "  MEM \"p.mem\"", "  COE \"p.coe\"",
                        "  LOAD s0, $12"}))
      << ::testing::PrintToString(log_);
  const std::vector<std::string> expected = {
      kPhase1,
      kPhase2,
      kPhase3,
      "Assembler saving to COEF Target: \"" + p + "p.coe\"",
      "Assembler saving to MEM file: \"" + p + "p.mem\"",
      "Assembler reading VHDL skeleton: \"" + p + "tpl.vhd\"",
      "Assembler saving to VHDL target: \"" + p + "p.vhd\"",
      "Assembler saving to HEX Target: \"" + p + "p.hex\"",
      "Assembler saving to WORDS file: \"" + p + "p.words\"",
      "Assembler saving to WORDS file: \"" + p + "extra.words\"",
      "Assembler reading Verilog skeleton: \"" + p + "tpl.v\"",
      "Assembler saving to Verilog target: \"" + p + "p.v\"",
      "Assembler reading Verilog skeleton: \"" + p + "tpl.v\"",
      "Assembler saving to Verilog target: \"" + p + "extra.v\"",
      "Assembler saving to SVF Target: \"" + p + "p.svf\"",
      "Executing: 'true'",
  };
  EXPECT_EQ(log_, expected);
  for (const char* f : {"p.coe", "p.mem", "p.vhd", "p.hex", "p.words", "p.v", "p.svf"}) EXPECT_TRUE(fs::exists(f)) << f;
  // The writers read the program back from the simulator.
  EXPECT_EQ(slurp("p.vhd"), "-- p " + std::string(62, '0') + "12\r\n");
  EXPECT_EQ(slurp("p.v"), "// p " + std::string(62, '0') + "12\r\n");
  EXPECT_EQ(slurp("extra.v"), "// extra_rom " + std::string(62, '0') + "12\r\n");
  EXPECT_EQ(slurp("p.words"), "00012\r\n" + repeatedLine("00000", 1023));
  EXPECT_EQ(slurp("extra.words"), slurp("p.words"));
  EXPECT_TRUE(slurp("p.coe").starts_with("memory_initialization_radix=16;\r\nglobal_init_value=00000;\r\n"
                                         "memory_initialization_vector=\r\n00012, 00000, "));
}

TEST_F(DriverTest, AbortedSvfSkipsTheCommand) {
  // No chain in the store: SVF gives up, and the command that would load
  // its file is not started.
  settings_.writeValue("SVF\\Target", "Chip", std::string("XC3S200"));
  EXPECT_TRUE(assemble({"  SVF \"p.svf\"", "  EXEC \"touch done\"", "  HEX \"p.hex\""}));
  EXPECT_EQ(countLog("Failure: "), 1u) << ::testing::PrintToString(log_);
  EXPECT_EQ(countLog("Executing"), 0u);
  EXPECT_EQ(countLog("Can not execute"), 0u);
  EXPECT_TRUE(fs::exists("p.hex"));
  EXPECT_FALSE(fs::exists("p.svf"));
}

TEST_F(DriverTest, UnwritableOutputIsLoggedAndTheNextOneStillRuns) {
  ASSERT_TRUE(assemble({"  COE \"no/such/dir/p.coe\"", "  MEM \"p.mem\"", "  LOAD s0, 1"}));
  auto failure = std::find_if(log_.begin(), log_.end(), [](auto& l) { return startsWith(l, "Failure: "); });
  ASSERT_NE(failure, log_.end()) << ::testing::PrintToString(log_);
  EXPECT_TRUE(startsWith(*(failure - 1), "Assembler saving to COEF Target: "));
  ASSERT_NE(failure + 1, log_.end());
  EXPECT_TRUE(startsWith(*(failure + 1), "Assembler saving to MEM file: "));
  EXPECT_TRUE(fs::exists("p.mem"));
}

TEST_F(DriverTest, CommandThatCannotStartIsLoggedAndTheResultStaysTrue) {
  EXPECT_TRUE(assemble({"  EXEC \"tarvik-no-such-program --flag\"", "  LOAD s0, 1"}));
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_.back(),
            "Can not execute: 'tarvik-no-such-program --flag'; reason: 'No such file or directory'");
}

TEST_F(DriverTest, OutputsAreNotWrittenWhenTheCallerSaysSo) {
  options_.writeOutputs = false;
  options_.runExec = false;
  EXPECT_TRUE(assemble({"  HEX \"p.hex\"", "  COE \"p.coe\"", "  EXEC \"true\"", "  LOAD s0, 1"}));
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, kPhase2, kPhase3}));
  EXPECT_FALSE(fs::exists("p.hex"));
  EXPECT_FALSE(fs::exists("p.coe"));
}

TEST_F(DriverTest, CommandIsNotStartedWhenTheCallerSaysSo) {
  options_.runExec = false;
  EXPECT_TRUE(assemble({"  EXEC \"tarvik-no-such-program\"", "  LOAD s0, 1"}));
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, kPhase2, kPhase3}));
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", from)) {
    lines.push_back(text.substr(from, end - from));
    from = end + 2;
  }
  EXPECT_EQ(from, text.size()) << "the last line ends with CR LF";
  return lines;
}

std::string repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// Picoblaze 6 images of every memory size hold the whole memory: a jump to
// the last word at 0, a word at the last address, zeros between. SVF puts the
// 12-bit word address above the 18 data bits.
TEST_F(DriverTest, Pbt6ImagesHoldTheWholeMemory) {
  const std::string key = "SVF\\Target";
  settings_.writeValue(key, "Chip", std::string("XC6SLX9"));
  settings_.writeValue(key, "IRLength", std::string("6"));
  settings_.writeValue(key, "ID", std::string("24001093"));
  settings_.writeValue(key, "IDCODE", std::string("09"));
  settings_.writeValue(key, "USER1", std::string("02"));
  settings_.writeValue(key, "AddressWidth", int32_t{18});
  settings_.writeValue(key, "DataWidth", int32_t{12});
  settings_.writeValue(key, "AddressFirst", int32_t{0});
  struct Row {
    const char* romSize;  // the directive's line, or none for the default
    int words;
    const char* last;  // the last address
    // Hand-derived: MEM's first and last line, HEX's first and last record,
    // COE's first line of words, SVF's first and last scan.
    const char *mem0, *memN, *hex0, *hexN, *coe0, *svf0, *svfN;
  } rows[] = {
      {"  ROMSIZE 1024", 1024, "$3FF", "@0000  000223FF ", "@0FC0  ", ";10000000FF23", ";1007F000", "223FF, ",
       "SDR 30 TDI (000223FF) ;", "SDR 30 TDI (0FFEABCD) ;"},
      {"  ROMSIZE 2048", 2048, "$7FF", "@0000  000227FF ", "@1FC0  ", ";10000000FF27", ";100FF000", "227FF, ",
       "SDR 30 TDI (000227FF) ;", "SDR 30 TDI (1FFEABCD) ;"},
      {"", 4096, "$FFF", "@0000  00022FFF ", "@3FC0  ", ";10000000FF2F", ";101FF000", "22FFF, ",
       "SDR 30 TDI (00022FFF) ;", "SDR 30 TDI (3FFEABCD) ;"},
  };
  const char* checksums[] = {"CD", "C9", "C1"};  // of the first record; the last one's is 7F at every size
  for (size_t r = 0; r < std::size(rows); ++r) {
    const Row& row = rows[r];
    SCOPED_TRACE(row.words);
    ASSERT_TRUE(assemble({row.romSize, "  MEM \"p.mem\"", "  HEX \"p.hex\"", "  COE \"p.coe\"", "  SVF \"p.svf\"",
                          "  WORDS \"p.words\"",
                          std::string("  JUMP ") + row.last, std::string("  ORG ") + row.last, "  INST $2ABCD"},
                         TPicoBlazeVariant::pbt6))
        << ::testing::PrintToString(log_);

    const std::vector<std::string> mem = crlfLines(slurp("p.mem"));
    ASSERT_EQ(mem.size(), static_cast<size_t>(row.words / 16));
    EXPECT_EQ(mem.front(), row.mem0 + repeated("00000000 ", 15));
    EXPECT_EQ(mem[1], "@0040  " + repeated("00000000 ", 16));
    EXPECT_EQ(mem.back(), row.memN + repeated("00000000 ", 15) + "0002ABCD ");

    const std::vector<std::string> hex = crlfLines(slurp("p.hex"));
    ASSERT_EQ(hex.size(), static_cast<size_t>(row.words / 8 + 1));
    EXPECT_EQ(hex.front(), row.hex0 + repeated("0000", 7) + checksums[r]);
    EXPECT_EQ(hex[hex.size() - 2], row.hexN + repeated("0000", 7) + "CDAB7F");
    EXPECT_EQ(hex.back(), ";00000001FF");

    const std::vector<std::string> coe = crlfLines(slurp("p.coe"));
    ASSERT_EQ(coe.size(), static_cast<size_t>(3 + row.words / 8));
    EXPECT_EQ(coe[1], "global_init_value=00000;");
    EXPECT_EQ(coe[3], row.coe0 + repeated("00000, ", 7));
    EXPECT_EQ(coe.back(), repeated("00000, ", 7) + "2ABCD; ");

    // One word a line, every address: what $readmemh of the memory reads.
    const std::vector<std::string> words = crlfLines(slurp("p.words"));
    ASSERT_EQ(words.size(), static_cast<size_t>(row.words));
    EXPECT_EQ(words.front(), std::string(row.coe0, 5));
    EXPECT_EQ(words[1], "00000");
    EXPECT_EQ(words.back(), "2ABCD");

    std::vector<std::string> scans;
    for (const std::string& line : crlfLines(slurp("p.svf")))
      if (line.starts_with("SDR 30 ")) scans.push_back(line);
    ASSERT_EQ(scans.size(), static_cast<size_t>(row.words));
    EXPECT_EQ(scans.front(), row.svf0);
    EXPECT_EQ(scans[0x3FF], row.words == 1024 ? row.svfN : "SDR 30 TDI (0FFC0000) ;");
    EXPECT_EQ(scans.back(), row.svfN);
  }
}

// A source's relative file names are taken from its own folder, whatever the
// working folder is: a same-named file beside the working folder is a decoy.
TEST_F(DriverTest, RelativeNamesAreTakenFromTheSourceFolder) {
  const fs::path proj = dir_.path() / "proj";
  fs::create_directory(proj);
  spit(proj / "lib.psm", "val EQU $21\r\n");
  spit("lib.psm", "val EQU $99\r\n");
  spit(proj / "init.txt", "5A\r\n");
  spit(proj / "in.txt", "1\r\n");
  spit(proj / "tpl.vhd", "{begin template}\r\nentity {name}\r\n");
  assembler_.SetSearchFolders(proj.string());
  ASSERT_TRUE(assemble({"  INCL \"lib.psm\"", "inp DSIN $01, \"in.txt\"", "outp DSOUT $02, \"out.log\"",
                        "blk BROM $04, 16, \"init.txt\"", "  MEM \"p.mem\"", "  HEX \"p.hex\"", "  COE \"p.coe\"",
                        "  VHDL \"tpl.vhd\", \"p.vhd\"", "  LOAD s0, val"}))
      << ::testing::PrintToString(log_);
  TROMEntry e;
  debugger_->GetROM(0, e);
  EXPECT_EQ(e.Opcode & 0xFF, 0x21u);
  TMemMapItem item;
  debugger_->GetMapItem(0x01, item);
  EXPECT_EQ(item.InFile, (proj / "in.txt").string());
  debugger_->GetMapItem(0x02, item);
  EXPECT_EQ(item.OutFile, (proj / "out.log").string());
  debugger_->GetMapItem(0x04, item);
  ASSERT_NE(item.BRAM, nullptr);
  EXPECT_EQ(item.BRAM->InitFile, (proj / "init.txt").string());
  for (const char* name : {"p.mem", "p.hex", "p.coe", "p.vhd"}) {
    EXPECT_TRUE(fs::exists(proj / name)) << name;
    EXPECT_FALSE(fs::exists(dir_.path() / name)) << name;
  }
  EXPECT_EQ(slurp(proj / "p.vhd"), "entity p\r\n");
}

TEST_F(DriverTest, IncludeFoldersAreSearchedAfterTheSourceFolderInTheirOrder) {
  for (const char* folder : {"src", "inc1", "inc2"}) fs::create_directory(dir_.path() / folder);
  spit("inc1/second.psm", "val EQU 1\r\n");
  spit("inc2/second.psm", "val EQU 2\r\n");
  spit("inc2/third.psm", "other EQU 3\r\n");
  spit("src/own.psm", "mine EQU 4\r\n");
  spit("inc1/own.psm", "mine EQU 5\r\n");
  const std::string src = (dir_.path() / "src").string();
  assembler_.SetSearchFolders(src, {(dir_.path() / "inc1").string(), "inc2"});
  ASSERT_TRUE(assemble({"  INCL \"second.psm\", \"third.psm\", \"own.psm\"", "  LOAD s0, val", "  LOAD s1, other",
                        "  LOAD s2, mine"}))
      << ::testing::PrintToString(log_);
  TROMEntry e;
  for (int a : {0, 1, 2}) {
    debugger_->GetROM(a, e);
    EXPECT_EQ(e.Opcode & 0xFF, static_cast<uint32_t>(a == 0 ? 1 : a == 1 ? 3 : 4)) << a;
  }
  EXPECT_EQ(assembler_.IncludePaths(), (std::vector<std::string>{(dir_.path() / "inc1/second.psm").string(),
                                                                  (dir_.path() / "inc2/third.psm").string(),
                                                                  src + "/own.psm"}));
  // Found nowhere: the line fails as before.
  EXPECT_FALSE(assemble({"  INCL \"nowhere.psm\""}));
  EXPECT_TRUE(logHas("line 1: ?Not found")) << ::testing::PrintToString(log_);
}

TEST_F(DriverTest, IncludeNamedInsideAnIncludeFileIsTakenFromThatFilesFolder) {
  fs::create_directories(dir_.path() / "lib");
  spit("lib/outer.psm", "  INCL \"inner.psm\"\r\nouter EQU 1\r\n");
  spit("lib/inner.psm", "inner EQU 2\r\n");
  // Found beside outer.psm: noted as not read, not refused as missing.
  ASSERT_TRUE(assemble({"  INCL \"lib/outer.psm\"", "  LOAD s0, outer"})) << ::testing::PrintToString(log_);
  EXPECT_TRUE(logHas("Include file:'lib/outer.psm', line 1: INCL inside an include file is not read: 'inner.psm'"))
      << ::testing::PrintToString(log_);
}

// ORG may name a label defined further down, as KCPSM6's ADDRESS may.
TEST_F(DriverTest, OrgMayNameALabelDefinedLater) {
  ASSERT_TRUE(assemble({"  ORG after", "  LOAD s0, 5", "  ORG $080", "  LOAD s1, 6", "after:"}))
      << ::testing::PrintToString(log_);
  const std::map<int, uint32_t> forward = [&] {
    std::map<int, uint32_t> words;
    TROMEntry e;
    for (int a = 0; a < debugger_->ROMSize(); ++a) {
      debugger_->GetROM(a, e);
      if (e.HasCode) words[a] = static_cast<uint32_t>(e.Opcode);
    }
    return words;
  }();
  EXPECT_EQ(forward, (std::map<int, uint32_t>{{0x080, 0x00106}, {0x081, 0x00005}}));
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, kPhase2, kPhase3}));
  // A label that moves with the ORG that names it has no place: the rounds
  // end, and the lines say why.
  EXPECT_FALSE(assemble({"  ORG x", "  LOAD s0, 5", "x:"}));
  EXPECT_GE(countLog("line "), 1u) << ::testing::PrintToString(log_);
  // A name defined nowhere is still undefined, reported once per pass
  // however many rounds pass 1 took.
  EXPECT_FALSE(assemble({"  ORG nowhere", "  LOAD s0, 5"}));
  EXPECT_EQ(log_, (std::vector<std::string>{kPhase1, "line 1: ?Undefined", kPhase2, "line 1: ?Undefined"}));
}

}  // namespace
}  // namespace tarvik
