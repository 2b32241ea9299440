// The Verilog ROM templates, filled in by the writer, compile with Icarus
// Verilog, and a test bench that loads the WORDS file of the same program
// with $readmemh finds every word of it in the ROM, read through its clocked
// port; with enable low the ROM holds its output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "assembler/VhdlWriter.h"
#include "assembler/WordsWriter.h"
#include "writer_test_support.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

bool iverilogInstalled() { return std::system("command -v iverilog > /dev/null 2>&1 && command -v vvp > /dev/null 2>&1") == 0; }

int runIn(const fs::path& dir, const std::string& command, std::string& output) {
  const fs::path log = dir / "command.log";
  std::string line = "cd '" + dir.string() + "' && " + command + " > '" + log.string() + "' 2>&1";
  int status = std::system(line.c_str());
  output = slurp(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads every address of the ROM and compares it with the WORDS file; the
// words in `known` are also checked as written here, so that a WORDS file
// that reads as nothing cannot pass.
std::string testBench(int words, const std::vector<std::pair<int, uint32_t>>& known) {
  std::ostringstream tb;
  tb << "`timescale 1ns / 1ps\nmodule tb;\n"
     << "  reg [11:0] address = 0;\n  reg enable = 1;\n  reg clk = 0;\n  wire [17:0] instruction;\n"
     << "  reg [17:0] expected [0:" << words - 1 << "];\n  integer a, wrong;\n"
     << "  prog rom (.address(address), .instruction(instruction), .enable(enable), .clk(clk));\n"
     << "  task read(input integer at);\n"
     << "    begin address = at; #5 clk = 1; #5 clk = 0; end\n  endtask\n"
     << "  initial begin\n"
     << "    $readmemh(\"prog.words\", expected);\n    wrong = 0;\n";
  for (auto [address, word] : known)
    tb << "    if (expected[" << address << "] !== 18'h" << std::hex << word << std::dec
       << ") begin $display(\"WORDS file wrong at " << address << "\"); wrong = wrong + 1; end\n";
  tb << "    for (a = 0; a < " << words << "; a = a + 1) begin\n"
     << "      read(a);\n"
     << "      if (instruction !== expected[a]) begin\n"
     << "        if (wrong < 5) $display(\"address %0d: rom %h, file %h\", a, instruction, expected[a]);\n"
     << "        wrong = wrong + 1;\n      end\n    end\n"
     // Enable low: a clock edge leaves the last word.
     << "    enable = 0; read(0);\n"
     << "    if (instruction !== expected[" << words - 1 << "]) begin $display(\"enable low changed the word\"); "
     << "wrong = wrong + 1; end\n"
     << "    if (wrong == 0) $display(\"rom ok\");\n    $finish;\n  end\nendmodule\n";
  return tb.str();
}

TEST(VerilogIverilog, RomTemplatesCompileAndHoldTheWordsOfTheWordsFile) {
  if (!iverilogInstalled()) GTEST_SKIP() << "iverilog is not installed (Debian package iverilog)";
  struct Row {
    const char* templ;
    TPicoBlazeVariant variant;
    int words;
    std::vector<std::pair<int, uint32_t>> program;
  } rows[] = {
      {"rom_1024.v", TPicoBlazeVariant::pbt3, 1024,
       {{0, 0x10000}, {1, 0x30000}, {2, 0x2ABCD}, {127, 0x3FFFF}, {128, 0x00001}, {300, 0x1C0DE}, {1023, 0x34000}}},
      {"rom_1024.v", TPicoBlazeVariant::pbt6, 1024, {{0, 0x22123}, {511, 0x2F0F0}, {1023, 0x37001}}},
      {"rom_2048.v", TPicoBlazeVariant::pbt6, 2048, {{0, 0x22123}, {1024, 0x2B5A3}, {2046, 0x10001}, {2047, 0x3FFFF}}},
      // The last string and the last parity pair of {INIT_FF} and {INITP_1F}.
      {"rom_4096.v", TPicoBlazeVariant::pbt6, 4096,
       {{0, 0x22FFF}, {1023, 0x3FFFF}, {2048, 0x2B123}, {4094, 0x10001}, {4095, 0x37001}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.templ) + " " + std::string(variantInfo(row.variant).memberName));
    ScratchDir dir("iverilog");
    std::vector<uint32_t> program(static_cast<size_t>(row.words), 0);
    for (auto [address, word] : row.program) program[static_cast<size_t>(address)] = word;
    // Every other word gets a pattern of its own, so that a word read from
    // the wrong address shows.
    for (size_t a = 0; a < program.size(); ++a)
      if (program[a] == 0 && a % 3 == 1) program[a] = static_cast<uint32_t>((a * 0x9E37u) & 0x3FFFF);

    const std::string templ = (fs::path(TARVIK_SOURCE_DIR) / "examples" / "templates" / row.templ).string();
    std::vector<std::string> log;
    const LogFn logFn = [&](const std::string& l) { log.push_back(l); };
    writeVerilogFile(templ, dir.file("prog.v"), "prog", row.variant, program, logFn);
    writeWordsFile(dir.file("prog.words"), row.variant, program, logFn);
    ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
    const std::string verilog = slurp(dir.path() / "prog.v");
    EXPECT_EQ(verilog.find("{INIT"), std::string::npos) << "a key was left unfilled";
    EXPECT_NE(verilog.find("program ROM for " + std::string(variantInfo(row.variant).memberName)), std::string::npos);

    spit(dir.path() / "tb.v", testBench(row.words, row.program));
    std::string output;
    ASSERT_EQ(runIn(dir.path(), "iverilog -g2001 -Wall -o tb.vvp prog.v tb.v", output), 0) << output;
    EXPECT_EQ(output, "") << "iverilog warned";
    ASSERT_EQ(runIn(dir.path(), "vvp -n tb.vvp", output), 0) << output;
    EXPECT_NE(output.find("rom ok"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace tarvik
