// tarvik-sim and the constant ports k0-k15 of Picoblaze 6, which OUTK writes
// apart from the ports of OUT and IN: how the options name them, how OUT
// lines, logs and the JSON show them, and a port of IN at the same number.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/Corpus.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;

class ConstantPorts : public ::testing::Test {
 protected:
  testing::ToolRun runSource(const std::string& source, std::vector<std::string> args) const {
    dir.write("prog.psm", source);
    args.push_back("prog.psm");
    return testing::runTool(TARVIK_SIM_EXE, std::move(args), dir.path(), dir.file("settings.ini"));
  }
  static std::vector<std::string> outs(const testing::ToolRun& r) {
    std::vector<std::string> lines;
    for (const std::string& l : r.outLines())
      if (l.rfind("OUT ", 0) == 0) lines.push_back(l);
    return lines;
  }
  static std::string field(const testing::ToolRun& r, const std::string& name) {
    for (const std::string& l : r.outLines())
      if (l.rfind(name + ": ", 0) == 0) return l.substr(name.size() + 2);
    return "<missing " + name + ">";
  }

  ScratchDir dir{"sim_constant_ports"};
};

// As a program met in the field does: an input port $0A, and OUTK to $0A.
constexpr const char* kSharedNumber =
    "; variant: 6\n"
    "        OUTK $5A, $0A\n"
    "        IN   s0, $0A\n"
    "        OUT  s0, $0B\n";

TEST_F(ConstantPorts, OutkBesideAnInputPortOfTheSameNumberLandsOnTheConstantPort) {
  dir.write("in.txt", "$C3\n");
  // Declared by the source: DSIN $0A and DSOUT k10.
  testing::ToolRun r = runSource(std::string(kSharedNumber) +
                                     "inp     DSIN $0A, \"in.txt\"\n"
                                     "lamp    DSOUT k10\n"
                                     "        DSOUT $0B\n",
                                 {"--max-steps", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outs(r), (std::vector<std::string>{"OUT k10 $5A", "OUT $0B $C3"}));
  EXPECT_EQ(field(r, "stop"), "steps");
  // Declared by the options, the rest opened.
  r = runSource(kSharedNumber, {"--max-steps", "3", "--in", "10=in.txt", "--open-ports"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(outs(r), (std::vector<std::string>{"OUT k10 $5A", "OUT $0B $C3"}));
  // Nothing at k10: the run stops there, naming it.
  r = runSource(kSharedNumber, {"--max-steps", "3", "--in", "10=in.txt"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(field(r, "stop"), "?IO not mapped");
  EXPECT_NE(r.err.find("Attempt to write to non-mapped output at: k10; Program Counter: $00"), std::string::npos)
      << r.err;
}

constexpr const char* kBothSpaces =
    "; variant: 6\n"
    "        OUTK $A5, 3\n"
    "        LOAD s0, $41\n"
    "        OUT  s0, 3\n";

// Every form that names constant port 3, and the port of OUT with the same
// number beside it, which never takes OUTK's write.
TEST_F(ConstantPorts, OptionsNameTheConstantPortsApart) {
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> outs;
    const char* stdoutStart;  // what stdout begins with
  } rows[] = {
      {{"--out", "k3", "--out", "3"}, {"OUT k3 $A5", "OUT $03 $41"}, "OUT k3 $A5\n"},
      {{"--out", "K3", "--out", "3"}, {"OUT k3 $A5", "OUT $03 $41"}, "OUT k3 $A5\n"},
      {{"--out", "k$3", "--out", "0x3"}, {"OUT k3 $A5", "OUT $03 $41"}, "OUT k3 $A5\n"},
      {{"--out", "k0x3=k3.txt,%d", "--out", "3"}, {"OUT k3 $A5", "OUT $03 $41"}, "OUT k3 $A5\n"},
      // As text: the character itself; port 3 stays an OUT line.
      {{"--text", "k3", "--out", "3"}, {"OUT $03 $41"}, "\xA5\nOUT $03 $41\n"},
      {{"--out", "k3", "--text", "3"}, {"OUT k3 $A5"}, "OUT k3 $A5\nA\n"},
      {{"--open-ports"}, {"OUT k3 $A5", "OUT $03 $41"}, "OUT k3 $A5\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    std::vector<std::string> args = row.args;
    args.insert(args.begin(), {"--max-steps", "3"});
    const testing::ToolRun r = runSource(kBothSpaces, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(outs(r), row.outs);
    EXPECT_EQ(r.out.substr(0, std::string(row.stdoutStart).size()), row.stdoutStart);
  }
  EXPECT_EQ(slurp(dir.path() / "k3.txt"), "165\r\n");

  // Only port 3 of OUT declared: OUTK finds no k3.
  const testing::ToolRun r = runSource(kBothSpaces, {"--max-steps", "3", "--out", "3"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(outs(r), std::vector<std::string>{});
  EXPECT_NE(r.err.find("non-mapped output at: k3;"), std::string::npos) << r.err;
}

TEST_F(ConstantPorts, BadConstantPortOptions) {
  struct Row {
    std::vector<std::string> args;
    const char* err;
  } rows[] = {
      {{"--out", "k16"}, "option '--out': port k16 is not a constant port (k0-k15)"},
      {{"--out", "k"}, "option '--out': port k is not a constant port (k0-k15)"},
      {{"--text", "kx"}, "option '--text': port kx is not a constant port (k0-k15)"},
      {{"--in", "k3=in.txt"}, "option '--in': k3 is a constant port, written by OUTK only (use --out or --text)"},
      {{"--io", "k3"}, "option '--io': k3 is a constant port, written by OUTK only (use --out or --text)"},
      {{"--out", "k3", "--out", "K3=x.txt"}, "port K3 is given twice ('--out k3' and '--out K3=x.txt')"},
      {{"--variant", "3", "--out", "k1"}, "'--out k1': the constant ports k0-k15 are Picoblaze 6's (--variant 6)"},
      {{"--variant", "3", "--text", "k1"}, "'--text k1': the constant ports k0-k15 are Picoblaze 6's (--variant 6)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const testing::ToolRun r = runSource(kBothSpaces, row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(std::string("tarvik-sim: ") + row.err + "\nTry 'tarvik-sim --help'.\n"), std::string::npos)
        << r.err;
  }
  // The source's own declaration wins, as for the other ports.
  const testing::ToolRun r = runSource(std::string(kBothSpaces) + "        DSOUT k3\n        DSOUT 3\n",
                                       {"--max-steps", "3", "--out", "k3=x.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("tarvik-sim: port k3 is declared by the source; '--out k3=x.txt' is not used"),
            std::string::npos)
      << r.err;
}

// The reports name a constant port "k3": OUT lines, "outputs k3: N", and in
// the JSON the string "k3" where a port has its number.
TEST_F(ConstantPorts, ReportsNameTheConstantPorts) {
  testing::ToolRun r = runSource(kBothSpaces, {"--max-steps", "3", "--open-ports", "--json", "--quiet"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(",\"outputs\":[{\"port\":\"k3\",\"value\":165},{\"port\":3,\"value\":65}],"), std::string::npos)
      << r.out;
  r = runSource(kBothSpaces, {"--max-steps", "3", "--open-ports", "--json", "--output-counts"});
  EXPECT_NE(r.out.find(",\"output_counts\":[{\"port\":3,\"writes\":1},{\"port\":\"k3\",\"writes\":1}],"),
            std::string::npos)
      << r.out;
  r = runSource(kBothSpaces, {"--max-steps", "3", "--open-ports", "--output-counts"});
  EXPECT_NE(r.out.find("outputs: 2\noutputs $03: 1\noutputs k3: 1\n"), std::string::npos) << r.out;
  // The waveform has a signal of its own for k3, and port 3's stays apart.
  r = runSource(kBothSpaces, {"--max-steps", "3", "--out", "3", "--out", "k3", "--quiet", "--vcd", "run.vcd"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string vcd = slurp(dir.path() / "run.vcd");
  EXPECT_NE(vcd.find("$var wire 8 $ out_03 $end\n$var wire 8 % out_k3 $end\n"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("$end\nb10100101 %\n#25000\n"), std::string::npos) << vcd;
  EXPECT_NE(vcd.find("b1000001 $\n"), std::string::npos) << vcd;
}

// A program of the corpus reads input port $0A and writes constant port
// k10 with OUTPUTK: imported and run, its OUTK writes land on k10, and port
// $0A takes none.
TEST_F(ConstantPorts, CorpusProgramWithInputAndConstantPortOfOneNumberRuns) {
  TARVIK_REQUIRE_KCPSM6_CORPUS();
  const std::string original = testing::kcpsm6CorpusFolder() + "/lou-48_picoblaze_rom.psm";
  const testing::ToolRun import =
      testing::runTool(TARVIK_ASM_EXE, {"--variant", "6", "--import-kcpsm", original, "-o", "imported.psm"},
                       dir.path(), dir.file("settings.ini"));
  ASSERT_EQ(import.status, 0) << import.err;
  dir.write("pb.txt", "0\n");
  const testing::ToolRun r = testing::runTool(
      TARVIK_SIM_EXE,
      {"--variant", "6", "--in", "10=pb.txt", "--open-ports", "--quiet", "--json", "--max-steps", "100000", "imported.psm"},
      dir.path(), dir.file("settings.ini"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("{\"stop\":\"steps\",\"steps\":100000,")) << r.out.substr(0, 200);
  EXPECT_NE(r.out.find("{\"port\":\"k10\",\"value\":7}"), std::string::npos) << r.out.substr(0, 800);
  EXPECT_EQ(r.out.find("{\"port\":10,"), std::string::npos) << r.out.substr(0, 800);
}

}  // namespace
}  // namespace tarvik
