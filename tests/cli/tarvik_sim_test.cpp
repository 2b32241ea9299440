// tarvik-sim run as a process on small sources: exit status, OUT lines, the
// trace, the final state as text and JSON, input files taken line by line,
// output logs written, and every kind of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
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
using testing::splitAtNewlines;
namespace fs = std::filesystem;

// Plain substring search, case-sensitive. An empty part is found in every text, which is why
// callers with optional expectations test for an empty string first.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds readers for the text form of the tool's output to the plain result of a process run. With
// --json stdout holds one object instead, so tests of that form look at out and err directly.
struct SimRun : testing::ToolRun {
  // The "name: value" line of the final-state block, without "name: ".
  std::string field(const std::string& name) const {
    for (const std::string& l : outLines()) {
      // Skips the colon and the blank after it: in "pc: $002" the value starts at index 4, which
      // is the name's length plus 2. A line that ends at its colon gives an empty string. The
      // length check comes first because substr throws when its start lies beyond the end of the
      // text.
      if (l.rfind(name + ":", 0) == 0) return l.size() > name.size() + 1 ? l.substr(name.size() + 2) : "";
    }
    // A missing line gives a text that names the field, so a failed comparison shows which field
    // was absent. An empty result therefore means that the line was there without a value.
    return "<missing " + name + ">";
  }
  // OUT lines in order.
  std::vector<std::string> outs() const {
    std::vector<std::string> r;
    for (const std::string& l : outLines()) {
      // Port writes share stdout with trace lines and the final state. The prefix picks them out,
      // and the line is kept whole so that tests compare port and value together.
      if (l.rfind("OUT ", 0) == 0) r.push_back(l);
    }
    return r;
  }
};

// Each test works in a folder of its own, which is also the tool's current
// directory, so file names in the sources are relative to it.
class TarvikSim : public ::testing::Test {
 protected:
  SimRun run(std::vector<std::string> args) const {
    // Braces initialise the ToolRun base of the aggregate SimRun; giving SimRun a constructor of
    // its own would change what this line means. Each run works in the scratch folder and is
    // handed a settings.ini path inside it.
    return {testing::runTool(TARVIK_SIM_EXE, std::move(args), dir.path(), dir.file("settings.ini"))};
  }

  // Writes `source` as prog.psm and runs it with `args` in front.
  SimRun runSource(const std::string& source, std::vector<std::string> args = {}) const {
    // Replaces the prog.psm of an earlier call, so one test can run several sources in turn. Other
    // files in the folder, such as logs and input files, stay as the previous run left them.
    dir.write("prog.psm", source);
    // The source name goes last. An option at the end of args that still lacks its value therefore
    // takes "prog.psm" as that value; one row of BadPortOptions expects just that, and a test of a
    // truly missing value has to call run() instead.
    args.push_back("prog.psm");
    return run(std::move(args));
  }

  // GoogleTest builds a new fixture object for each test, so tests do not see each other's files,
  // while the runs within one test share the folder.
  ScratchDir dir{"sim_cli"};
};

// Code addresses: LOAD at 0, ADD at 1, OUT at 2, JUMP at 3; the DSOUT line takes none. After the
// LOAD the program repeats every three steps, so 5 steps end with the second ADD done and pc at
// $002, after a single OUT.
constexpr const char* kCounter =
    "leds    DSOUT $01\n"
    "        LOAD s0, $00\n"
    "loop:   ADD s0, $01\n"
    "        OUT s0, leds\n"
    "        JUMP loop\n";

TEST_F(TarvikSim, StopsAndTheirExitStatus) {
  struct Row {
    const char* name;
    const char* source;
    std::vector<std::string> args;
    int status;
    const char* stop;
    const char* pc;
    const char* err;  // part of stderr, or empty
  } rows[] = {
      {"step limit", kCounter, {"--max-steps", "5"}, 0, "steps", "$002", ""},
      {"default step limit", kCounter, {"--quiet"}, 0, "steps", "$001", ""},
      {"breakpoint", kCounter, {"--break", "$003", "--max-steps", "100"}, 0, "break", "$003", ""},
      {"decimal breakpoint, first of two", kCounter, {"--break=3", "--break", "$002"}, 0, "break", "$002", ""},
      {"a breakpoint at the start address is not met by starting", kCounter, {"--break", "$003", "--break", "0"},
       0, "break", "$003", ""},
      {"breakpoint met by the last step", kCounter, {"--break", "$003", "--max-steps", "3"}, 0, "break", "$003",
       ""},
      {"breakpoint beyond the step limit", kCounter, {"--break", "$003", "--max-steps", "2"}, 0, "steps", "$002",
       ""},
      {"no steps at all", kCounter, {"--max-steps", "0"}, 0, "steps", "$000", ""},
      {"largest step limits", kCounter, {"--max-steps", "18446744073709551615", "--break", "3"}, 0, "break", "$003", ""},
      {"step limit of 19 digits", kCounter, {"--max-steps", "9223372036854775807", "--break", "3"}, 0, "break",
       "$003", ""},
      {"hex step limit of 16 digits", kCounter, {"--max-steps", "$FFFFFFFFFFFFFFFF", "--break", "3"}, 0, "break",
       "$003", ""},
      {"stack overflow", "top:    CALL top\n", {}, 3, "?Stack overflow", "$000", ""},
      {"stack underflow", "        RET\n", {}, 3, "?Stack underflow", "$000", ""},
      {"no instruction", "        JUMP $020\n", {}, 3, "?No instruction", "$020", ""},
      {"out of code ROM", "        JUMP last\n        ORG $3FF\nlast:   LOAD s0, $01\n", {}, 3, "?Out of Code ROM",
       "$3FF", ""},
      // The state at the fault, as the log line names it (the reset that
      // follows is its own field).
      {"port not mapped", "        LOAD s0, $07\n        IN s0, $05\n", {}, 3, "?IO not mapped", "$001",
       "Attempt to read from non-mapped input at: $005; Program Counter: $01\n"},
      {"output-only port read", "outp    DSOUT $A5\n        IN s0, outp\n", {}, 3, "?IO not mapped", "$000",
       "Attempt to read from non-mapped input at: $0A5; Program Counter: $00\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimRun r = runSource(row.source, row.args);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.field("stop"), row.stop);
    EXPECT_EQ(r.field("pc"), row.pc);
    if (*row.err) {
      EXPECT_TRUE(contains(r.err, row.err)) << r.err;
    }
  }
}

TEST_F(TarvikSim, StepCountIncludesInterruptSteps) {
  // Without interrupts the two counters agree. The five steps are LOAD, ADD, OUT, JUMP, ADD, hence
  // one port write with the value $01.
  SimRun r = runSource(kCounter, {"--max-steps", "5"});
  EXPECT_EQ(r.field("steps"), "5");
  EXPECT_EQ(r.field("instructions"), "5");
  EXPECT_EQ(r.outs(), (std::vector<std::string>{"OUT $01 $01"}));

  // An edge request every 3 steps with interrupts enabled: the latch step and
  // the step that takes the interrupt count as steps, not as instructions.
  const char* source =
      "        EINT\n"
      "loop:   JUMP loop\n"
      "isr:    ADD s1, $01\n"
      "        RETI ENABLE\n"
      "        ORG $3FF\n"
      "        JUMP isr\n";
  // EINT sits at 0, the waiting loop at 1 and the handler at 2; $3FF holds the jump that leads
  // from the interrupt address to the handler.
  r = runSource(source, {"--irq-every", "3", "--max-steps", "12"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.field("steps"), "12");
  // Requests after steps 3, 6 and 9. Steps: 1 EINT, 2-3 JUMP loop, 4 latch,
  // 5 take, 6 JUMP isr, 7 ADD (interrupts off: the request waits), 8 RETI
  // ENABLE, 9 latch, 10 take, 11 JUMP isr, 12 ADD: eight instructions.
  EXPECT_EQ(r.field("instructions"), "8");
  EXPECT_EQ(r.field("registers").substr(0, 7), "s0=$00 ");
  // The handler's ADD runs at steps 7 and 12, which gives 2. The loop touches no register, so s0
  // stays $00.
  EXPECT_TRUE(contains(r.field("registers"), "s1=$02")) << r.field("registers");
}

// A level request is still present when RETI ENABLE turns interrupts back on, so the main loop
// gets no step between two handler passes.
TEST_F(TarvikSim, LevelRequestReentersTheHandlerAtOnce) {
  const char* source =
      "        EINT\n"
      "loop:   ADD s0, $01\n"
      "        JUMP loop\n"
      "isr:    ADD s1, $01\n"
      "        RETI ENABLE\n"
      "        ORG $3FF\n"
      "        JUMP isr\n";
  // EINT; then latch, take, JUMP isr, ADD s1, RETI ENABLE: again latch, take ...
  SimRun r = runSource(source, {"--irq-level", "--max-steps", "11"});
  EXPECT_EQ(r.status, 0) << r.err;
  // One step for EINT and two passes of five steps make 11. s1 counts the passes, and s0 at $00
  // proves that the loop's ADD did not run once.
  EXPECT_TRUE(contains(r.field("registers"), "s0=$00 s1=$02")) << r.field("registers");
  SimRun noIrq = runSource(source, {"--max-steps", "11"});
  // The same 11 steps without a request are EINT and five rounds of ADD and JUMP, so s0 reaches 5
  // and the handler's s1 stays 0.
  EXPECT_TRUE(contains(noIrq.field("registers"), "s0=$05 s1=$00")) << noIrq.field("registers");
}

// --chip runs by the chip's rules where the default ones stop: a RET on the
// empty stack goes on at address 1, a CALL at the last address returns to 0.
TEST_F(TarvikSim, ChipRulesGoOnWhereTheDefaultStops) {
  const char* source =
      "        ADD  s1, 1\n"
      "        ADD  s0, 1\n"
      "        COMP s0, 2\n"
      "        JUMP Z, $3FF\n"
      "        RET\n"
      "back:   RET\n"
      "        ORG  $3FF\n"
      "        CALL back\n";
  SimRun byDefault = runSource(source, {"--max-steps", "12"});
  EXPECT_EQ(byDefault.status, 3);
  EXPECT_EQ(byDefault.field("stop"), "?Stack underflow");
  SimRun chip = runSource(source, {"--chip", "--trace", "--max-steps", "12"});
  EXPECT_EQ(chip.status, 0) << chip.out << chip.err;
  EXPECT_EQ(chip.field("stop"), "steps");
  EXPECT_TRUE(contains(chip.field("registers"), "s0=$03 s1=$02")) << chip.field("registers");
  const std::vector<std::string> lines = chip.outLines();
  for (const char* line : {"$004 $2A000 SP=30 PC=$001", "$3FF $30005 SP=0 PC=$005", "$005 $2A000 SP=30 PC=$000"})
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end()) << line << "\n" << chip.out;
}

// A place where the program depends on what the two rule sets do
// differently is a warning on stderr, once, at its line; --werror makes the
// first one stop the run as a failed step.
TEST_F(TarvikSim, RunWarningsGoToStderrOnceAndWerrorStopsTheRun) {
  const char* source =
      "        EINT\n"
      "loop:   ADD  s0, 1\n"
      "        JUMP loop\n"
      "isr:    RET\n"
      "        ORG  $3FF\n"
      "        JUMP isr\n";
  const std::string warning =
      "prog.psm:4: warning: RET ends an interrupt routine (the chip goes on after the interrupted instruction)\n";
  for (const char* rules : {"--variant=3", "--chip"}) {
    SCOPED_TRACE(rules);
    SimRun r = runSource(source, {rules, "--quiet", "--irq-every", "5", "--max-steps", "100"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warning);
    EXPECT_EQ(r.field("stop"), "steps");
    SimRun strict = runSource(source, {rules, "--quiet", "--werror", "--irq-every", "5", "--max-steps", "100"});
    EXPECT_EQ(strict.status, 3);
    EXPECT_EQ(strict.err, warning);
    EXPECT_EQ(strict.field("stop"), "?Warning");
    EXPECT_EQ(strict.field("pc"), "$003") << "the RET did not run";
  }
}

TEST_F(TarvikSim, TraceShowsAddressWordAndChanges) {
  const char* source =
      "ram     DSRAM $20\n"
      "leds    DSOUT $01\n"
      "        LOAD s0, $FF\n"
      "        ADD s0, $01\n"
      "        CALL sub1\n"
      "        STORE s0, $05\n"
      "        OUT s0, $21\n"
      "sub1:   OUT s0, leds\n"
      "        RET\n";
  // The ninth step is the one that fails. After CALL and RET the code runs on from $003 and falls
  // into sub1 a second time, now with an empty stack, so its RET underflows. The status 3 also
  // shows that a failure on the last permitted step counts as a failure, not as a step limit.
  SimRun r = runSource(source, {"--trace", "--max-steps", "9"});
  EXPECT_EQ(r.status, 3) << r.err;
  std::vector<std::string> lines = r.outLines();
  // The bound keeps resize from padding a shorter output with empty lines. The explicit size_t is
  // needed because size() and the literal 10 have different types.
  lines.resize(std::min<size_t>(lines.size(), 10));
  // Each step prints address, instruction word and what it changed; a step without changes, such
  // as OUT to a port, prints only the first two. The OUT line follows the trace line of its step.
  // The write to $21 lies in the declared RAM, so it appears as a RAM change and gives no OUT
  // line.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "$000 $000FF s0=$FF",
                       "$001 $18001 s0=$00 Z=1 C=1",
                       "$002 $30005 SP=1 PC=$005",
                       "$005 $2C001",
                       "OUT $01 $00",
                       "$006 $2A000 SP=0 PC=$003",
                       "$003 $2E005 SPAD[$05]=$00",
                       "$004 $2C021 RAM[$21]=$00",
                       "$005 $2C001",
                       "OUT $01 $00",
                   }));
  // Stops the test before index 10 is used on an output that is too short.
  ASSERT_GE(r.outLines().size(), 11u);
  EXPECT_EQ(r.outLines()[10], "$006 $2A000 SP=-1 ?Stack underflow");
  EXPECT_EQ(r.field("stop"), "?Stack underflow");
}

TEST_F(TarvikSim, TraceOfInterruptSteps) {
  const char* source =
      "        EINT\n"
      "        LOAD s00, $01\n"
      "        ORG $3FF\n"
      "        LOAD s1F, $02\n";
  // Variant II is chosen for its 32 registers, without which s1F would not exist. The request is
  // latched right after EINT, so the LOAD at $001 does not run and the fourth step is the one at
  // $3FF.
  SimRun r = runSource(source, {"--trace", "--irq-level", "--variant", "II", "--max-steps", "4"});
  EXPECT_EQ(r.status, 3) << r.err;
  ASSERT_EQ(r.outLines().size(), 4u + 11u) << r.out;  // four steps, then the final state
  EXPECT_EQ(r.outLines()[0], "$000 $3C001 IE=1");
  EXPECT_EQ(r.outLines()[1], "$001 INT latched");
  EXPECT_EQ(r.outLines()[2], "$001 INT IE=0 SP=1 PC=$3FF");
  // The instruction at the last address completes, register write included, before the run fails
  // for want of a next address.
  EXPECT_EQ(r.outLines()[3], "$3FF $01F02 s1F=$02 ?Out of Code ROM");
}

// Traced runs step one by one, untraced ones in batches: both must stop at the
// same step with the same state and the same port writes.
TEST_F(TarvikSim, TracedAndUntracedRunsAgree) {
  // The loop ends by itself: the 256th ADD takes s0 from $FF to $00 and sets Carry, JUMP NC falls
  // through, and the RET at $005 finds an empty stack. Rows without a step limit or breakpoint
  // rely on this to end.
  const char* source =
      "leds    DSOUT $01\n"
      "        EINT\n"
      "loop:   ADD s0, $01\n"
      "        OUT s0, leds\n"
      "        JUMP NC, loop\n"
      "        LOAD s3, $33\n"
      "        RET\n"
      "isr:    ADD s1, $01\n"
      "        OUT s1, leds\n"
      "        RETI ENABLE\n"
      "        ORG $3FF\n"
      "        JUMP isr\n";
  struct Row {
    const char* name;
    std::vector<std::string> args;
  } rows[] = {
      {"step limit", {"--max-steps", "100"}},
      {"failed step without interrupts", {}},
      {"interrupt every 7 steps", {"--irq-every", "7", "--max-steps", "500"}},
      {"level request", {"--irq-level", "--max-steps", "300"}},
      {"breakpoint in the handler", {"--irq-every", "50", "--break", "$007"}},
      {"breakpoint in the loop after a while", {"--irq-every", "20", "--break", "$004", "--break", "$005"}},
      {"failed step at the end of the loop", {"--irq-every", "9"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimRun plain = runSource(source, row.args);
    std::vector<std::string> traceArgs = row.args;
    traceArgs.push_back("--trace");
    SimRun traced = runSource(source, traceArgs);
    EXPECT_EQ(plain.status, traced.status);
    std::vector<std::string> tracedLines;
    for (const std::string& l : traced.outLines()) {
      // Trace lines start with an address and thus with '$'. Port writes start with "OUT" and
      // final-state lines with a field name, so what is left must match the untraced output line
      // for line.
      if (l.front() != '$') tracedLines.push_back(l);  // drop the trace lines
    }
    EXPECT_EQ(plain.outLines(), tracedLines);
    // Guards against an empty agreement: two runs that both stopped at once would match as well.
    EXPECT_GT(plain.outs().size(), 2u);
  }
}

TEST_F(TarvikSim, JsonFinalState) {
  const char* source =
      "leds    DSOUT $01\n"
      "io      DSIO $02\n"
      "        LOAD s0, $80\n"
      "        ADD s0, $80\n"       // $00, Zero and Carry set
      "        LOAD s2, $2A\n"
      "        STORE s2, $3F\n"
      "        OUT s2, leds\n"
      "        OUT s0, io\n"
      "        CALL one\n"
      "one:    CALL two\n"
      "two:    JUMP two\n";
  // Eight steps run from address 0 to 7 and arrive at $008. The calls at 6 and 7 push the return
  // addresses 7 and 8, so the expected stack also fixes the order, oldest entry first.
  SimRun r = runSource(source, {"--json", "--break", "$008"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string scratch;
  // Builds 64 comma-separated cells. Only the last is not zero, since STORE wrote $2A, which is
  // 42, to $3F, which is 63.
  for (int i = 0; i < 64; ++i) scratch += (i ? "," : "") + std::string(i == 63 ? "42" : "0");
  // Compares the whole text, so key order, spacing and the final newline are part of what is
  // tested. Zero and Carry come from $80 + $80 and must survive the LOAD, STORE, OUT and CALL
  // steps that follow.
  EXPECT_EQ(r.out,
            "{\"stop\":\"break\",\"steps\":8,\"pc\":8,\"sp\":2,\"stack\":[7,8],\"zero\":true,\"carry\":true,"
            "\"interrupt_enable\":false,\"registers\":[0,0,42,0,0,0,0,0,0,0,0,0,0,0,0,0],\"instructions\":8,"
            "\"outputs\":[{\"port\":1,\"value\":42},{\"port\":2,\"value\":0}],\"scratchpad\":[" +
                scratch + "]}\n");
  // OUT lines stay off stdout with --json, so it holds the object alone.
  EXPECT_TRUE(contains(r.err, "OUT $01 $2A\nOUT $02 $00\n")) << r.err;
}

TEST_F(TarvikSim, JsonPerVariantAndFailedStepText) {
  struct Row {
    const char* variant;
    int registers;
    bool scratchpad;
  } rows[] = {{"I", 16, false}, {"II", 32, false}, {"3", 16, true}, {"CR", 8, false}, {"4", 8, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.variant);
    SimRun r = runSource("top:    CALL top\n", {"--json", "--variant", row.variant});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(contains(r.out, "{\"stop\":\"?Stack overflow\",")) << r.out;
    std::string zeros;
    for (int i = 0; i < row.registers; ++i) zeros += i ? ",0" : "0";
    EXPECT_TRUE(contains(r.out, "\"registers\":[" + zeros + "],")) << r.out;
    EXPECT_EQ(contains(r.out, "\"scratchpad\""), row.scratchpad) << r.out;
    EXPECT_EQ(splitAtNewlines(r.out).size(), 1u);
  }
  SimRun r = runSource("        RET\n", {"--json"});
  EXPECT_TRUE(contains(r.out, "\"stop\":\"?Stack underflow\",\"steps\":1,\"pc\":0,\"sp\":-1,\"stack\":[],"))
      << r.out;
  r = runSource("        IN s0, $05\n", {"--json"});
  EXPECT_TRUE(contains(r.out, "{\"stop\":\"?IO not mapped\",")) << r.out;
}

TEST_F(TarvikSim, RelativeNamesFollowTheSourceFileThenTheIncludeFolders) {
  fs::create_directory(dir.path() / "sub");
  fs::create_directory(dir.path() / "inc");
  dir.write("sub/values.txt", "7\n");
  dir.write("inc/lib.psm", "step EQU 2\n");
  dir.write("sub/prog.psm",
            "  INCL \"lib.psm\"\n"
            "keys DSIN $02, \"values.txt\"\n"
            "leds DSOUT $01\n"
            "  IN s0, keys\n"
            "  ADD s0, step\n"
            "  OUT s0, leds\n");
  SimRun r = run({"--max-steps", "3", "-I", "inc", "sub/prog.psm"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.outs(), (std::vector<std::string>{"OUT $01 $09"}));
  SimRun missing = run({"--max-steps", "3", "sub/prog.psm"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "sub/prog.psm:1: error: Not found")) << missing.err;
}

// The source's "; variant:" note stands in for --variant; an explicit option
// wins with a warning that points at the note.
TEST_F(TarvikSim, VariantNoteOfTheSourceUnlessTheOptionSaysOtherwise) {
  // LOAD sX, sY with register 1F exists on Picoblaze II only.
  const std::string source = "; Picoblaze II program\n; variant: II\n  LOAD s1F, 5\n  OUT s1F, 3\n";
  SimRun noted = runSource(source, {"--max-steps", "2", "--open-ports"});
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_EQ(noted.outs(), (std::vector<std::string>{"OUT $03 $05"}));
  EXPECT_FALSE(contains(noted.err, "warning")) << noted.err;
  SimRun same = runSource(source, {"--max-steps", "2", "--open-ports", "--variant", "2"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_FALSE(contains(same.err, "warning")) << same.err;
  SimRun other = runSource(source, {"--max-steps", "2", "--variant", "3"});
  EXPECT_EQ(other.status, 1);
  EXPECT_TRUE(other.err.starts_with("prog.psm:2: warning: the source names variant II; --variant 3 is used\n"))
      << other.err;
  // Without a note the default stays Picoblaze 3.
  SimRun plain = runSource("  LOAD s1F, 5\n", {"--max-steps", "2"});
  EXPECT_EQ(plain.status, 1);
}

// Every number taken on the command line reads as decimal, 0x or $ hex, or
// % binary; a port can log in a DSOUT format and show as text.
TEST_F(TarvikSim, NumbersInEverySpellingAndPortsAsTextOrInAFormat) {
  for (const char* steps : {"16", "0x10", "0X10", "$10", "%10000"}) {
    SimRun r = runSource(kCounter, {"--quiet", "--max-steps", steps});
    EXPECT_EQ(r.status, 0) << steps << ": " << r.err;
    EXPECT_EQ(r.field("steps"), "16") << steps;
  }
  for (const char* bad : {"%102", "0x", "%", "$", "1O"}) {
    SimRun r = runSource(kCounter, {"--max-steps", bad});
    EXPECT_EQ(r.status, 2) << bad;
  }
  // "Hi\n" written to port $10: as characters with --text, as %c and %d in logs.
  const std::string hello =
      "  LOAD s0, 'H'\n  OUT s0, $10\n  OUT s0, $11\n  LOAD s0, 'i'\n  OUT s0, $10\n  OUT s0, $11\n"
      "  LOAD s0, 10\n  OUT s0, $10\n  OUT s0, $11\n  OUT s0, $12\n";
  SimRun text = runSource(hello, {"--max-steps", "10", "--text", "0x10", "--out", "$11=chars.txt,%c", "--out",
                                  "%10010=dec.txt,%d"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.outs(), (std::vector<std::string>{"OUT $11 $48", "OUT $11 $69", "OUT $11 $0A", "OUT $12 $0A"}));
  EXPECT_TRUE(contains(text.out, "H\nOUT $11 $48\ni\nOUT $11 $69\n\nOUT $11 $0A\n")) << text.out;
  EXPECT_EQ(slurp(dir.path() / "chars.txt"), "H\r\ni\r\n\n\r\n");
  EXPECT_EQ(slurp(dir.path() / "dec.txt"), "10\r\n");
  SimRun badFormat = runSource(hello, {"--out", "$11=x.txt,%s"});
  EXPECT_EQ(badFormat.status, 2);
  EXPECT_TRUE(contains(badFormat.err, "bad format '%s'")) << badFormat.err;
}

// Input and output are separate on the chip: --in declares the input side
// only, and --open-ports still opens the output side of that port.
TEST_F(TarvikSim, OpenPortsAddTheOutputSideOfAnInputPort) {
  dir.write("in.txt", "7\n");
  SimRun r = runSource("  IN s0, $02\n  OUT s0, $02\n", {"--max-steps", "2", "--in", "2=in.txt", "--open-ports"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.outs(), (std::vector<std::string>{"OUT $02 $07"}));
}

// The JSON tells a script what happened in every case: the state at an I/O
// fault as the log line names it, and the errors when nothing could run.
TEST_F(TarvikSim, JsonAtAnIoFaultAndForASourceThatDoesNotAssemble) {
  SimRun fault = runSource("        LOAD s0, $07\n        LOAD s1, $09\n        IN s0, $05\n", {"--json"});
  EXPECT_EQ(fault.status, 3);
  EXPECT_TRUE(contains(fault.err, "Program Counter: $02")) << fault.err;
  EXPECT_TRUE(fault.out.starts_with("{\"stop\":\"?IO not mapped\",\"reset\":true,\"steps\":3,\"pc\":2,\"sp\":0,"
                                    "\"stack\":[],\"zero\":false,\"carry\":false,\"interrupt_enable\":false,"
                                    "\"registers\":[7,9,0,"))
      << fault.out;
  EXPECT_TRUE(contains(fault.out, "\"instructions\":2,")) << fault.out;
  SimRun text = runSource("        LOAD s0, $07\n        IN s0, $05\n");
  EXPECT_EQ(text.field("reset"), "1");
  EXPECT_EQ(text.field("registers").substr(0, 9), "s0=$07 s1") << text.out;

  SimRun broken = runSource("        LOAD s0\n        JUMP nowhere\n", {"--json"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out,
            "{\"stop\":\"assembly\",\"errors\":["
            "{\"file\":\"prog.psm\",\"line\":1,\"error\":\"Comma: A comma is missing between the operands.\","
            "\"source\":\"        LOAD s0\"},"
            "{\"file\":\"prog.psm\",\"line\":2,\"error\":\"Undefined: The expression uses a name that is not defined "
            "(an EQU may only use names defined above it).\",\"source\":\"        JUMP nowhere\"}]}\n");
}

TEST_F(TarvikSim, InputFileIsTakenLineByLine) {
  const char* source =
      "sw      DSIN $02, \"in.txt\"\n"
      "loop:   IN s0, sw\n"
      "        OUT s0, $01\n"
      "        JUMP loop\n"
      "        DSOUT $01\n";
  dir.write("in.txt", "1\r\n$2A\r\nbad\r\n3\r\n");
  SimRun r = runSource(source, {"--max-steps", "15"});
  // "bad" is reported with its file and line, and skipped; its IN still
  // reads the value before it. The run goes on and ends as a file error.
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.outs(), (std::vector<std::string>{"OUT $01 $01", "OUT $01 $2A", "OUT $01 $2A", "OUT $01 $03",
                                                "OUT $01 $03"}));
  EXPECT_TRUE(contains(r.err, "in.txt:3: error: 'bad' is not an integer\n")) << r.err;
}

TEST_F(TarvikSim, JsonOfALongRunHoldsEveryWriteInOrder) {
  // More writes than the run keeps in memory: the rest wait in a temporary
  // file and come back in order, in the same text.
  constexpr int kWrites = 700000;
  SimRun r = runSource(kCounter, {"--quiet", "--json", "--max-steps", std::to_string(1 + 3 * kWrites)});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string items;
  for (int i = 1; i <= kWrites; ++i)
    items += (i > 1 ? ",{\"port\":1,\"value\":" : "{\"port\":1,\"value\":") + std::to_string(i & 0xFF) + "}";
  const size_t begin = r.out.find("\"outputs\":[");
  ASSERT_NE(begin, std::string::npos) << r.out.substr(0, 400);
  const size_t end = r.out.find(']', begin);
  ASSERT_NE(end, std::string::npos);
  EXPECT_TRUE(r.out.substr(begin + 11, end - begin - 11) == items) << "the items differ";
  EXPECT_TRUE(contains(r.out, "\"instructions\":" + std::to_string(1 + 3 * kWrites) + ",")) << r.out.substr(0, 300);
  std::string zeros = "0";
  for (int i = 1; i < 64; ++i) zeros += ",0";
  EXPECT_EQ(r.out.substr(end), "],\"scratchpad\":[" + zeros + "]}\n");
}

TEST_F(TarvikSim, OutputCountsPerPort) {
  // Two writes to $01 and one to $02 a round; the counts are the same with
  // the OUT lines printed or not, as text and as JSON.
  const char* source =
      "        DSOUT $01\n"
      "        DSIO $02\n"
      "loop:   OUT s0, $01\n"
      "        OUT s0, $01\n"
      "        OUT s0, $02\n"
      "        JUMP loop\n";
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> expected;  // parts of stdout
  } rows[] = {
      {{"--quiet"}, {"outputs: 3000\noutputs $01: 2000\noutputs $02: 1000\nscratchpad"}},
      {{}, {"OUT $02 $00\nstop: steps", "outputs: 3000\noutputs $01: 2000\noutputs $02: 1000\n"}},
      {{"--json", "--quiet"}, {"\"instructions\":4000,\"output_counts\":[{\"port\":1,\"writes\":2000},"
                               "{\"port\":2,\"writes\":1000}],\"scratchpad\":["}},
      {{"--json"}, {"\"output_counts\":[{\"port\":1,\"writes\":2000},{\"port\":2,\"writes\":1000}],"}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    row.args.insert(row.args.end(), {"--output-counts", "--max-steps", "4000"});
    SimRun r = runSource(source, row.args);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& part : row.expected) EXPECT_TRUE(contains(r.out, part)) << r.out.substr(0, 2000);
    EXPECT_FALSE(contains(r.out, "\"outputs\"")) << r.out.substr(0, 2000);
  }
  // Without writes the list is empty.
  SimRun r = runSource("loop:   JUMP loop\n", {"--json", "--output-counts"});
  EXPECT_TRUE(contains(r.out, "\"output_counts\":[],")) << r.out;
}

// With --json, OUT lines and messages share stderr: they appear in the order
// in which they happened.
TEST_F(TarvikSim, MessagesKeepTheirPlaceAmongOutLines) {
  dir.write("in.txt", "1\r\n2\r\nbad\r\n");
  struct Row {
    const char* name;
    const char* source;
    std::vector<std::string> args;
    const char* err;
  } rows[] = {
      {"input line that is no integer",
       "sw      DSIN $02, \"in.txt\"\n"
       "loop:   IN s0, sw\n"
       "        OUT s0, $01\n"
       "        JUMP loop\n"
       "        DSOUT $01\n",
       {"--json", "--max-steps", "6"},
       "OUT $01 $01\nin.txt:3: error: 'bad' is not an integer\nOUT $01 $02\n"},
      {"port fault",
       "        LOAD s0, $05\n"
       "        OUT s0, $01\n"
       "        IN s0, $30\n"
       "        DSOUT $01\n",
       {"--json"},
       "OUT $01 $05\nAttempt to read from non-mapped input at: $030; Program Counter: $02\n"},
      {"port fault in a trace",
       "        LOAD s0, $05\n"
       "        OUT s0, $01\n"
       "        IN s0, $30\n"
       "        DSOUT $01\n",
       {"--json", "--trace"},
       "OUT $01 $05\nAttempt to read from non-mapped input at: $030; Program Counter: $02\n$002 $04030"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimRun r = runSource(row.source, row.args);
    EXPECT_TRUE(contains(r.err, row.err)) << r.err;
  }
}

TEST_F(TarvikSim, OutputLogsAreWrittenWhenTheRunEnds) {
  const char* source =
      "leds    DSOUT $01, \"leds.txt\", \"%d\"\n"
      "bus     DSIO $02, \"bus.txt\"\n"
      "quiet   DSOUT $03, \"none.txt\"\n"
      "        LOAD s0, $09\n"
      "loop:   ADD s0, $01\n"
      "        OUT s0, leds\n"
      "        OUT s0, bus\n"
      "        JUMP loop\n";
  dir.write("none.txt", "old contents\r\n");
  SimRun r = runSource(source, {"--quiet", "--max-steps", "9"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("OUT "), std::string::npos);
  EXPECT_EQ(slurp(dir.path() / "leds.txt"), "10\r\n11\r\n");
  EXPECT_EQ(slurp(dir.path() / "bus.txt"), "$0A\r\n$0B\r\n");
  EXPECT_EQ(slurp(dir.path() / "none.txt"), "old contents\r\n");  // a log the run never wrote to stays
  EXPECT_EQ(r.field("outputs"), "4");

  // Long enough for the run loop's decoded handlers: every write is logged
  // and counted, the same in a run that prints its OUT lines.
  std::string leds;
  for (int v = 10; v < 110; ++v) leds += std::to_string(v) + "\r\n";
  for (bool quiet : {true, false}) {
    std::vector<std::string> args = {"--max-steps", "401"};
    if (quiet) args.push_back("--quiet");
    r = runSource(source, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir.path() / "leds.txt"), leds);
    EXPECT_EQ(r.field("outputs"), "200");
    EXPECT_EQ(r.outs().size(), quiet ? 0u : 200u);
  }

  // A run that ends in an I/O fault (which resets the processor) keeps the
  // values written before it.
  const char* faulting =
      "leds    DSOUT $01, \"leds.txt\"\n"
      "        LOAD s0, $05\n"
      "        OUT s0, leds\n"
      "        IN s0, $30\n";
  r = runSource(faulting);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(slurp(dir.path() / "leds.txt"), "$05\r\n");
}

TEST_F(TarvikSim, BlockRamIsFilledFromItsFile) {
  const char* source =
      "table   BROM $04, 16, \"bram.txt\"\n"
      "        LOAD s1, $02\n"
      "        OUT s1, table\n"
      "        IN s0, table\n"
      "        OUT s0, $01\n"
      "        DSOUT $01\n";
  dir.write("bram.txt", "0A 0B 0C\r\n");
  // The index 2 is written to port $04, and reading the port then gives the third value of the
  // file, $0C; the file's numbers are hex without a '$'. The write of the index gives no OUT line.
  // Four steps end the run just before it would leave the code.
  SimRun r = runSource(source, {"--max-steps", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.outs(), (std::vector<std::string>{"OUT $01 $0C"}));
}

TEST_F(TarvikSim, OutputFilesOnlyOnRequestAndNeverTheCommand) {
  const char* source =
      "        HEX \"prog.hex\"\n"
      "        EXEC \"touch executed\"\n"
      "        LOAD s0, $01\n";
  // The run without the option comes first. In the other order the prog.hex of the earlier run
  // would still be there and the check for its absence would fail. The limit of one step ends each
  // run before it passes the single instruction.
  SimRun r = runSource(source, {"--max-steps", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "prog.hex"));
  r = runSource(source, {"--max-steps", "1", "--write-outputs"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "prog.hex"));
  EXPECT_FALSE(fs::exists(dir.path() / "executed"));
}

TEST_F(TarvikSim, SourceThatFailsToAssemble) {
  SimRun r = runSource("        LOAD s0, $01\n        LOAD s0\n        JUMP nowhere\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "prog.psm:2: error: Comma: A comma is missing between the operands.\n        LOAD s0\n"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "prog.psm:3: error: Undefined: The expression uses a name that is not defined (an EQU may only use names defined above it).\n"
                              "        JUMP nowhere\n"))
      << r.err;
  EXPECT_FALSE(contains(r.err, "line 2: ?")) << r.err;
  EXPECT_EQ(r.out, "");
  // Even --quiet shows why.
  r = runSource("        INCL \"missing.psm\"\n", {"--quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "prog.psm:1: error: Not found 'missing.psm': The file named here does not exist.\n"
            "        INCL \"missing.psm\"\n")
      << r.err;
  EXPECT_FALSE(contains(r.err, "Assembler Phase")) << r.err;
}

TEST_F(TarvikSim, BadInputGivesAMessageAndStatus2) {
  fs::create_directories(dir.path() / "folder");
  struct Row {
    const char* name;
    const char* source;  // nullptr: no prog.psm is written or passed
    std::vector<std::string> args;
    const char* err;
  } rows[] = {
      {"no source file", nullptr, {}, "no source file given"},
      {"unknown option", kCounter, {"--fast"}, "unknown option '--fast'"},
      {"unknown short option", kCounter, {"-x"}, "unknown option '-x'"},
      {"missing source", nullptr, {"missing.psm"}, "missing.psm"},
      {"source is a folder", nullptr, {"folder"}, "folder"},
      {"two sources", kCounter, {"other.psm"}, "only one source file"},
      {"unknown variant", kCounter, {"--variant", "7"}, "unknown variant '7'"},
      {"missing value", nullptr, {"--max-steps"}, "'--max-steps' needs a value"},
      {"step limit not a number", kCounter, {"--max-steps", "many"}, "not 'many'"},
      {"negative step limit", kCounter, {"--max-steps", "-1"}, "not '-1'"},
      {"step limit beyond 64 bits", kCounter, {"--max-steps", "18446744073709551616"},
       "option '--max-steps': '18446744073709551616' is too large"},
      {"hex step limit beyond 64 bits", kCounter, {"--max-steps", "$10000000000000000"},
       "option '--max-steps': '$10000000000000000' is too large"},
      {"breakpoint beyond 64 bits", kCounter, {"--break", "99999999999999999999"},
       "option '--break': '99999999999999999999' is too large"},
      {"interrupt period zero", kCounter, {"--irq-every", "0"}, "positive"},
      {"breakpoint outside the program", kCounter, {"--break", "$400"}, "outside the program memory (0-$3FF)"},
      {"breakpoint outside a small program memory", kCounter, {"--variant", "CR", "--break", "256"},
       "outside the program memory (0-$FF)"},
      {"flag with a value", kCounter, {"--quiet=yes"}, "takes no value"},
      {"bad format text", "        DSOUT $01, \"out.txt\", \"%s\"\n", {}, "Bad format specifier \"%s\" at port $01"},
      {"two directives in a format", "        DSIO $7F, \"out.txt\", \"%d %d\"\n", {},
       "Bad format specifier \"%d %d\" at port $7F"},
      {"missing input file", "        DSIN $01, \"absent.txt\"\n", {}, "prog.psm: failure: "},
      {"unwritable output log", "        DSOUT $01, \"no/such/dir/out.txt\"\n", {}, "prog.psm: failure: "},
      {"unwritable output file", "        HEX \"no/such/dir/prog.hex\"\n", {"--write-outputs"}, "prog.psm: failure: "},
      {"missing block RAM file", "        BROM $04, 16, \"absent.txt\"\n", {}, "prog.psm: failure: in BRAM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimRun r = row.source ? runSource(row.source, row.args) : run(row.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, row.err)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));  // a bad format stops before any log is written
}

// The column at which every option's description and its continuation lines
// start in a --help text, from "Options:" on; one entry per such line, so a
// single misplaced line shows up as a second column.
std::vector<std::pair<size_t, std::string>> descriptionColumns(const std::string& help) {
  std::vector<std::pair<size_t, std::string>> columns;
  bool options = false;
  for (const std::string& line : splitAtNewlines(help)) {
    // Stays true once the heading is seen, so the usage text above it is ignored and the rest of
    // the help is looked at.
    options = options || line == "Options:";
    if (!options) continue;
    if (line.rfind("  --", 0) == 0) {
      // The search starts at 4, past the indent and the dashes. Two blanks in a row mark the end
      // of the option text, so the single blank in "--max-steps N" does not. For "  --quiet
      // Text" the gap is at 9 and the column is 12.
      const size_t gap = line.find("  ", 4);
      if (gap == std::string::npos) continue;  // a long option name; its description is on the next line
      columns.emplace_back(line.find_first_not_of(' ', gap), line);
    } else if (line.rfind("      ", 0) == 0) {
      columns.emplace_back(line.find_first_not_of(' '), line);
    }
  }
  return columns;
}

TEST_F(TarvikSim, HelpOfBothToolsLinesUpTheOptionDescriptions) {
  for (const char* tool : {TARVIK_SIM_EXE, TARVIK_ASM_EXE}) {
    const testing::ToolRun r = testing::runTool(tool, {"--help"}, dir.path(), dir.file("settings.ini"));
    const auto columns = descriptionColumns(r.out);
    // Makes sure that lines were recognised at all. Without it a changed help layout could leave
    // the list empty and the loop below would check nothing.
    ASSERT_GT(columns.size(), 10u) << tool << "\n" << r.out;
    for (const auto& [column, line] : columns) EXPECT_EQ(column, columns.front().first) << tool << ": " << line;
  }
}

TEST_F(TarvikSim, HelpAndVersion) {
  SimRun r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: tarvik-sim [options] FILE\n", 0), 0u) << r.out;
  EXPECT_TRUE(contains(r.out, "--max-steps N"));
  // -h is the same text, as for tarvik-asm.
  EXPECT_EQ(run({"-h"}).out, r.out);
  r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("tarvik-sim [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;
}

// --- ports declared on the command line ---------------------------------------

// A program that declares no ports, as imported KCPSM code does.
constexpr const char* kUndeclared =
    "loop:   IN s0, $02\n"
    "        ADD s0, $01\n"
    "        OUT s0, $01\n"
    "        JUMP loop\n";

TEST_F(TarvikSim, PortOptionsDeclarePortsAsTheDirectivesWould) {
  // Eight steps are two rounds of the four-instruction program, one for each line of input: 5 + 1
  // gives $06 and $10 + 1 gives $11. Input files take decimal and '$' hex numbers alike.
  dir.write("in.txt", "5\r\n$10\r\n");
  struct Row {
    const char* name;
    const char* source;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> outs;
  } rows[] = {
      {"without declarations the first IN fails", kUndeclared, {"--max-steps", "8"}, 3, {}},
      {"input file and output", kUndeclared, {"--in", "2=in.txt", "--out", "1", "--max-steps", "8"}, 0,
       {"OUT $01 $06", "OUT $01 $11"}},
      {"hex ports and the = spelling", kUndeclared, {"--in=$02=in.txt", "--out=$1", "--max-steps", "8"}, 0,
       {"OUT $01 $06", "OUT $01 $11"}},
      {"open ports read 0", kUndeclared, {"--open-ports", "--max-steps", "8"}, 0, {"OUT $01 $01", "OUT $01 $01"}},
      {"open ports beside a declared input", kUndeclared, {"--open-ports", "--in", "2=in.txt", "--max-steps", "8"},
       0, {"OUT $01 $06", "OUT $01 $11"}},
      {"input and output on one port", "loop: IN s0, $07\n OUT s0, $07\n JUMP loop\n",
       {"--in", "7=in.txt", "--out", "7", "--max-steps", "6"}, 0, {"OUT $07 $05", "OUT $07 $10"}},
      {"in/out port reads what was written", " LOAD s0, $2A\n OUT s0, $09\n IN s1, $09\n OUT s1, $01\n",
       {"--io", "9", "--out", "1", "--max-steps", "4"}, 0, {"OUT $09 $2A", "OUT $01 $2A"}},
      {"output only: reading it still fails", kUndeclared, {"--out", "2", "--out", "1", "--max-steps", "8"}, 3, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SimRun r = runSource(row.source, row.args);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.outs(), row.outs);
    // Both failing rows stop at the very first IN, which reads port 2, so there is no OUT line and
    // the message is the same. Declaring port 2 as an output does not make it readable.
    if (row.status == 3) {
      EXPECT_TRUE(contains(r.err, "Attempt to read from non-mapped input at: $002")) << r.err;
    }
  }
}

TEST_F(TarvikSim, PortOptionLogsAndTheSourcesDeclarationsWin) {
  dir.write("in.txt", "5\r\n");
  dir.write("source.txt", "$40\r\n");
  // The log of --out is written like a DSOUT log.
  SimRun r = runSource(kUndeclared, {"--quiet", "--in", "2=in.txt", "--out", "1=log/out.txt", "--max-steps", "8"});
  EXPECT_EQ(r.status, 2) << r.err;  // its folder is missing
  EXPECT_TRUE(contains(r.err, "prog.psm: failure: ")) << r.err;
  fs::create_directory(dir.path() / "log");
  r = runSource(kUndeclared, {"--quiet", "--in", "2=in.txt", "--out", "1=log/out.txt", "--max-steps", "8"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir.path() / "log/out.txt"), "$06\r\n$06\r\n");

  const std::string declared = std::string("sw      DSIN $02, \"source.txt\"\n") + kUndeclared;
  r = runSource(declared, {"--in", "2=in.txt", "--out", "1", "--max-steps", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.outs(), (std::vector<std::string>{"OUT $01 $41"}));
  EXPECT_TRUE(contains(r.err, "tarvik-sim: port $02 is declared by the source; '--in 2=in.txt' is not used\n"))
      << r.err;
  // --open-ports leaves declared ports alone: an output-only port still
  // cannot be read.
  r = runSource("outp    DSOUT $A5\n        IN s0, outp\n", {"--open-ports"});
  EXPECT_EQ(r.status, 3) << r.err;
}

TEST_F(TarvikSim, BadPortOptions) {
  struct Row {
    std::vector<std::string> args;
    const char* err;
  } rows[] = {
      {{"--in", "2"}, "option '--in' needs PORT=FILE, not '2'"},
      {{"--in", "2="}, "option '--in' needs PORT=FILE, not '2='"},
      {{"--in", "x=in.txt"}, "option '--in' needs a number (16, 0x10, '$10' or %10000), not 'x'"},
      {{"--out", "256"}, "option '--out': port 256 is not 0-255 ($00-$FF)"},
      {{"--out", "$100=log.txt"}, "option '--out': port $100 is not 0-255 ($00-$FF)"},
      {{"--out", "1="}, "option '--out' needs a file name after '='"},
      {{"--io", "3=log.txt"}, "option '--io' takes a port only, not '3=log.txt'"},
      {{"--io"}, "option '--io' needs a number (16, 0x10, '$10' or %10000), not 'prog.psm'"},
      {{"--out", "1", "--out", "$01=x.txt"}, "port $01 is given twice ('--out 1' and '--out $01=x.txt')"},
      {{"--io", "4", "--in", "4=in.txt"}, "port 4 is given twice ('--io 4' and '--in 4=in.txt')"},
      {{"--open-ports=yes"}, "option '--open-ports' takes no value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    SimRun r = runSource(kUndeclared, row.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("tarvik-sim: ") + row.err + "\nTry 'tarvik-sim --help'.\n");
  }
}

// Imported KCPSM3 programs declare no ports: with --open-ports they run.
TEST_F(TarvikSim, ImportedCorpusProgramsRunWithOpenPorts) {
  TARVIK_REQUIRE_KCPSM3_CORPUS();
  struct Row {
    const char* program;
    std::vector<std::string> args;
  } rows[] = {
      {"xilinx_uclock.psm", {}},                          // clock with a UART console
      {"xilinx_pwm_ctrl.psm", {"--irq-every", "2000"}},   // PWM generated in the interrupt handler
      {"xilinx_int_test.psm", {"--irq-every", "500"}},    // counts interrupts
      {"xilinx_sha1prog.psm", {}},
      {"kedziorno_kcpsm3_vga_program.psm", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    const std::string original = testing::kcpsm3CorpusFolder() + "/" + row.program;
    // Imports the program into the scratch folder first, under a name that each row overwrites.
    // The assertion after it ends the test if the import fails, so that the simulator does not run
    // the previous row's file.
    testing::ToolRun import = testing::runTool(TARVIK_ASM_EXE, {"--import-kcpsm", original, "-o", "imported.psm"},
                                               dir.path(), dir.file("settings.ini"));
    ASSERT_EQ(import.status, 0) << import.err;
    std::vector<std::string> args = row.args;
    // --open-ports must come first in this list, directly after the row's own arguments, because
    // the second run removes the argument at exactly that position.
    for (const char* a : {"--open-ports", "--quiet", "--json", "--max-steps", "1000000", "imported.psm"})
      args.emplace_back(a);
    SimRun r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // Stopping at the step limit after a million steps means that no step failed on the way.
    EXPECT_TRUE(r.out.starts_with("{\"stop\":\"steps\",\"steps\":1000000,")) << r.out.substr(0, 200);
    // Without the option the same program stops at its first port access.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(row.args.size()));
    r = run(args);
    EXPECT_EQ(r.status, 3) << r.out.substr(0, 200);
  }
}

// A full disk behind a redirect: lost OUT lines or a lost final state are
// no success.
TEST_F(TarvikSim, FailedWriteToStandardOutputIsAFailure) {
  dir.write("prog.psm", kCounter);
  // The two options reach the two kinds of output: 100000 steps print about 33000 OUT lines, while
  // --quiet leaves only the final state to be lost.
  for (const char* option : {"--max-steps=100000", "--quiet"}) {
    SCOPED_TRACE(option);
    // The shell is there only to redirect stdout to the Linux device /dev/full, where writes fail
    // with "No space left on device". The first argument after the script becomes $0, the tool,
    // and the rest become "$@". With exec the tool replaces the shell, so the status is the tool's
    // own.
    testing::ToolRun r = testing::runTool("/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", TARVIK_SIM_EXE, option,
                                                      "prog.psm"},
                                          dir.path(), dir.file("settings.ini"));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.ends_with("tarvik-sim: write error: No space left on device\n")) << r.err;
  }
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

TEST_F(TarvikSim, Picoblaze6ShowsBothBanksAndTakesTheBuildValue) {
  const char* source =
      "        HWBUILD s0\n"
      "        STAR s1, s0\n"
      "        REGBANK B\n"
      "        LOAD s2, $22\n"
      "done:   JUMP done\n";
  // Five steps run each line once. STAR copies s0 of the active bank A into s1 of the other bank,
  // and after REGBANK B the LOAD goes to bank B, so s2 must differ between the banks.
  SimRun r = runSource(source, {"--variant", "6", "--hwbuild", "$42", "--max-steps", "5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.field("bank"), "B");
  const std::string registers = r.field("registers");
  // The trailing blank in these texts ends the value, and the bank prefix keeps the two registers
  // of the same number apart.
  EXPECT_NE(registers.find("A.s0=$42 "), std::string::npos) << registers;
  EXPECT_NE(registers.find("B.s1=$42 "), std::string::npos) << registers;
  EXPECT_NE(registers.find("B.s2=$22 "), std::string::npos) << registers;
  EXPECT_NE(registers.find("A.s2=$00 "), std::string::npos) << registers;

  SimRun json = runSource(source, {"--variant", "6", "--json", "--max-steps", "5"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"bank\":\"B\""), std::string::npos) << json.out;
  // Bank A s0..sF, then bank B: s2 of bank B ($22) follows 18 zeros (the default build value is 0).
  EXPECT_NE(json.out.find("\"registers\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,34,"), std::string::npos) << json.out;

  // Variant 3 does not accept a chosen program memory size, so the option is bad input.
  SimRun bad = runSource(source, {"--variant", "3", "--rom-size", "1024"});
  EXPECT_EQ(bad.status, 2);

  // A breakpoint beyond the memory the source chose could never be reached.
  const char* small = "        ROMSIZE 1024\n"
                      "done:   JUMP done\n";
  // The limit comes from the ROMSIZE in the source, so the check has to wait until the source is
  // assembled. The message gives the address in decimal: $800 is 2048.
  SimRun beyond = runSource(small, {"--variant", "6", "--break", "$800"});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("tarvik-sim: breakpoint address 2048 lies outside the program memory (0-$3FF)\n"),
            std::string::npos)
      << beyond.err;
  // $3FF is the last address of 1024 words and must be accepted. The program loops at 0 and does
  // not reach it, so the limit of 3 steps ends the run with status 0.
  EXPECT_EQ(runSource(small, {"--variant", "6", "--break", "$3FF", "--max-steps", "3"}).status, 0);
}

}  // namespace
}  // namespace tarvik

namespace tarvik {
namespace {

// --- the terminal -------------------------------------------------------------

// Echoes each byte received in upper case (letters only), waiting for the
// status bits of the usual UART macros.
constexpr const char* kUpperEcho =
    "uart   DSTERM $01, $01, $02\n"
    "wait:  IN s1, $02\n"
    "       TEST s1, $08\n"
    "       JUMP Z, wait\n"
    "       IN s0, uart\n"
    "       COMP s0, 'a'\n"
    "       JUMP C, full\n"
    "       SUB s0, $20\n"
    "full:  IN s1, $02\n"
    "       TEST s1, $04\n"
    "       JUMP NZ, full\n"
    "       OUT s0, uart\n"
    "       JUMP wait\n";

class TarvikSimTerminal : public TarvikSim {
 protected:
  // Runs prog.psm (written from `source`) with `input` as standard input.
  SimRun typed(const std::string& source, const std::string& input, std::vector<std::string> args) const {
    dir.write("prog.psm", source);
    dir.write("keys.txt", input);
    args.push_back("prog.psm");
    return {testing::runTool(TARVIK_SIM_EXE, std::move(args), dir.path(), dir.file("settings.ini"),
                             dir.file("keys.txt"))};
  }
};

TEST_F(TarvikSimTerminal, StandardInputIsReceivedAndTheSentBytesArePrinted) {
  SimRun r = typed(kUpperEcho, "help\r\n", {"--quiet", "--max-steps", "2000"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The bytes as sent, then the final state from a line of its own.
  EXPECT_TRUE(r.out.starts_with("HELP\r\nstop: steps\n")) << r.out;
  EXPECT_EQ(r.field("outputs"), "6");
  EXPECT_FALSE(contains(r.out, "OUT $01")) << "the terminal's writes are no OUT lines";

  // Declared on the command line for a source without DSTERM: the same.
  const std::string plain = std::regex_replace(kUpperEcho, std::regex("uart   DSTERM \\$01, \\$01, \\$02\n"), "uart EQU 1\n");
  r = typed(plain, "ok\n", {"--quiet", "--max-steps", "2000", "--terminal", "1,1,2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("OK\nstop: steps\n")) << r.out;

  // Status bits elsewhere: a program waiting on bits 3 and 2 sees bit 0 and
  // 1 only, so it never reads.
  r = typed(plain, "ok\n", {"--quiet", "--max-steps", "2000", "--terminal", "1,1,2,0,1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("stop: steps\n")) << r.out;
}

TEST_F(TarvikSimTerminal, ARunWaitsForInputThatIsStillToCome) {
  // The keys come late through a pipe: a run that did not wait for them
  // would reach its few steps before they are there.
  dir.write("prog.psm", kUpperEcho);
  const std::string fifo = dir.file("keys.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread typist([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::write(fd, "ab", 2), 2);
    ::close(fd);
  });
  SimRun r{testing::runTool(TARVIK_SIM_EXE, {"--quiet", "--max-steps", "200", "prog.psm"}, dir.path(),
                            dir.file("settings.ini"), fifo)};
  typist.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("AB\nstop: steps\n")) << r.out;
}

TEST_F(TarvikSimTerminal, ExpectStopsOnceEveryTextHasAppearedInOrder) {
  struct Row {
    const char* what;
    std::vector<std::string> expects;
    int status;
    const char* stop;
    const char* err;  // the end of stderr
  } rows[] = {
      {"each text in order", {"--expect", "AB", "--expect", "C\\r"}, 0, "expected", ""},
      {"a text split over two lines", {"--expect", "C\\r\\nD"}, 0, "expected", ""},
      {"out of order", {"--expect", "C", "--expect", "AB"}, 4, "steps",
       "tarvik-sim: the terminal did not show \"AB\" in 3000 steps\n"},
      {"never sent", {"--expect", "ABC", "--expect", "X\\t"}, 4, "steps",
       "tarvik-sim: the terminal did not show \"X\\t\" in 3000 steps\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::string> args = {"--quiet", "--max-steps", "3000"};
    args.insert(args.end(), row.expects.begin(), row.expects.end());
    SimRun r = typed(kUpperEcho, "abc\r\nd", args);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_EQ(r.field("stop"), row.stop);
    EXPECT_TRUE(r.err.ends_with(row.err)) << r.err;
  }
  // Stopped as soon as the last text shows: at the OUT that completed it.
  SimRun r = typed(kUpperEcho, "abc", {"--quiet", "--expect", "B"});
  EXPECT_TRUE(r.out.starts_with("AB\nstop: expected\n")) << r.out;
  EXPECT_EQ(r.field("pc"), "$00B");
}

TEST_F(TarvikSimTerminal, PaceLosesWhatAFirmwareSendsWhileTheTransmitterIsFull) {
  // Sends "0123456789", a byte every four instructions, without looking at
  // the status.
  const std::string blind =
      "uart DSTERM 1, 1, 2\n"
      "     LOAD s0, '0'\n"
      "send: OUT s0, uart\n"
      "     ADD s0, 1\n"
      "     COMP s0, ':'\n"
      "     JUMP NZ, send\n"
      "done: JUMP done\n";
  struct Row {
    const char* pace;
    const char* shown;
  } rows[] = {{"0", "0123456789"}, {"1", "0123456789"}, {"4", "0123456789"}, {"5", "02468"}, {"9", "0369"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pace);
    SimRun r = typed(blind, "", {"--quiet", "--max-steps", "100", "--terminal-pace", row.pace});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with(std::string(row.shown) + "\nstop: steps\n")) << r.out;
  }
}

TEST_F(TarvikSimTerminal, BadTerminalOptions) {
  struct Row {
    std::vector<std::string> args;
    int status;
    const char* err;  // all of stderr
  } rows[] = {
      {{"--terminal", "1,2"}, 2, "tarvik-sim: option '--terminal' needs RX,TX,STATUS or RX,TX,STATUS,RXBIT,TXBIT, not '1,2'\nTry 'tarvik-sim --help'.\n"},
      {{"--terminal", "1,1,256"}, 2, "tarvik-sim: option '--terminal': port 256 is not 0-255 ($00-$FF)\nTry 'tarvik-sim --help'.\n"},
      {{"--terminal", "1,1,2,8,0"}, 2, "tarvik-sim: option '--terminal': bit 8 is not 0-7\nTry 'tarvik-sim --help'.\n"},
      {{"--terminal", "1,1,2,3,3"}, 2, "tarvik-sim: option '--terminal': the two status bits must differ\nTry 'tarvik-sim --help'.\n"},
      {{"--terminal", "2,1,2"}, 2, "tarvik-sim: option '--terminal': the receive and status ports must differ\nTry 'tarvik-sim --help'.\n"},
      {{"--expect", "a\\q"}, 2, "tarvik-sim: option '--expect' needs a text (escapes \\n \\r \\t \\\\), not 'a\\q'\nTry 'tarvik-sim --help'.\n"},
      {{"--expect", "ok"}, 2, "tarvik-sim: option '--expect' needs a terminal (DSTERM in the source, or --terminal)\nTry 'tarvik-sim --help'.\n"},
      {{"--terminal", "$10,$10,$11"}, 2, "tarvik-sim: port $10 is declared by the source; '--terminal $10,$10,$11' cannot use it\n"},
      {{"--terminal", "1,1,2", "--in", "3=-"}, 2, "tarvik-sim: standard input ('-') can be read only once\n"},
  };
  const std::string withLeds = "leds DSOUT $10\n" + std::string(kCounter).substr(std::string(kCounter).find('\n') + 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    std::vector<std::string> args = {"--quiet"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SimRun r = typed(withLeds, "", args);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
  }
  // The source's own terminal wins over another one on the command line.
  SimRun r = typed(kUpperEcho, "x", {"--quiet", "--max-steps", "500", "--terminal", "5,6,7"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "tarvik-sim: the source declares a terminal; '--terminal 5,6,7' is not used\n");
  EXPECT_TRUE(r.out.starts_with("X\n")) << r.out;
}

}  // namespace
}  // namespace tarvik
