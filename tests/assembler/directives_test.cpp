// Map directives (what lies behind each port) and output directives (which
// files an assembly writes): listings, error words and the recorded values.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
                            P3 = TPicoBlazeVariant::pbt3, CR = TPicoBlazeVariant::pbtC,
                            P6 = TPicoBlazeVariant::pbt6;

std::string inCwd(const std::string& name) { return (std::filesystem::current_path() / name).string(); }

TMemMapItem item(TMapKind kind, uint8_t visible, std::string inName = "", std::string outName = "") {
  TMemMapItem m;
  m.Kind = kind;
  m.Visible = visible;
  m.InName = std::move(inName);
  m.OutName = std::move(outName);
  return m;
}

TMemMapItem cell(TMapKind kind, uint8_t value, std::string name = "") {
  TMemMapItem m;
  m.Kind = kind;
  m.Value = value;
  m.InName = name;
  m.OutName = name;
  return m;
}

struct MapCase {
  const char* name;
  TPicoBlazeVariant variant;
  std::vector<std::string> lines;
  std::vector<std::string> listing;
  std::vector<std::pair<int, TMemMapItem>> entries;  // every other entry stays empty
};

void checkMap(const MapCase& c) {
  SCOPED_TRACE(c.name);
  StatementFixture fx(c.variant);
  PassTexts t = fx.run(c.lines);
  ASSERT_EQ(t.listing.size(), c.listing.size());
  for (size_t i = 0; i < c.lines.size(); ++i) {
    SCOPED_TRACE(c.lines[i]);
    EXPECT_EQ(t.listing[i], c.listing[i]);
  }
  TMemMap expected{};
  for (const auto& [port, entry] : c.entries) expected[port] = entry;
  for (int port = 0; port < kPortCount; ++port) {
    SCOPED_TRACE("port " + std::to_string(port));
    EXPECT_EQ(fx.syn.MemMap()[port], expected[port]);
  }
}

TEST(MapDirectives, PortsCombineAsDeclared) {
  const std::string out = inCwd("out.txt"), in = inCwd("in.txt");
  TMemMapItem withFiles = item(mkOutput, 1, "", "");
  withFiles.OutFile = out;
  withFiles.OutFormat = "%d";
  TMemMapItem io = item(mkInOut, 1, "pio", "pio");
  io.OutFile = out;
  io.OutFormat = "%d";
  TMemMapItem noFormat = item(mkOutput, 1);
  noFormat.OutFile = out;
  TMemMapItem input = item(mkInput, 1, "sw");
  input.InFile = in;
  const MapCase cases[] = {
      {"output port", P3, {"leds DSOUT $80"}, {"$80"}, {{0x80, item(mkOutput, 1, "", "leds")}}},
      {"output then input", P3,
       {"leds DSOUT $80", "sw DSIN $80", "DSIO $80", "DSOUT $80", "DSIN $80"},
       {"$80", "$80", "?Map", "?Map", "?Map"},
       {{0x80, item(mkInAndOut, 1, "sw", "leds")}}},
      {"input then output", P3, {"DSIN 7", "DSOUT 7"}, {"$07", "$07"}, {{7, item(mkInAndOut, 1)}}},
      {"in/out port with file and format", P3, {"pio DSIO $01, \"out.txt\", \"%d\""}, {"$01"}, {{1, io}}},
      {"output file and format", P3, {"DSOUT $01, \"out.txt\", \"%d\""}, {"$01"}, {{1, withFiles}}},
      {"output file without format", P3, {"DSOUT $01, \"out.txt\""}, {"$01"}, {{1, noFormat}}},
      {"input file", P3, {"sw DSIN 1, \"in.txt\""}, {"$01"}, {{1, input}}},
      {"file operands must be strings", P3,
       {"DSOUT 1, 5", "DSOUT 2, \"out.txt\", x", "DSIN 3, in.txt", "DSIO 4, 'a'"},
       {"?Syntax", "?Syntax", "?Syntax", "?Syntax"},
       {{1, item(mkOutput, 1)}, {2, noFormat}, {3, item(mkInput, 1)}, {4, item(mkInOut, 1)}}},
      {"hidden port", P3, {"dbg DS $10"}, {"$10"}, {{0x10, item(mkInOut, 0, "dbg", "dbg")}}},
      {"hidden port on a declared port", P3, {"DSIN $10", "DS $10"}, {"$10", ""}, {{0x10, item(mkInput, 1)}}},
      {"hidden port twice", P3, {"DS 9", "DS 9"}, {"$09", ""}, {{9, item(mkInOut, 0)}}},
      {"port outside the port space", P3,
       {"DSIN $100", "DSOUT -1", "DS 256", "DSIO $FF"},
       {"?IO Map", "?IO Map", "?IO Map", "$FF"},
       {{0xFF, item(mkInOut, 1)}}},
      {"port that is a register or condition", P3,
       {"DSIN s1", "DSOUT Z", "DS C", "DSIO ENABLE"},
       {"?Address", "?Address", "?Address", "$01"},
       {{1, item(mkInOut, 1)}}},
      {"named port is a constant for instructions", P3,
       {"leds DSOUT $80", "OUT s0, leds"},
       {"$80", "$000 $2C080"},
       {{0x80, item(mkOutput, 1, "", "leds")}}},
  };
  for (const MapCase& c : cases) checkMap(c);
}

TEST(MapDirectives, RamAndRomBlocksTakeSixteenCells) {
  std::vector<std::pair<int, TMemMapItem>> rom;
  for (int i = 0; i < 16; ++i) rom.push_back({0x30 + i, cell(mkROM, static_cast<uint8_t>(i + 1), i == 0 ? "tbl" : "")});
  std::vector<std::pair<int, TMemMapItem>> ramTop;
  for (int i = 0; i < 16; ++i) ramTop.push_back({0xF0 + i, cell(mkRAM, 0)});
  std::vector<std::pair<int, TMemMapItem>> ramThree;
  for (int i = 0; i < 16; ++i) ramThree.push_back({0x40 + i, cell(mkRAM, i == 0 ? 0xFF : i == 1 ? 2 : 0, i == 0 ? "buf" : "")});
  std::vector<std::pair<int, TMemMapItem>> romShort;
  for (int i = 0; i < 15; ++i) romShort.push_back({i, cell(mkROM, static_cast<uint8_t>(i))});
  // The sixteenth cell stays free: its comma is looked for before it is taken.

  const std::string sixteen = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
  const MapCase cases[] = {
      {"ROM with sixteen values", P3, {"tbl DSROM $30, " + sixteen}, {"$30"}, rom},
      {"ROM values keep their low byte", P3, {"DSROM 0, $101, -1,0,0,0,0,0,0,0,0,0,0,0,0,0,0"}, {"$00"},
       [] {
         std::vector<std::pair<int, TMemMapItem>> v;
         for (int i = 0; i < 16; ++i) v.push_back({i, cell(mkROM, i == 0 ? 1 : i == 1 ? 0xFF : 0)});
         return v;
       }()},
      {"ROM with fifteen values", P3, {"DSROM 0, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14"}, {"?Comma"}, romShort},
      {"ROM with seventeen values", P3, {"tbl DSROM $30, " + sixteen + ", 17"}, {"?Syntax"}, rom},
      {"RAM at the top", P3, {"DSRAM $F0"}, {"$F0"}, ramTop},
      {"RAM with three values", P3, {"buf DSRAM $40, -1, 2"}, {"$40"}, ramThree},
      {"RAM start not on a block", P3, {"DSRAM $48", "DSROM 8"}, {"?RAM Start", "?ROM Start"}, {}},
      {"RAM start outside", P3, {"DSRAM $100", "DSRAM -16", "DSROM 256"}, {"?IO Map", "?IO Map", "?IO Map"}, {}},
      {"RAM start is a register", P3, {"DSRAM s0", "DSROM NZ"}, {"?Address", "?Address"}, {}},
      {"RAM over a declared port", P3,
       {"DSIN $25", "DSRAM $20"},
       {"$25", "?IO Map"},
       {{0x20, cell(mkRAM, 0)}, {0x21, cell(mkRAM, 0)}, {0x22, cell(mkRAM, 0)}, {0x23, cell(mkRAM, 0)},
        {0x24, cell(mkRAM, 0)}, {0x25, item(mkInput, 1)}}},
  };
  for (const MapCase& c : cases) checkMap(c);
}


TMemMapItem terminalPort(uint8_t roles, std::string name = "", uint8_t bits = kDefaultTerminalBits) {
  TMemMapItem m = item(mkInOut, 0, name, name);
  m.Terminal = roles;
  m.TerminalBits = bits;
  return m;
}

TEST(MapDirectives, TerminalTakesThreeFreePortsOnce) {
  const uint8_t rxTx = kTerminalRx | kTerminalTx;
  const MapCase cases[] = {
      {"three ports", P3, {"uart DSTERM $01, $02, $03"}, {"$01"},
       {{1, terminalPort(kTerminalRx, "uart")}, {2, terminalPort(kTerminalTx, "uart")},
        {3, terminalPort(kTerminalStatus, "uart")}}},
      {"data in and out share a port", P6, {"DSTERM 1, 1, 2"}, {"$01"},
       {{1, terminalPort(rxTx)}, {2, terminalPort(kTerminalStatus)}}},
      {"transmit beside the status", P3, {"DSTERM 4, 5, 5"}, {"$04"},
       {{4, terminalPort(kTerminalRx)}, {5, terminalPort(kTerminalTx | kTerminalStatus)}}},
      {"status bits of its own", P3, {"DSTERM 1, 1, 2, 0, 7"}, {"$01"},
       {{1, terminalPort(rxTx, "", 0x70)}, {2, terminalPort(kTerminalStatus, "", 0x70)}}},
      {"receive and status on one port", P3, {"DSTERM 1, 2, 1"}, {"?Map"}, {}},
      {"a port declared before", P3, {"DSIN 2", "DSTERM 1, 2, 3", "DSTERM 5, 6, 7"}, {"$02", "?Map", "$05"},
       {{2, item(mkInput, 1)}, {5, terminalPort(kTerminalRx)}, {6, terminalPort(kTerminalTx)},
        {7, terminalPort(kTerminalStatus)}}},
      {"ports of the terminal taken afterwards", P3, {"DSTERM 1, 1, 2", "DSOUT 1", "DSIN 2", "DSIO 2"},
       {"$01", "?Map", "?Map", "?Map"}, {{1, terminalPort(rxTx)}, {2, terminalPort(kTerminalStatus)}}},
      {"a second terminal", P3, {"DSTERM 1, 1, 2", "DSTERM 8, 8, 9"}, {"$01", "?Not allowe"},
       {{1, terminalPort(rxTx)}, {2, terminalPort(kTerminalStatus)}}},
      {"ports outside, or registers", P3, {"DSTERM 1, 256, 2", "DSTERM -1, 1, 2", "DSTERM 1, s1, 2"},
       {"?IO Map", "?IO Map", "?Address"}, {}},
      {"bad status bits", P3, {"DSTERM 1, 1, 2, 3", "DSTERM 1, 1, 2, 8, 2", "DSTERM 1, 1, 2, 4, 4", "DSTERM 1, 1, 2, Z, 1"},
       {"?Comma", "?Value", "?Value", "?Value"}, {}},
  };
  for (const MapCase& c : cases) checkMap(c);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

bool noEntryRefersToABlockRam(const TMemMap& map) {
  for (const TMemMapItem& e : map)
    if (e.BRAM != nullptr) return false;
  return true;
}

TEST(MapDirectives, BlockRamIsLoadedAndOwnedByTheAssembler) {
  ScratchDir dir{"directives"};
  const std::string init = dir.write("init.txt", "@10 AA, BB\n");
  StatementFixture fx(P3);
  std::vector<std::string> log;
  fx.syn.Log = [&](const std::string& line) { log.push_back(line); };
  PassTexts t = fx.run({"blk BROM $20, 300, " + quoted(init), "small BROM $31, 16, " + quoted(init),
                        "IN s0, blk"});
  EXPECT_EQ(t.listing, (std::vector<std::string>{"$20", "$31", "$000 $04020"}));
  EXPECT_TRUE(log.empty());

  ASSERT_EQ(fx.syn.BRAMs().Count(), 2);
  TBRAM* blk = fx.syn.BRAMs()[0];
  EXPECT_EQ(blk->Port, 0x20);
  EXPECT_EQ(blk->Name, "blk");
  EXPECT_EQ(blk->Size(), 300);
  EXPECT_EQ(blk->InitFile, init);
  EXPECT_EQ(blk->Data[0x10], 0xAA);
  EXPECT_EQ(blk->Data[0x11], 0xBB);

  const TMemMap& map = fx.syn.MemMap();
  EXPECT_EQ(map[0x20].Kind, mkBRAM);
  EXPECT_EQ(map[0x20].Visible, 1);
  EXPECT_EQ(map[0x20].BRAM, blk);
  EXPECT_EQ(map[0x20].InName, "blk");
  EXPECT_EQ(map[0x20].OutName, "blk");
  EXPECT_EQ(map[0x21].Kind, mkBRAM) << "a block over 255 bytes takes the partner port";
  EXPECT_EQ(map[0x21].Visible, 1);
  EXPECT_EQ(map[0x21].BRAM, nullptr);
  EXPECT_EQ(map[0x31].BRAM, fx.syn.BRAMs()[1]);
  EXPECT_EQ(map[0x30].Kind, mkNone) << "a small block leaves its partner free";
}

TEST(MapDirectives, FailedBlockRamLineLeavesNoReference) {
  ScratchDir dir{"directives"};
  const std::string init = dir.write("init.txt", "01");
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string listing;  // of the last line
  } cases[] = {
      {"port taken", {"DSIN $20", "BROM $20, 1, " + quoted(init)}, "?IO Map"},
      {"partner taken", {"DSIN $21", "BROM $20, 256, " + quoted(init)}, "?IO Map"},
      {"partner below taken", {"DSIN $20", "BROM $21, 256, " + quoted(init)}, "?IO Map"},
      {"size is a register", {"BROM $20, s1, " + quoted(init)}, "?Size"},
      {"size is a condition", {"BROM $20, C, " + quoted(init)}, "?Size"},
      {"file is not a string", {"BROM $20, 16, init"}, "?Syntax"},
      {"file missing", {"BROM $20, 16"}, "?Comma"},
      {"size missing", {"BROM $20"}, "?Comma"},
      {"port is a register", {"BROM s2, 16, " + quoted(init)}, "?Address"},
      {"port outside", {"BROM 256, 16, " + quoted(init)}, "?IO Map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatementFixture fx(P3);
    PassTexts t = fx.run(c.lines);
    EXPECT_EQ(t.listing.back(), c.listing);
    EXPECT_EQ(fx.syn.BRAMs().Count(), 0);
    EXPECT_TRUE(noEntryRefersToABlockRam(fx.syn.MemMap()));
  }
}

TEST(MapDirectives, BlockRamLoadFailureIsLoggedNotAnError) {
  ScratchDir dir{"directives"};
  StatementFixture fx(P3);
  std::vector<std::string> log;
  fx.syn.Log = [&](const std::string& line) { log.push_back(line); };
  PassTexts t = fx.run({"rom BROM $20, 16, " + quoted(dir.file("missing.txt"))});
  EXPECT_EQ(t.listing[0], "$20");
  EXPECT_FALSE(t.errors[0]);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("Failure: in BRAM 'rom' init: ", 0), 0u) << log[0];
  EXPECT_EQ(fx.syn.BRAMs().Count(), 1);
}

TEST(MapDirectives, NamesInFrontBecomeConstantsInPassOne) {
  StatementFixture fx(P3);
  PassTexts t = fx.run({"leds DSOUT $80", "tbl DSROM $10 + $20, 0", "b BROM $44, 1, \"x\""});
  EXPECT_EQ(t.pass1, (std::vector<std::string>{" ", " ", " "}));
  EXPECT_EQ(UnpackChecked(*fx.syn.Symbols().find("LEDS")), (TValue{0x80, skConstant}));
  EXPECT_EQ(UnpackChecked(*fx.syn.Symbols().find("tbl")), (TValue{0x30, skConstant}));
  EXPECT_EQ(UnpackChecked(*fx.syn.Symbols().find("b")), (TValue{0x44, skConstant}));
  EXPECT_EQ(fx.scan("leds DSIN 1"), "?Duplicate");
}

// --- output directives ------------------------------------------------------

struct OutputCase {
  const char* name;
  TPicoBlazeVariant variant;
  std::vector<std::string> lines;
  std::vector<std::string> listing;
  std::function<void(const TSynPicoBlaze&)> check;
};

TEST(OutputDirectives, TargetsAreRecordedOnce) {
  ScratchDir dir{"directives"};
  const std::string tpl = dir.write("tpl.vhd", "template");
  const OutputCase cases[] = {
      {"command as written", P3, {"EXEC \"make  all.psm >log\"", "EXEC \"other\""}, {"", "?Not allowe"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.ExecCommand(), "make  all.psm >log"); }},
      {"command must be a string", P3, {"EXEC make"}, {"?Syntax"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.ExecCommand(), ""); }},
      {"image files expand against the current directory", P3,
       {"MEM \"a.mem\"", "HEX \"sub/a.hex\"", "SVF \"/abs/a.svf\""}, {"", "", ""},
       [](const TSynPicoBlaze& s) {
         EXPECT_EQ(s.MemFile(), inCwd("a.mem"));
         EXPECT_EQ(s.HexFile(), inCwd("sub/a.hex"));
         EXPECT_EQ(s.SvfFile(), "/abs/a.svf");
       }},
      {"each image file once", P3,
       {"MEM \"a\"", "MEM \"b\"", "HEX \"a\"", "HEX \"b\"", "SVF \"a\"", "SVF \"b\""},
       {"", "?Not allowe", "", "?Not allowe", "", "?Not allowe"},
       [](const TSynPicoBlaze& s) {
         EXPECT_EQ(s.MemFile(), inCwd("a"));
         EXPECT_EQ(s.HexFile(), inCwd("a"));
         EXPECT_EQ(s.SvfFile(), inCwd("a"));
       }},
      {"image file must be a string", P3, {"MEM 5", "HEX", "SVF a.svf"}, {"?Syntax", "?Syntax", "?Syntax"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.MemFile() + s.HexFile() + s.SvfFile(), ""); }},
      {"doubled quote in a file name", P3, {"HEX \"\"\"q.hex\""}, {""},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.HexFile(), inCwd("\"q.hex")); }},
      {"VHDL entity from the output file", P3, {"VHDL " + quoted(tpl) + ", \"gen/prog.vhd\""}, {""},
       [tpl](const TSynPicoBlaze& s) {
         EXPECT_EQ(s.VHDL().Template, tpl);
         EXPECT_EQ(s.VHDL().OutputFile, inCwd("gen/prog.vhd"));
         EXPECT_EQ(s.VHDL().Entity, "prog");
       }},
      {"VHDL entity as written", P3, {"VHDL " + quoted(tpl) + ", \"prog.vhd\", \"Top_1\"", "VHDL " + quoted(tpl) + ", \"b\""},
       {"", "?Not allowe"},
       [](const TSynPicoBlaze& s) {
         EXPECT_EQ(s.VHDL().OutputFile, inCwd("prog.vhd"));
         EXPECT_EQ(s.VHDL().Entity, "Top_1");
       }},
      {"VHDL template missing", P3, {"VHDL " + quoted(dir.file("none.vhd")) + ", \"prog.vhd\""}, {"?Not found"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.VHDL().OutputFile, ""); }},
      {"VHDL operands", P3,
       {"VHDL tpl, \"o.vhd\"", "VHDL " + quoted(tpl) + " \"o.vhd\"", "VHDL " + quoted(tpl) + ", o"},
       {"?Syntax", "?Comma", "?Not allowe"}, nullptr},
      {"VHDL output not a string", P3, {"VHDL " + quoted(tpl) + ", o"}, {"?Syntax"}, nullptr},
      {"VHDL entity not a string", P3, {"VHDL " + quoted(tpl) + ", \"o.vhd\", top"}, {"?Syntax"}, nullptr},
      {"WORDS once, a string, against the current directory", P3,
       {"words \"a.words\"", "WORDS \"b\"", "WORDS b"}, {"", "?Not allowe", "?Not allowe"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.WordsFile(), inCwd("a.words")); }},
      {"WORDS file must be a string", CR, {"WORDS 5"}, {"?Syntax"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.WordsFile(), ""); }},
      // VERILOG reads its operands as VHDL does, into a target of its own.
      {"VERILOG module from the output file, beside VHDL", P3,
       {"VHDL " + quoted(tpl) + ", \"p.vhd\"", "VERILOG " + quoted(tpl) + ", \"gen/rom.v\""}, {"", ""},
       [tpl](const TSynPicoBlaze& s) {
         EXPECT_EQ(s.Verilog().Template, tpl);
         EXPECT_EQ(s.Verilog().OutputFile, inCwd("gen/rom.v"));
         EXPECT_EQ(s.Verilog().Entity, "rom");
         EXPECT_EQ(s.VHDL().Entity, "p");
       }},
      {"VERILOG module as written, once", P6,
       {"VERILOG " + quoted(tpl) + ", \"rom.v\", \"prog_rom\"", "VERILOG " + quoted(tpl) + ", \"b\""},
       {"", "?Not allowe"},
       [](const TSynPicoBlaze& s) {
         EXPECT_EQ(s.Verilog().OutputFile, inCwd("rom.v"));
         EXPECT_EQ(s.Verilog().Entity, "prog_rom");
       }},
      {"VERILOG template missing", P3, {"VERILOG " + quoted(dir.file("none.v")) + ", \"rom.v\""}, {"?Not found"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.Verilog().OutputFile, ""); }},
      {"VERILOG operands", P3,
       {"VERILOG tpl, \"o.v\"", "VERILOG " + quoted(tpl) + " \"o.v\"", "VERILOG " + quoted(tpl) + ", o",
        "VERILOG " + quoted(tpl) + ", \"o.v\", top"},
       {"?Syntax", "?Comma", "?Not allowe", "?Not allowe"}, nullptr},
      {"VERILOG module not a string", P3, {"VERILOG " + quoted(tpl) + ", \"o.v\", top"}, {"?Syntax"}, nullptr},
      {"COE on an 18-bit core", P3, {"COE \"a.coe\"", "COE \"b.coe\""}, {"", "?Not Allowe"},
       [](const TSynPicoBlaze& s) {
         EXPECT_EQ(s.COE().FileName, inCwd("a.coe"));
         EXPECT_EQ(s.COE().Width, 18);
       }},
      {"COE width is not read on an 18-bit core", II, {"COE \"a.coe\", 16"}, {"?Syntax"},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.COE().Width, 18); }},
      {"COE default width on I", I, {"COE \"a.coe\" ; eight"}, {""},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.COE().Width, 8); }},
      {"COE width 16 on I", I, {"COE \"a.coe\", 16"}, {""},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.COE().Width, 16); }},
      {"COE width 16 on CR", CR, {"COE \"a.coe\", 8*2"}, {""},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.COE().Width, 16); }},
      {"COE width other than 8 or 16", CR, {"COE \"a.coe\", 18"}, {"?Width"}, nullptr},
      {"COE file must be a string", I, {"COE 16"}, {"?Syntax"}, nullptr},
      // The 16-bit cores step once more after the file (and width), so one
      // stray token more is passed over than on the 18-bit cores.
      {"COE passes over one more token on I", I, {"COE \"a.coe\" 5 6"}, {""}, nullptr},
      {"COE passes over one more token after the width on CR", CR, {"COE \"a.coe\", 16, 6"}, {""},
       [](const TSynPicoBlaze& s) { EXPECT_EQ(s.COE().Width, 16); }},
      {"COE stray tokens on II", II, {"COE \"a.coe\" 5 6"}, {"?Syntax"}, nullptr},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    StatementFixture fx(c.variant);
    PassTexts t = fx.run(c.lines);
    EXPECT_EQ(t.listing, c.listing);
    EXPECT_EQ(t.pass1, std::vector<std::string>(c.lines.size(), " ")) << "output directives act in pass 2";
    if (c.check) c.check(fx.syn);
  }
}

TEST(OutputDirectives, EntityAndWidthSurviveTheNextAssembly) {
  StatementFixture fx(I);
  ScratchDir dir{"directives"};
  const std::string tpl = dir.write("t.vhd", "t");
  fx.run({"VHDL " + quoted(tpl) + ", \"p.vhd\", \"top\"", "COE \"a.coe\", 16"});
  fx.syn.BeginAssembly(*fx.debugger);
  EXPECT_EQ(fx.syn.VHDL().Template, "");
  EXPECT_EQ(fx.syn.VHDL().Entity, "top");
  EXPECT_EQ(fx.syn.COE().FileName, "");
  EXPECT_EQ(fx.syn.COE().Width, 16);
}

}  // namespace
}  // namespace tarvik
