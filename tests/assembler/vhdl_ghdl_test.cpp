// The VHDL that the writer produces from the example ROM templates is
// analysed, elaborated and run by GHDL: the ROM must hold the program, and
// its block-RAM strings must agree with its nibble slices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "base/TextFile.h"
#include "assembler/VhdlWriter.h"
#include "writer_test_support.h"

namespace tarvik {
namespace {

using namespace tarvik::testing;

bool ghdlInstalled() { return std::system("command -v ghdl > /dev/null 2>&1") == 0; }

// Runs a shell command in `dir`; returns its exit status and output.
int runIn(const fs::path& dir, const std::string& command, std::string& output) {
  const fs::path log = dir / "command.log";
  std::string line = "cd '" + dir.string() + "' && " + command + " > '" + log.string() + "' 2>&1";
  int status = std::system(line.c_str());
  output = slurp(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A test bench that reads every given address through the ROM's clocked
// port and fails on the first word that differs.
// `generics` goes into the ROM's instance as it stands ("" for none).
std::string testBench(int addressBits, int wordBits, const std::vector<std::pair<int, uint32_t>>& expected,
                      const std::string& generics = "") {
  std::ostringstream tb;
  tb << "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
     << "entity tb is\nend tb;\n"
     << "architecture run of tb is\n"
     << "  signal address : std_logic_vector(" << addressBits - 1 << " downto 0) := (others => '0');\n"
     << "  signal instruction : std_logic_vector(" << wordBits - 1 << " downto 0);\n"
     << "  signal clk : std_logic := '0';\n"
     << "  procedure check(signal a : out std_logic_vector; signal c : inout std_logic;\n"
     << "                  signal i : in std_logic_vector; addr : natural; word : natural) is\n"
     << "  begin\n"
     << "    a <= std_logic_vector(to_unsigned(addr, a'length));\n"
     << "    wait for 5 ns; c <= '1'; wait for 5 ns; c <= '0';\n"
     << "    assert unsigned(i) = to_unsigned(word, i'length)\n"
     << "      report \"wrong word at address \" & integer'image(addr) severity failure;\n"
     << "  end procedure;\n"
     << "begin\n"
     << "  rom : entity work.prog " << generics
     << " port map (address => address, instruction => instruction, clk => clk);\n"
     << "  process\n  begin\n";
  for (auto [address, word] : expected)
    tb << "    check(address, clk, instruction, " << address << ", " << word << ");\n";
  tb << "    report \"rom ok\";\n    wait;\n  end process;\nend run;\n";
  return tb.str();
}

TEST(VhdlGhdl, GeneratedRomsAnalyseAndHoldTheProgram) {
  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  struct Row {
    const char* templ;
    TPicoBlazeVariant variant;
    int addressBits, wordBits;
    std::vector<std::pair<int, uint32_t>> words;
  } rows[] = {
      {"rom_256.vhd", TPicoBlazeVariant::pbtI, 8, 16,
       {{0, 0x1234}, {1, 0xC0DE}, {63, 0x8100}, {64, 0xFFFF}, {200, 0x0A5A}, {255, 0x8001}}},
      {"rom_256.vhd", TPicoBlazeVariant::pbtC, 8, 16, {{0, 0xE2F1}, {17, 0x0001}, {255, 0xFFFF}}},
      {"rom_1024.vhd", TPicoBlazeVariant::pbt3, 10, 18,
       {{0, 0x10000}, {1, 0x30000}, {2, 0x2ABCD}, {127, 0x3FFFF}, {128, 0x00001}, {300, 0x1C0DE}, {1023, 0x34000}}},
      {"rom_1024.vhd", TPicoBlazeVariant::pbtII, 10, 18, {{0, 0x3FFFF}, {511, 0x2F0F0}, {1022, 0x10001}}},
      // Keys up to {INIT_FF} and {INITP_1F}: the words of the last string and the last parity pair.
      {"rom_4096.vhd", TPicoBlazeVariant::pbt6, 12, 18,
       {{0, 0x22FFF}, {1023, 0x3FFFF}, {1024, 0x1D0A5}, {2047, 0x20400}, {2048, 0x2B123}, {4094, 0x10001},
        {4095, 0x37001}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.templ) + " " + std::string(variantInfo(row.variant).memberName));
    ScratchDir dir("ghdl");
    const size_t size = static_cast<size_t>(1) << row.addressBits;
    std::vector<uint32_t> program(size, 0);
    for (auto [address, word] : row.words) program[static_cast<size_t>(address)] = word;

    const std::string templ = (fs::path(TARVIK_SOURCE_DIR) / "examples" / "templates" / row.templ).string();
    std::vector<std::string> log;
    writeVhdlFile(templ, dir.file("prog.vhd"), "prog", row.variant, program,
                  [&](const std::string& l) { log.push_back(l); });
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    const std::string vhdl = slurp(dir.path() / "prog.vhd");
    EXPECT_EQ(vhdl.find('{'), std::string::npos) << "a key was left unfilled";
    EXPECT_NE(vhdl.find(std::string(variantInfo(row.variant).memberName)), std::string::npos);

    // Every listed word, plus the words next to them, which must read 0.
    std::vector<std::pair<int, uint32_t>> expected;
    for (auto [address, word] : row.words) {
      expected.emplace_back(address, word);
      int next = address + 1;
      if (next < static_cast<int>(size) && program[static_cast<size_t>(next)] == 0) expected.emplace_back(next, 0);
    }
    spit(dir.path() / "tb.vhd", testBench(row.addressBits, row.wordBits, expected));

    std::string output;
    ASSERT_EQ(runIn(dir.path(), "ghdl -a --std=93 prog.vhd", output), 0) << output;
    ASSERT_EQ(runIn(dir.path(), "ghdl -a --std=93 tb.vhd && ghdl -e --std=93 tb && ghdl -r --std=93 tb", output), 0)
        << output;
    EXPECT_NE(output.find("rom ok"), std::string::npos) << output;
  }
}

// The Picoblaze 6 template at each memory size: the assembler hands it as
// many words as the memory has, and the generic says how many there are; an
// address beyond them reads the word it wraps to.
TEST(VhdlGhdl, Pbt6RomServesEachMemorySize) {
  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  struct Row {
    int words;
    std::vector<std::pair<int, uint32_t>> reads;  // address, word read there
  } rows[] = {
      {1024, {{0, 0x22123}, {1023, 0x37001}, {1024, 0x22123}, {2047, 0x37001}, {4095, 0x37001}, {1, 0}}},
      {2048, {{0, 0x22123}, {1023, 0x37001}, {1024, 0x2B5A3}, {2047, 0x3FFFF}, {2048, 0x22123}, {3072, 0x2B5A3}}},
      {4096, {{0, 0x22123}, {2048, 0x1D0A5}, {4095, 0x25000}, {3071, 0}}},
  };
  // What each memory holds, by address.
  const std::vector<std::pair<int, uint32_t>> held = {{0, 0x22123},    {1023, 0x37001}, {1024, 0x2B5A3},
                                                      {2047, 0x3FFFF}, {2048, 0x1D0A5}, {4095, 0x25000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words);
    ScratchDir dir("ghdl6");
    std::vector<uint32_t> program(static_cast<size_t>(row.words), 0);
    for (auto [address, word] : held)
      if (address < row.words) program[static_cast<size_t>(address)] = word;
    const std::string templ = (fs::path(TARVIK_SOURCE_DIR) / "examples" / "templates" / "rom_4096.vhd").string();
    writeVhdlFile(templ, dir.file("prog.vhd"), "prog", TPicoBlazeVariant::pbt6, program, [](const std::string&) {});
    spit(dir.path() / "tb.vhd", testBench(12, 18, row.reads, "generic map (words => " + std::to_string(row.words) + ")"));
    std::string output;
    ASSERT_EQ(runIn(dir.path(),
                    "ghdl -a --std=93 prog.vhd tb.vhd && ghdl -e --std=93 tb && ghdl -r --std=93 tb", output),
              0)
        << output;
    EXPECT_NE(output.find("rom ok"), std::string::npos) << output;
  }
}

// The KCPSM6-style ROM forms for 7-series parts at 1K, 2K and 4K words: the
// program is read through the clocked port with enable high, address bits
// above the memory are not used, and with enable low the word stays.
TEST(VhdlGhdl, RomFormsOfEachSizeHoldTheProgramAndKeepTheWordWithoutEnable) {
  if (!ghdlInstalled()) GTEST_SKIP() << "ghdl is not installed";
  const std::vector<std::pair<int, uint32_t>> held = {{0, 0x22123},    {1, 0x0115A},    {1023, 0x37001},
                                                      {1024, 0x2B5A3}, {2047, 0x3FFFF}, {2048, 0x1D0A5},
                                                      {4094, 0x10001}, {4095, 0x25000}};
  for (int words : {1024, 2048, 4096}) {
    SCOPED_TRACE(words);
    ScratchDir dir("ghdlform");
    std::vector<uint32_t> program(static_cast<size_t>(words), 0);
    for (auto [address, word] : held)
      if (address < words) program[static_cast<size_t>(address)] = word;
    const std::string name = "rom_form_" + std::to_string(words / 1024) + "k.vhd";
    const std::string templ = (fs::path(TARVIK_SOURCE_DIR) / "examples" / "templates" / name).string();
    std::vector<std::string> log;
    writeVhdlFile(templ, dir.file("prog.vhd"), "prog", TPicoBlazeVariant::pbt6, program,
                  [&](const std::string& l) { log.push_back(l); });
    ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
    EXPECT_EQ(slurp(dir.path() / "prog.vhd").find("{INIT"), std::string::npos) << "a key was left unfilled";

    std::ostringstream reads;
    auto read = [&](int address, uint32_t word, char enable) {
      reads << "    check(" << address << ", " << word << ", '" << enable << "');\n";
    };
    for (auto [address, word] : held) {
      if (address >= words) continue;
      read(address, word, '1');
      if (address + 1 < words && program[static_cast<size_t>(address) + 1] == 0) read(address + 1, 0, '1');
      // Above the memory the address wraps.
      if (address + words < 4096) read(address + words, word, '1');
    }
    // With enable low a clock edge keeps the word of address 0, not that of 1.
    read(0, program[0], '1');
    read(1, program[0], '0');
    std::string bench =
        "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.numeric_std.all;\n"
        "entity tb is\nend tb;\n"
        "architecture run of tb is\n"
        "  signal address : std_logic_vector(11 downto 0) := (others => '0');\n"
        "  signal instruction : std_logic_vector(17 downto 0);\n"
        "  signal enable, clk : std_logic := '0';\n"
        "begin\n"
        "  rom : entity work.prog port map (address => address, instruction => instruction, enable => enable, clk => clk);\n"
        "  process\n"
        "    procedure check(addr : natural; word : natural; en : std_logic) is\n"
        "    begin\n"
        "      address <= std_logic_vector(to_unsigned(addr, 12)); enable <= en;\n"
        "      wait for 5 ns; clk <= '1'; wait for 5 ns; clk <= '0';\n"
        "      assert unsigned(instruction) = to_unsigned(word, 18)\n"
        "        report \"wrong word at address \" & integer'image(addr) severity failure;\n"
        "    end procedure;\n"
        "  begin\n";
    bench += reads.str() + "    report \"rom ok\";\n    wait;\n  end process;\nend run;\n";
    spit(dir.path() / "tb.vhd", bench);
    std::string output;
    ASSERT_EQ(runIn(dir.path(), "ghdl -a --std=93 prog.vhd tb.vhd && ghdl -e --std=93 tb && ghdl -r --std=93 tb", output),
              0)
        << output;
    EXPECT_NE(output.find("rom ok"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace tarvik
