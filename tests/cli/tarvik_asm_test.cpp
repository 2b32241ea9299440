// tarvik-asm run as a process: options, exit status, the log on stdout, the
// files it writes and the command it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings/SvfPlayer.h"
#include "settings/qt/QtSettingsStore.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;
using testing::splitAtNewlines;
using testing::ToolRun;
namespace fs = std::filesystem;

// Each test works in its own folder, with its own settings file so that the
// user's store is never read or written.
class TarvikAsm : public ::testing::Test {
 protected:
  ToolRun run(std::vector<std::string> args) {
    return testing::runTool(TARVIK_ASM_EXE, std::move(args), dir.path(), settingsFile);
  }

  void source(const std::string& name, const std::vector<std::string>& text) {
    std::string bytes;
    for (const std::string& l : text) bytes += l + "\r\n";
    dir.write(name, bytes);
  }

  ScratchDir dir{"asm_cli"};
  const std::string settingsFile = dir.file("settings.ini");
};

const std::string kPhase1 = "Assembler Phase 1: building symbol table";
const std::string kPhase2 = "Assembler Phase 2: constructing opcodes";
const std::string kPhase3 = "Assembler Phase 3: building simulation objects";

TEST_F(TarvikAsm, HelpAndVersion) {
  ToolRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"--variant", "--listing FILE", "--no-exec", "--format FILE", "--import-kcpsm IN -o OUT"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  ToolRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("tarvik-asm ")) << version.out;
  EXPECT_GT(version.out.size(), std::string("tarvik-asm \n").size());
}

TEST_F(TarvikAsm, SourceToolOptionsGoToTheSourceTools) {
  // Not assembled: no phase lines, and the named files are what changes.
  source("k.psm", {"start: LOAD s0, 01", "  JUMP start"});
  ToolRun import = run({"--import-kcpsm", "k.psm", "-o", "converted.psm"});
  EXPECT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.out.find("Assembler Phase"), std::string::npos) << import.out;
  EXPECT_TRUE(fs::exists(dir.path() / "converted.psm"));
  ToolRun missing = run({"--format", "missing.psm"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.out.empty()) << missing.out;
  EXPECT_NE(missing.err.find("missing.psm"), std::string::npos) << missing.err;
  // The "=" spelling reaches the source tools too, instead of being taken
  // for an unknown assembler option.
  ToolRun joined = run({"--format=converted.psm"});
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_EQ(joined.out.find("Assembler Phase"), std::string::npos) << joined.out;
}

TEST_F(TarvikAsm, FileNamedLikeAnOptionAfterTheEndOfOptions) {
  source("-odd.psm", {"  LOAD s0, 1"});
  ToolRun r = run({"--no-exec", "--", "-odd.psm"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(TarvikAsm, UsageAndFileErrorsExitWithTwo) {
  source("ok.psm", {"  LOAD s0, 1"});
  struct Row {
    std::vector<std::string> args;
    const char* message;
  } rows[] = {
      {{}, "no source file"},
      {{"--variant"}, "--variant needs a value"},
      {{"--variant", "7", "ok.psm"}, "unknown variant"},
      {{"--variant", "IV", "ok.psm"}, "unknown variant"},
      {{"--bogus", "ok.psm"}, "unknown option"},
      {{"ok.psm", "ok.psm"}, "only one source file"},
      // After "--" everything is a file name, options included.
      {{"--", "ok.psm", "--help"}, "only one source file"},
      {{"--", "--format"}, "No such file or directory"},
      {{"missing.psm"}, "No such file or directory"},
      {{"--listing", "no/such/dir/x.lst", "ok.psm"}, "No such file or directory"},
      {{"ok.psm", "--words"}, "--words needs a file name"},
      {{"--words", "", "ok.psm"}, "--words needs a file name"},
      {{"ok.psm", "--verilog", "rom.v"}, "--verilog needs a template and a file name"},
      {{"--module", "m", "ok.psm"}, "--module goes with --verilog"},
      {{"ok.psm", "--module"}, "--module needs a name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    ToolRun r = run(row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
  }
}

TEST_F(TarvikAsm, AssemblesAndWritesRequestedOutputs) {
  source("prog.psm", {"  HEX \"prog.hex\"", "  MEM \"out/prog.mem\"", "start: LOAD s0, $12", "  JUMP start"});
  fs::create_directory(dir.path() / "out");
  ToolRun r = run({"prog.psm"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::string d = dir.path().string();
  EXPECT_EQ(r.outLines(), (std::vector<std::string>{kPhase1, kPhase2, kPhase3,
                                                     "Assembler saving to MEM file: \"" + d + "/out/prog.mem\"",
                                                     "Assembler saving to HEX Target: \"" + d + "/prog.hex\""}));
  EXPECT_TRUE(r.err.empty()) << r.err;
  // The default variant is pbt3: 1024 words, 128 records and the end record.
  EXPECT_EQ(splitAtNewlines(slurp(dir.path() / "prog.hex")).size(), 129u);
  EXPECT_EQ(splitAtNewlines(slurp(dir.path() / "out/prog.mem")).size(), 64u);
}

// --words and --verilog write the files their directives would, after the
// source's own; the Verilog module is named after the file unless --module
// names it.
TEST_F(TarvikAsm, WordsAndVerilogOptionsWriteBesideTheSourcesOutputs) {
  source("prog.psm", {"  WORDS \"own.words\"", "  LOAD s0, $12", "  JUMP 0"});
  dir.write("rom.tpl", "ignored\r\n{begin template}\r\nmodule {name}; // {pico} {INIT_00}\r\n");
  const std::string d = dir.path().string();
  const std::string init = std::string(56, '0') + "40000012";  // the low 16 bits, word 1 leftmost
  struct Row {
    std::vector<std::string> args;
    const char* module;
  } rows[] = {
      {{"--words", "opt.words", "--verilog", "rom.tpl", "out/rom.v", "prog.psm"}, "rom"},
      {{"prog.psm", "--module", "prog_rom", "--verilog", "rom.tpl", "out/rom.v", "--words", "opt.words"}, "prog_rom"},
  };
  fs::create_directory(dir.path() / "out");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.module);
    ToolRun r = run(row.args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.outLines(), (std::vector<std::string>{kPhase1, kPhase2, kPhase3,
                                                       "Assembler saving to WORDS file: \"" + d + "/own.words\"",
                                                       "Assembler saving to WORDS file: \"" + d + "/opt.words\"",
                                                       "Assembler reading Verilog skeleton: \"" + d + "/rom.tpl\"",
                                                       "Assembler saving to Verilog target: \"" + d + "/out/rom.v\""}));
    std::string words = "00012\r\n34000\r\n";
    for (int a = 2; a < 1024; ++a) words += "00000\r\n";
    EXPECT_EQ(slurp(dir.path() / "own.words"), words);
    EXPECT_EQ(slurp(dir.path() / "opt.words"), words);
    EXPECT_EQ(slurp(dir.path() / "out/rom.v"), "module " + std::string(row.module) + "; // pbt3 " + init + "\r\n");
  }
  // A template that is not there is said in the log, and no file is written.
  ToolRun r = run({"--verilog", "none.tpl", "none.v", "prog.psm"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.outLines().back(), "Assembler Verilog skeleton: \"" + d + "/none.tpl\" doesn't exist");
  EXPECT_FALSE(fs::exists(dir.path() / "none.v"));
  // A WORDS file that cannot be written is a failure of the run.
  r = run({"--words", "no/such/dir/x.words", "prog.psm"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("prog.psm: failure: ")) << r.err;
}

TEST_F(TarvikAsm, VariantOption) {
  // s1F exists only on pbtII; s8 is refused as an operand on pbtC only.
  source("wide.psm", {"  LOAD s1F, 1", "  HEX \"w.hex\""});
  source("eight.psm", {"  LOAD s8, 1", "  HEX \"e.hex\""});
  struct Row {
    const char* variant;
    int wideStatus, eightStatus;
    size_t records;
  } rows[] = {
      {"I", 1, 0, 33},  {"1", 1, 0, 33},  {"II", 0, 1, 129}, {"ii", 0, 1, 129}, {"2", 0, 1, 129},
      {"3", 1, 0, 129}, {"CR", 1, 1, 33}, {"cr", 1, 1, 33},  {"4", 1, 1, 33},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.variant);
    fs::remove(dir.path() / "w.hex");
    fs::remove(dir.path() / "e.hex");
    ToolRun wide = run({"--variant", row.variant, "wide.psm"});
    EXPECT_EQ(wide.status, row.wideStatus) << wide.out;
    ToolRun eight = run({"--variant=" + std::string(row.variant), "eight.psm"});
    EXPECT_EQ(eight.status, row.eightStatus) << eight.out;
    const fs::path hex = row.wideStatus == 0 ? dir.path() / "w.hex" : dir.path() / "e.hex";
    if (row.wideStatus == 0 || row.eightStatus == 0) {
      EXPECT_EQ(splitAtNewlines(slurp(hex)).size(), row.records);
    }
  }
}

TEST_F(TarvikAsm, OutputThatCannotBeWrittenExitsWithTwo) {
  source("prog.psm", {"  HEX \"no/such/dir/prog.hex\"", "  MEM \"prog.mem\"", "  LOAD s0, 1"});
  ToolRun r = run({"prog.psm"});
  EXPECT_EQ(r.status, 2);
  auto out = r.outLines();
  ASSERT_EQ(out.size(), 5u) << r.out;
  EXPECT_TRUE(out[3].starts_with("Assembler saving to MEM file: ")) << out[3];
  // The failure goes to stderr, named after the source.
  EXPECT_TRUE(r.err.starts_with("prog.psm: failure: Cannot ")) << r.err;
  EXPECT_NE(r.err.find("no/such/dir/prog.hex"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "prog.mem"));
}

TEST_F(TarvikAsm, FailedLineExitsWithOneAndWritesNothing) {
  source("bad.psm", {"  HEX \"bad.hex\"", "  LOAD s0, nowhere", "  LOAD s0, 1"});
  ToolRun r = run({"bad.psm", "--listing", "bad.lst"});
  EXPECT_EQ(r.status, 1);
  // The phase lines stay on stdout; the line error goes to stderr in the
  // form that editors link to the file.
  EXPECT_EQ(r.outLines(), (std::vector<std::string>{kPhase1, kPhase2}));
  EXPECT_EQ(r.err,
            "bad.psm:2: error: Undefined: The expression uses a name that is not defined (an EQU may only use names defined above it).\n"
            "  LOAD s0, nowhere\n");
  EXPECT_FALSE(fs::exists(dir.path() / "bad.hex"));
  // The listing is written all the same, with the faulty line marked.
  auto listing = splitAtNewlines(slurp(dir.path() / "bad.lst"));
  ASSERT_EQ(listing.size(), 3u);
  EXPECT_TRUE(listing[1].starts_with("?Undefined\t  LOAD s0, nowhere\r")) << listing[1];
}

TEST_F(TarvikAsm, LineErrorsNameTheirFileAndLine) {
  fs::create_directory(dir.path() / "src");
  dir.write("src/inc.psm", "ok EQU 1\r\nbroken broken\r\n");
  dir.write("inc.psm", "ok EQU 1\r\n");  // beside the working folder, not the source: not read
  dir.write("src/main.psm", "  INCL \"inc.psm\"\n  LOAD s0, ok\n  LOAD\n  JUMP\tnowhere ; far\n");
  ToolRun r = run({"src/main.psm"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.outLines(), (std::vector<std::string>{kPhase1, kPhase2}));
  // The source, then the include file, each line once and in line order;
  // the file as given on the command line, the include file where it was found.
  EXPECT_EQ(r.err,
            "src/main.psm:3: error: Register: A register of this processor variant is expected here.\n"
            "  LOAD\n"
            "src/main.psm:4: error: Undefined: The expression uses a name that is not defined (an EQU may only use names defined above it).\n"
            "  JUMP\tnowhere ; far\n"
            "src/inc.psm:2: error: Syntax: A token stands where the statement cannot take it.\n"
            "broken broken\n");
}

// Run from another folder: the source's INCL, outputs and EXEC work in the
// source's folder, and -I folders are searched after it, in their order.
TEST_F(TarvikAsm, RelativeNamesFollowTheSourceFileThenTheIncludeFolders) {
  for (const char* folder : {"sub", "inc1", "inc2"}) fs::create_directory(dir.path() / folder);
  dir.write("sub/lib.psm", "here EQU $11\r\n");
  dir.write("lib.psm", "here EQU $99\r\n");  // beside the working folder: not the source's
  dir.write("inc1/more.psm", "more EQU $22\r\n");
  dir.write("inc2/more.psm", "more EQU $33\r\n");
  dir.write("inc2/last.psm", "last EQU $44\r\n");
  source("sub/prog.psm", {"  INCL \"lib.psm\", \"more.psm\", \"last.psm\"", "  MEM \"prog.mem\"",
                          "  EXEC \"sh -c 'pwd > ran'\"", "  LOAD s0, here", "  LOAD s1, more", "  LOAD s2, last"});
  ToolRun r = run({"-I", "inc1", "-I" + dir.file("inc2"), "sub/prog.psm"});
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "prog.mem"));
  const std::string mem = slurp(dir.path() / "sub" / "prog.mem");
  EXPECT_TRUE(mem.starts_with("@0000  00000011 00000122 00000244 00000000")) << mem.substr(0, 60);
  for (int i = 0; i < 200 && !fs::exists(dir.path() / "sub" / "ran"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(dir.path() / "sub" / "ran"));
  // Without -I the file in inc1 is not found, and -I needs its folder.
  ToolRun plain = run({"--no-exec", "sub/prog.psm"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_NE(plain.err.find("sub/prog.psm:1: error: Not found"), std::string::npos) << plain.err;
  EXPECT_EQ(run({"sub/prog.psm", "-I"}).status, 2);
}

TEST_F(TarvikAsm, VariantNoteOfTheSourceUnlessTheOptionSaysOtherwise) {
  // Picoblaze 6 only: OUTK; the core options follow the noted variant too.
  source("six.psm", {"; variant: 6", "  OUTK 5, 1"});
  ToolRun noted = run({"--rom-size", "1024", "six.psm"});
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_EQ(noted.err, "");
  ToolRun other = run({"--variant", "3", "six.psm"});
  EXPECT_EQ(other.status, 1);
  EXPECT_TRUE(other.err.starts_with("six.psm:1: warning: the source names variant 6; --variant 3 is used\n"))
      << other.err;
  // The formatter reads the note too and keeps it; a text without one gets
  // the variant it was formatted for.
  source("fmt.psm", {"; variant: 6", "  outk 5,1"});
  ToolRun format = run({"--format", "fmt.psm"});
  EXPECT_EQ(format.status, 0) << format.err;
  EXPECT_EQ(slurp(dir.path() / "fmt.psm"), "; variant: 6\r\n                    OUTK      5, 1\r\n");
}

TEST_F(TarvikAsm, QuietPrintsOnlyWhatWentWrong) {
  source("ok.psm", {"  MEM \"ok.mem\"", "  LOAD s0, 1"});
  ToolRun ok = run({"--quiet", "ok.psm"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ok.out, "");
  EXPECT_EQ(ok.err, "");
  EXPECT_TRUE(fs::exists(dir.path() / "ok.mem"));
  source("bad.psm", {"  HEX \"no/such/dir/x.hex\"", "  LOAD s0, 1"});
  ToolRun failed = run({"-q", "bad.psm"});
  EXPECT_EQ(failed.status, 2);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(failed.err.starts_with("bad.psm: failure: ")) << failed.err;
  source("line.psm", {"  LOAD s0, nowhere"});
  ToolRun line = run({"--quiet", "line.psm"});
  EXPECT_EQ(line.status, 1);
  EXPECT_EQ(line.out, "");
  EXPECT_TRUE(line.err.starts_with("line.psm:1: error: Undefined")) << line.err;
}

TEST_F(TarvikAsm, CoreOptionNumbersInEverySpelling) {
  source("six.psm", {"; variant: 6", "  HWBUILD s0"});
  for (const char* size : {"1024", "0x400", "$400", "%10000000000"}) {
    ToolRun r = run({"--quiet", "--rom-size", size, "--hwbuild", "%101", "six.psm"});
    EXPECT_EQ(r.status, 0) << size << ": " << r.err;
  }
  EXPECT_EQ(run({"--rom-size", "%2", "six.psm"}).status, 2);
}

// A KCPSM6 program with INCLUDE imports into one source that assembles to
// the words KCPSM6 gives: the included code stands where the directive was.
TEST_F(TarvikAsm, ImportOfAKcpsm6IncludeBringsTheCodeIn) {
  fs::create_directory(dir.path() / "k6");
  dir.write("k6/main.psm",
            "CONSTANT k, 05\n        CALL helper\n        LOAD s0, 01\ndone:   JUMP done\n"
            "        INCLUDE \"lib\\lib.psm\"\n");
  fs::create_directory(dir.path() / "k6" / "lib");
  dir.write("k6/lib/lib.psm", "helper: LOAD s1, k\n        RETURN\nload:   JUMP load\n");
  ToolRun import = run({"--variant", "6", "--import-kcpsm", "k6/main.psm", "-o", "out.psm"});
  ASSERT_EQ(import.status, 0) << import.err;
  // Renames name the file they happen in.
  EXPECT_EQ(import.out, "renamed: lib/lib.psm: line 3: load -> load_\n");
  ToolRun assembled = run({"--quiet", "--listing", "out.lst", "out.psm"});
  ASSERT_EQ(assembled.status, 0) << assembled.err;
  std::vector<std::string> words;
  for (const std::string& line : splitAtNewlines(slurp(dir.path() / "out.lst")))
    if (line.size() > 11 && line[0] == '$' && line[4] == ' ') words.push_back(line.substr(6, 5));
  EXPECT_EQ(words, (std::vector<std::string>{"20003", "01001", "22002", "01105", "25000", "22005"}));

  // An include that cannot be read, or that includes itself, is an error
  // of the import, which writes nothing.
  dir.write("k6/missing.psm", "  INCLUDE \"none.psm\"\n");
  ToolRun missing = run({"--variant", "6", "--import-kcpsm", "k6/missing.psm", "-o", "m.psm"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("k6/missing.psm: the source, line 1: Cannot open file"), std::string::npos) << missing.err;
  dir.write("k6/self.psm", "  INCLUDE \"self.psm\"\n");
  ToolRun self = run({"--variant", "6", "--import-kcpsm", "k6/self.psm", "-o", "s.psm"});
  EXPECT_EQ(self.status, 2);
  EXPECT_NE(self.err.find("includes itself"), std::string::npos) << self.err;
  EXPECT_FALSE(fs::exists(dir.path() / "m.psm") || fs::exists(dir.path() / "s.psm"));
}

TEST_F(TarvikAsm, ListingHasOneLinePerSourceLine) {
  source("prog.psm", {"; a comment", "start: LOAD s0, $12", "", "  JUMP start", "val EQU 5"});
  ToolRun r = run({"--variant", "I", "--listing", "prog.lst", "prog.psm"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(slurp(dir.path() / "prog.lst"),
            "\t; a comment\r\n"
            "$00 $0012\tstart: LOAD s0, $12\r\n"
            "\t\r\n"
            "$01 $8100\t  JUMP start\r\n"
            "$05\tval EQU 5\r\n");
}

// Under a use of a macro, and below the ENDR of a REPT, the expanded lines
// with their addresses and words, marked "+"; the other lines as before.
TEST_F(TarvikAsm, ListingShowsTheExpandedLinesUnderTheirUse) {
  source("prog.psm", {"pair    MACRO v", "        LOAD  s1, v", ".x:     ADD   s1, 1", "        ENDM", "start:  pair  7",
                      "        REPT  2, i", "        OUT   s1, i", "        ENDR", "        JUMP  start"});
  ToolRun r = run({"--variant", "I", "--no-exec", "--listing", "prog.lst", "prog.psm"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(slurp(dir.path() / "prog.lst"),
            "\tpair    MACRO v\r\n"
            "\t        LOAD  s1, v\r\n"
            "\t.x:     ADD   s1, 1\r\n"
            "\t        ENDM\r\n"
            "$00 $0107\tstart:  pair  7\r\n"
            "$00 $0107\t+        LOAD  s1, 7\r\n"
            "$01 $4101\t+__M1_x:     ADD   s1, 1\r\n"
            "$02 $E100\t        REPT  2, i\r\n"
            "\t        OUT   s1, i\r\n"
            "\t        ENDR\r\n"
            "$02 $E100\t+        OUT   s1, 0\r\n"
            "$03 $E101\t+        OUT   s1, 1\r\n"
            "$04 $8100\t        JUMP  start\r\n");
}

// Macros that include files define serve the source and the other include
// files; an error inside one names the line of the use and the file and
// line that hold the body.
TEST_F(TarvikAsm, MacrosOfIncludeFilesServeTheSourceAndTheOtherIncludes) {
  source("macros.psm", {"; macros", "show    MACRO reg, value", "        LOAD  reg, value", "        OUT   reg, leds",
                        "        ENDM", "const   MACRO name, value", "name    EQU   value", "        ENDM"});
  source("names.psm", {"        const limit, 5", "        const bad, nowhere"});
  source("prog.psm", {"  INCL \"macros.psm\", \"names.psm\"", "leds    DSOUT $01", "        show  s0, limit",
                      "        show  q7, 1", "        REPT  limit - 3, i", "        show  s1, i", "        ENDR"});
  ToolRun r = run({"--variant", "3", "-q", "--no-exec", "--listing", "prog.lst", "prog.psm"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.err,
            "prog.psm:4: error: Register: A register of this processor variant is expected here. (in macro show, "
            "line 1, macros.psm:3)\n"
            "        show  q7, 1\n"
            "names.psm:2: error: Undefined: The expression uses a name that is not defined (an EQU may only use names "
            "defined above it). (in macro const, line 1, macros.psm:7)\n"
            "        const bad, nowhere\n");
  const std::vector<std::string> listing = splitAtNewlines(slurp(dir.path() / "prog.lst"));
  ASSERT_GE(listing.size(), 6u);
  EXPECT_EQ(listing[2], "$000 $00005\t        show  s0, limit\r");
  EXPECT_EQ(listing[3], "$000 $00005\t+        LOAD  s0, limit\r");
  EXPECT_EQ(listing[4], "$001 $2C001\t+        OUT   s0, leds\r");

  // Without the faulty lines the program assembles: the REPT of the source
  // counts with the constant that names.psm makes with a macro of macros.psm.
  source("names.psm", {"        const limit, 5", "        REPT  1", "        const port_1, 1", "        ENDR"});
  source("prog.psm", {"  INCL \"macros.psm\", \"names.psm\"", "leds    DSOUT $01", "        show  s0, limit",
                      "        REPT  limit - 3, i", "        show  s1, i + port_1", "        ENDR", "        WORDS \"p.words\""});
  ToolRun ok = run({"--variant", "3", "-q", "--no-exec", "prog.psm"});
  EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
  const std::vector<std::string> words = splitAtNewlines(slurp(dir.path() / "p.words"));
  ASSERT_GE(words.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 7),
            (std::vector<std::string>{"00005\r", "2C001\r", "00101\r", "2C101\r", "00102\r", "2C101\r", "00000\r"}));
}

bool waitForFile(const fs::path& p) {
  for (int i = 0; i < 200 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(p);
}

TEST_F(TarvikAsm, ExecCommandStartsUnlessSwitchedOff) {
  source("prog.psm", {"  EXEC \"touch 'made by exec'\"", "  LOAD s0, 1"});
  ToolRun off = run({"--no-exec", "prog.psm"});
  EXPECT_EQ(off.status, 0);
  EXPECT_EQ(off.outLines(), (std::vector<std::string>{kPhase1, kPhase2, kPhase3}));
  ToolRun on = run({"prog.psm"});
  EXPECT_EQ(on.status, 0);
  ASSERT_FALSE(on.outLines().empty());
  EXPECT_EQ(on.outLines().back(), "Executing: 'touch 'made by exec''");
  EXPECT_TRUE(waitForFile(dir.path() / "made by exec"));
}

TEST_F(TarvikAsm, CommandThatCannotStartFailsTheRun) {
  // A build script must see it: status 2, as for a file that is not written.
  source("prog.psm", {"  EXEC \"tarvik-no-such-program\"", "  LOAD s0, 1"});
  ToolRun r = run({"prog.psm"});
  EXPECT_EQ(r.status, 2);
  ASSERT_FALSE(r.outLines().empty());
  EXPECT_EQ(r.outLines().back(), "Can not execute: 'tarvik-no-such-program'; reason: 'No such file or directory'");
}

TEST_F(TarvikAsm, SvfReadsTheChainFromTheSettingsFile) {
  source("prog.psm", {"  SVF \"prog.svf\"", "  EXEC \"touch loaded\"", "  LOAD s0, 1"});
  const std::string key = "SVF\\Target";
  {
    // A target without its scan widths cannot be used: no SVF file, and the
    // command that would load it is skipped.
    QtSettingsStore store(settingsFile);
    store.writeValue(key, "Chip", std::string("XC3S200"));
  }
  ToolRun incomplete = run({"prog.psm"});
  EXPECT_EQ(incomplete.status, 2);
  EXPECT_TRUE(incomplete.err.starts_with("prog.psm: failure: ")) << incomplete.err;
  EXPECT_NE(incomplete.err.find("SVF generation aborted"), std::string::npos) << incomplete.err;
  EXPECT_FALSE(fs::exists(dir.path() / "prog.svf"));

  {
    QtSettingsStore store(settingsFile);
    store.writeValue(key, "IRLength", std::string("6"));
    store.writeValue(key, "ID", std::string("01414093"));
    store.writeValue(key, "IDCODE", std::string("09"));
    store.writeValue(key, "USER1", std::string("02"));
    store.writeValue(key, "AddressWidth", int32_t{16});
    store.writeValue(key, "DataWidth", int32_t{18});
    store.writeValue(key, "AddressFirst", int32_t{0});
  }
  ToolRun chain = run({"--no-exec", "prog.psm"});
  EXPECT_EQ(chain.status, 0);
  ASSERT_FALSE(chain.outLines().empty());
  EXPECT_EQ(chain.outLines().back(), "Assembler saving to SVF Target: \"" + dir.path().string() + "/prog.svf\"");
  const std::string svf = slurp(dir.path() / "prog.svf");
  EXPECT_NE(svf.find("// The target chip: XC3S200\r\n"), std::string::npos);
  EXPECT_NE(svf.find("[version "), std::string::npos);
}

// A settings file as a person writes it by hand drives the SVF output, and a
// real JTAG player accepts the file.
TEST_F(TarvikAsm, HandWrittenChainFileGivesAnSvfFileThatAPlayerPlays) {
  dir.write("settings.ini",
            "[SVF]\n"
            "Before\\Count=2\n"
            "Before\\0\\Chip=XCF04S\n"
            "Before\\0\\IRLength=5\n"
            "Before\\1\\Chip=XC2C64A\n"
            "Before\\1\\IRLength=8\n"
            "Target\\Chip=XC3S200\n"
            "Target\\IRLength=6\n"
            "Target\\ID=01414093\n"
            "Target\\IDCODE=09\n"
            "Target\\USER1=02\n"
            "Target\\AddressWidth=16\n"
            "Target\\DataWidth=18\n"
            "Target\\AddressFirst=0\n"
            "After\\Count=0\n");
  source("prog.psm", {"  SVF \"prog.svf\"", "  LOAD s0, 1"});
  ToolRun r = run({"--no-exec", "prog.psm"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string svf = slurp(dir.path() / "prog.svf");
  for (const char* line : {"// Chip 0 before the target: XCF04S\r\n", "// Chip 1 before the target: XC2C64A\r\n",
                           "// The target chip: XC3S200\r\n", "\r\nSIR 19 TDI (7FFFF) SMASK (7FFFF) ;\r\n",
                           "\r\nHIR 13 TDI (1FFF) SMASK (1FFF) ;\r\n", "\r\nHDR 2 TDI (3) SMASK (3) ;\r\n",
                           "\r\nSIR 6 TDI (09) SMASK (3F) ; \r\n",
                           "\r\nSDR 32 TDI (00000000) SMASK (FFFFFFFF) TDO (01414093) MASK (FFFFFFFF) ;\r\n",
                           "\r\nSIR 6 TDI (02) ;\r\n", "\r\nSDR 34 TDI (000000001) ;\r\n"})
    EXPECT_NE(svf.find(line), std::string::npos) << line;

  const std::string openocd = testing_support::svf::findOpenocd();
  if (openocd.empty()) GTEST_SKIP() << "openocd is not installed";
  const std::string file = (dir.path() / "prog.svf").string();
  // Two chips before the target, as the file declares them.
  testing_support::svf::expectOnlyTheIdcodeCheckFails(svf, testing_support::svf::play(openocd, file, {5, 8, 6}));
}

// A Picoblaze 6 program of 4096 words: the scans carry a 12-bit address above
// the data bits, and a player runs the file to its end as it does a 1K file.
TEST_F(TarvikAsm, A4KProgramGivesTwelveBitAddressesAndPlaysToTheEnd) {
  dir.write("settings.ini",
            "[SVF]\n"
            "Before\\Count=0\n"
            "Target\\Chip=XC6SLX9\n"
            "Target\\IRLength=6\n"
            "Target\\ID=24001093\n"
            "Target\\IDCODE=09\n"
            "Target\\USER1=02\n"
            "Target\\AddressWidth=18\n"
            "Target\\DataWidth=16\n"
            "Target\\AddressFirst=0\n"
            "After\\Count=0\n");
  // Address width 18: the address starts at bit 18, over the 18-bit word;
  // the scan is 34 bits, nine hex digits.
  struct Row {
    const char* variant;
    std::vector<std::string> source;
    int words;
    std::vector<const char*> scans;
  } rows[] = {
      {"3",
       {"  SVF \"prog.svf\"", "  LOAD s1, $5A", "  ORG $3FF", "  JUMP $3FF"},
       1024,
       {"SDR 34 TDI (00000015A) ;", "SDR 34 TDI (00FFF43FF) ;"}},  // $3FF << 18 | 343FF
      {"6",
       {"  SVF \"prog.svf\"", "  LOAD s1, $5A", "  ORG $7FF", "  LOAD s2, $A5", "  LOAD s1, $5A", "  ORG $FFF",
        "  JUMP $FFF"},
       4096,
       {"SDR 34 TDI (00000115A) ;", "SDR 34 TDI (01FFC12A5) ;",     // $7FF << 18 | 012A5
        "SDR 34 TDI (02000115A) ;", "SDR 34 TDI (03FFE2FFF) ;"}},  // $800, and $FFF << 18 | 22FFF
  };
  const std::string openocd = testing_support::svf::findOpenocd();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("variant ") + row.variant);
    source("prog.psm", row.source);
    ToolRun r = run({"--no-exec", "--variant", row.variant, "prog.psm"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string svf = slurp(dir.path() / "prog.svf");
    std::vector<std::string> scans;
    for (const std::string& line : splitAtNewlines(svf))
      if (line.starts_with("SDR 34 TDI (")) scans.push_back(line);
    ASSERT_EQ(scans.size(), size_t(row.words));
    for (const char* scan : row.scans)
      EXPECT_NE(svf.find(std::string("\r\n") + scan + "\r\n"), std::string::npos) << scan;
    // One scan per address, in order: the address field counts up to the end.
    int wrong = -1;
    for (size_t a = 0; a < scans.size() && wrong < 0; ++a)
      if (std::stoull(scans[a].substr(12, 9), nullptr, 16) >> 18 != a) wrong = int(a);
    EXPECT_EQ(wrong, -1) << scans[size_t(std::max(wrong, 0))];
    if (openocd.empty()) continue;
    testing_support::svf::expectOnlyTheIdcodeCheckFails(
        svf, testing_support::svf::play(openocd, (dir.path() / "prog.svf").string(), {6}));
  }
  if (openocd.empty()) GTEST_SKIP() << "openocd is not installed: the files were not played";
}

TEST_F(TarvikAsm, SvfWithoutATargetChipIsAFailureAndNoFile) {
  // A fresh store: the settings dialog was never opened.
  source("prog.psm", {"  SVF \"prog.svf\"", "  EXEC \"touch loaded\"", "  LOAD s0, 1"});
  ToolRun r = run({"prog.psm"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "prog.psm: failure: no JTAG target chip is set; SVF info not set, SVF generation aborted\n");
  EXPECT_FALSE(fs::exists(dir.path() / "prog.svf"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(dir.path() / "loaded"));
}

// A full disk behind a redirect: the lost log is no success.
TEST_F(TarvikAsm, FailedWriteToStandardOutputIsAFailure) {
  source("prog.psm", {"  LOAD s0, 1"});
  source("bad.psm", {"  LOAD s0, nowhere"});
  struct Row {
    std::vector<std::string> args;
    int status;
  } rows[] = {{{"prog.psm"}, 2}, {{"--help"}, 2}, {{"bad.psm"}, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" > /dev/full", TARVIK_ASM_EXE};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ToolRun r = testing::runTool("/bin/sh", args, dir.path(), settingsFile);
    EXPECT_EQ(r.status, row.status);
    EXPECT_TRUE(r.err.ends_with("tarvik-asm: write error: No space left on device\n")) << r.err;
  }
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// Picoblaze 6: its memory size from the option or the source, and the core
// options only with its variant.
TEST_F(TarvikAsm, Picoblaze6CoreOptions) {
  source("far.psm", {"  JUMP $7FF", "  HEX \"far.hex\""});
  source("small.psm", {"  ROMSIZE 1024", "  JUMP $7FF"});
  struct Row {
    std::vector<std::string> args;
    int status;
    size_t records;  // of far.hex when it is written
  } rows[] = {
      {{"--variant", "6", "far.psm"}, 0, 513},
      {{"--variant", "5", "--rom-size", "2048", "far.psm"}, 0, 257},
      {{"--variant", "6", "--rom-size=1024", "far.psm"}, 1, 0},
      {{"--variant", "6", "small.psm"}, 1, 0},
      {{"--variant", "6", "--rom-size", "1000", "far.psm"}, 2, 0},
      {{"--variant", "6", "--scratch-pad", "32", "far.psm"}, 2, 0},
      {{"--variant", "6", "--hwbuild", "256", "far.psm"}, 2, 0},
      {{"--variant", "6", "--rom-size", "1024", "--vector", "$400", "far.psm"}, 2, 0},
      {{"--variant", "6", "--hwbuild"}, 2, 0},
      {{"--variant", "6", "--hwbuild", "$0x10", "far.psm"}, 2, 0},
      {{"--variant", "6", "--vector", "\t5", "far.psm"}, 2, 0},
      {{"--variant", "6", "--hwbuild", "0x", "far.psm"}, 2, 0},
      {{"--variant", "6", "--hwbuild", "0xFF", "--vector", "$3fe", "--scratch-pad", "64", "far.psm"}, 0, 513},
      {{"--hwbuild", "1", "far.psm"}, 2, 0},  // Picoblaze 3
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    fs::remove(dir.path() / "far.hex");
    ToolRun r = run(row.args);
    EXPECT_EQ(r.status, row.status) << r.out << r.err;
    if (row.records) {
      EXPECT_EQ(splitAtNewlines(slurp(dir.path() / "far.hex")).size(), row.records);
    }
  }
}

// --variant 6 imports KCPSM6 syntax; the result assembles for Picoblaze 6.
TEST_F(TarvikAsm, ImportOfAKcpsm6SourceForVariant6) {
  source("k6.psm", {"CONSTANT star, 2", "main: LOAD&RETURN s0, hi$ ; text", ".x:   OUTPUTK star, 1", "      JUMP .x",
                    "STRING hi$, \"ok\""});
  ToolRun import = run({"--variant", "6", "--import-kcpsm", "k6.psm", "-o", "out.psm"});
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.out, "renamed: line 1: star -> star_\nrenamed: line 3: .x -> main_x\n");
  EXPECT_EQ(slurp(dir.path() / "out.psm"),
            "; variant: 6\r\n"
            "star_               EQU       2\r\n"
            "main:               LDRET     s0, 'o'             ; text\r\n"
            "                    LDRET     s0, 'k'\r\n"
            "main_x:             OUTK      star_, 1\r\n"
            "                    JUMP      main_x\r\n"
            "; STRING hi$, \"ok\"\r\n");
  ToolRun assembled = run({"--variant", "6", "--no-exec", "--listing", "out.lst", "out.psm"});
  EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
  const std::vector<std::string> listing = splitAtNewlines(slurp(dir.path() / "out.lst"));
  ASSERT_EQ(listing.size(), 7u);
  EXPECT_TRUE(listing[2].starts_with("$000 $2106F\t")) << listing[2];
  EXPECT_TRUE(listing[3].starts_with("$001 $2106B\t")) << listing[3];
  EXPECT_TRUE(listing[4].starts_with("$002 $2B021\t")) << listing[4];
  EXPECT_TRUE(listing[5].starts_with("$003 $22002\t")) << listing[5];

  // The default variant reads the KCPSM3 syntax, which has no LOAD&RETURN:
  // the import says so, at the first line only KCPSM6 reads, instead of
  // writing lines that fail.
  ToolRun old = run({"--import-kcpsm", "k6.psm", "-o", "old.psm"});
  EXPECT_EQ(old.status, 2);
  EXPECT_EQ(old.err, "tarvik-asm: k6.psm:2: looks like KCPSM6 source: use --variant 6\n");
  EXPECT_FALSE(fs::exists(dir.path() / "old.psm"));
  // A KCPSM3 source passes.
  source("k3.psm", {"CONSTANT delay, 10", "loop: LOAD s0, delay ; LOAD&RETURN in a comment", "  JUMP loop"});
  EXPECT_EQ(run({"--import-kcpsm", "k3.psm", "-o", "k3out.psm"}).status, 0);
}

}  // namespace
}  // namespace tarvik
