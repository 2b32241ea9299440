// What tarvik-sim records of a run: the lcov tracefile (and genhtml taking
// it), the routine profile, the clocks between two labels with and without
// an interrupt, and the Value Change Dump read back at hand-computed times
// (and vcd2fst taking it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/DelayProgram.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::ScratchDir;
using testing::slurp;
using testing::kDelayProgram;
namespace fs = std::filesystem;

std::string findTool(const char* name) {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const fs::path p = fs::path(folder) / name;
    if (fs::exists(p)) return p.string();
  }
  return {};
}

class RunRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("prog.psm", kDelayProgram);
    dir.write("keys.txt", "7\n9\n");
  }
  testing::ToolRun run(std::vector<std::string> args) const {
    args.push_back("prog.psm");
    return testing::runTool(TARVIK_SIM_EXE, std::move(args), dir.path(), dir.file("settings.ini"));
  }
  ScratchDir dir{"sim_records"};
};

TEST_F(RunRecords, CoverageTracefileHoldsTheHandCounts) {
  const testing::ToolRun r = run({"--quiet", "--max-steps", "30", "--coverage", "cov.info"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 30 steps: EINT once, main's round twice and a third up to the second SUB.
  // JUMP NZ: taken twice and not once per call, and once more in the third.
  const std::string expected = "TN:\nSF:" + fs::absolute(dir.file("prog.psm")).string() +
                               "\n"
                               "BRDA:10,0,0,5\nBRDA:10,0,1,2\nBRF:2\nBRH:2\n"
                               "DA:3,1\nDA:4,3\nDA:5,2\nDA:6,2\nDA:7,2\nDA:8,3\nDA:9,8\nDA:10,7\nDA:11,2\nDA:13,0\n"
                               "LF:10\nLH:9\nend_of_record\n";
  EXPECT_EQ(slurp(dir.file("cov.info")), expected);
}

TEST_F(RunRecords, GenhtmlTakesTheTracefile) {
  const std::string genhtml = findTool("genhtml");
  if (genhtml.empty()) GTEST_SKIP() << "genhtml is not installed (Debian package lcov)";
  ASSERT_EQ(run({"--quiet", "--max-steps", "30", "--coverage", "cov.info"}).status, 0);
  const testing::ToolRun g =
      testing::runTool(genhtml, {"--branch-coverage", "-o", "html", "cov.info"}, dir.path(), dir.file("settings.ini"));
  EXPECT_EQ(g.status, 0) << g.out << g.err;
  EXPECT_EQ(g.err.find("WARNING"), std::string::npos) << g.err;
  EXPECT_TRUE(fs::exists(dir.file("html/index.html")));
  EXPECT_NE(g.out.find("lines......: 90.0% (9 of 10 lines)"), std::string::npos) << g.out;
}

TEST_F(RunRecords, ProfileListsTheRoutinesByTheirShare) {
  const testing::ToolRun r = run({"--quiet", "--max-steps", "30", "--profile"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string table =
      "profile: 5 routines, 30 instructions, 60 clocks\n"
      "  routine  range      instructions   share\n"
      "  SPIN     $006-$007            15   50.0%\n"
      "  MAIN     $001-$004             9   30.0%\n"
      "  DELAY    $005-$005             3   10.0%\n"
      "  DONE     $008-$008             2    6.7%\n"
      "  (start)  $000-$000             1    3.3%\n";
  EXPECT_NE(r.out.find(table), std::string::npos) << r.out;
}

TEST_F(RunRecords, TimeBetweenTwoLabelsWithAndWithoutAnInterrupt) {
  struct Row {
    std::vector<std::string> args;
    const char* line;
  } rows[] = {
      // LOAD and three rounds of SUB and JUMP: 7 steps, 14 clocks.
      {{}, "time delay..done: 2 passages, min 14, max 14, mean 14.0 clocks\n"},
      // The request after step 16 falls in the second passage: its latch,
      // its slot and RETI add three steps.
      {{"--irq-every", "16"}, "time delay..done: 2 passages, min 14, max 20, mean 17.0 clocks\n"},
      // A passage from a label back to itself: a round of main.
      {{"--time-between", "MAIN,main"}, "time MAIN..main: 2 passages, min 24, max 24, mean 24.0 clocks\n"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args{"--quiet", "--max-steps", "30"};
    if (row.args.empty() || row.args[0] != "--time-between") {
      args.push_back("--time-between");
      args.push_back("delay,done");
    }
    args.insert(args.end(), row.args.begin(), row.args.end());
    const testing::ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(row.line), std::string::npos) << row.line << "\n" << r.out;
  }
}

TEST_F(RunRecords, TimeBetweenNeedsTwoLabelsOfTheProgram) {
  const struct {
    const char* value;
    const char* message;
  } rows[] = {
      {"delay", "option '--time-between' needs LABEL1,LABEL2, not 'delay'"},
      {"delay,", "option '--time-between' needs LABEL1,LABEL2, not 'delay,'"},
      {"delay,nowhere", "option '--time-between': 'nowhere' is no label of the program"},
  };
  for (const auto& row : rows) {
    const testing::ToolRun r = run({"--time-between", row.value});
    EXPECT_EQ(r.status, 2) << row.value;
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
  }
}

// The values of a VCD file by signal name, as (time, value) changes.
struct Waves {
  std::map<std::string, std::vector<std::pair<uint64_t, std::string>>> changes;
  uint64_t lastTime = 0;

  static Waves read(const std::string& text) {
    Waves w;
    std::map<std::string, std::string> names;  // id -> name
    std::istringstream in(text);
    std::string token;
    uint64_t now = 0;
    bool definitions = true;
    while (in >> token) {
      if (definitions) {
        if (token == "$var") {
          std::string type, width, id, name;
          in >> type >> width >> id >> name;
          names[id] = name;
        } else if (token == "$enddefinitions") {
          definitions = false;
        }
        continue;
      }
      if (token[0] == '#') {
        now = std::stoull(token.substr(1));
        w.lastTime = now;
      } else if (token[0] == 'b') {
        std::string id;
        in >> id;
        w.changes[names.at(id)].push_back({now, token.substr(1)});
      } else if (token[0] == '0' || token[0] == '1' || token[0] == 'x') {
        w.changes[names.at(token.substr(1))].push_back({now, token.substr(0, 1)});
      }
    }
    return w;
  }
  // The value (binary digits, or "x") of `name` at time `t`.
  std::string at(const std::string& name, uint64_t t) const {
    std::string value = "<none>";
    for (const auto& [time, v] : changes.at(name))
      if (time <= t) value = v;
    return value;
  }
};

TEST_F(RunRecords, ValueChangeDumpAtHandComputedTimes) {
  const testing::ToolRun r =
      run({"--quiet", "--max-steps", "30", "--irq-every", "16", "--frequency", "50", "--vcd", "waves.vcd"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Waves w = Waves::read(slurp(dir.file("waves.vcd")));
  // 50 MHz: 20 ns a clock, 40000 ps a step.
  auto step = [](uint64_t k) { return k * 40000; };
  const struct {
    const char* signal;
    uint64_t time;
    const char* value;
  } rows[] = {
      {"pc", step(0), "0"},
      {"pc", step(1), "1"},
      {"pc", step(2), "101"},            // LOAD s2 in delay
      {"in_02", step(10) - 1, "x"},      // nothing read yet
      {"in_02", step(10), "111"},        // IN reads 7
      {"out_01", step(11) - 1, "x"},
      {"out_01", step(11), "111"},       // OUT writes it
      {"interrupt", step(16) - 1, "0"},
      {"interrupt", step(16), "1"},      // raised after 16 steps, latched
      {"interrupt_ack", step(16), "0"},
      {"interrupt_ack", step(17), "1"},  // taken in the next slot
      {"interrupt", step(17), "0"},
      {"pc", step(17), "111"},           // the slot finds JUMP NZ due
      {"pc", step(18), "1111111111"},    // RETI ENABLE at $3FF
      {"interrupt_ack", step(18), "0"},
      {"pc", step(19), "111"},
      {"in_02", step(25), "1001"},       // the second IN reads 9
      {"out_01", step(26), "1001"},
  };
  for (const auto& row : rows) EXPECT_EQ(w.at(row.signal, row.time), row.value) << row.signal << " at " << row.time;
  EXPECT_EQ(w.lastTime, step(30));
}

TEST_F(RunRecords, Vcd2fstTakesTheDumpWithoutAMessage) {
  const std::string vcd2fst = findTool("vcd2fst");
  if (vcd2fst.empty()) GTEST_SKIP() << "vcd2fst is not installed (Debian package gtkwave)";
  ASSERT_EQ(run({"--quiet", "--max-steps", "30", "--irq-every", "16", "--vcd", "waves.vcd"}).status, 0);
  const testing::ToolRun c =
      testing::runTool(vcd2fst, {"waves.vcd", "waves.fst"}, dir.path(), dir.file("settings.ini"));
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(c.out + c.err, "");
  EXPECT_GT(fs::file_size(dir.file("waves.fst")), 0u);
}

}  // namespace
}  // namespace tarvik
