// Co-simulation of the VHDL processor with tarvik-sim: each program is
// assembled by tarvik-asm into the ROM template, run on kcpsm3 in GHDL by
// cosim_tb.vhd, and run by tarvik-sim for the same number of steps with the
// same interrupt requests. With the chip's rules (--chip) both run in
// lockstep: the same instruction addresses and interrupt points in the same
// order, the same port writes with the same values after the same number of
// instructions, the same registers, flags, program counter and scratch pad
// at the end. Programs that use the processor correctly are compared with
// the default rules as well; those that misuse it stop the default
// simulator, each with its own stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Ghdl.h"
#include "processor/MemMap.h"
#include "processor/Variant.h"
#include "support/ScratchDir.h"
#include "support/ToolRun.h"

namespace tarvik {
namespace {

using testing::findGhdl;
using testing::ScratchDir;
using testing::slurp;
using testing::splitAtNewlines;
namespace fs = std::filesystem;

const fs::path kSourceDir = TARVIK_SOURCE_DIR;
const VariantInfo& kPbt3 = variantInfo(TPicoBlazeVariant::pbt3);

std::string hex2(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "$%02X", static_cast<unsigned>(v));
  return buffer;
}

// What the testbench gives for an IN from $F0..$FF (rom_port in cosim_tb.vhd).
int romPortValue(int port) { return (port * 37 + 11) % 256; }

// Ports every program may use: in/out ports that read back the last value
// written, and a ROM block at $F0 with the testbench's constants.
std::string portDeclarations() {
  std::string text;
  for (int port = 0; port < 0x70; ++port) text += "        DS    " + hex2(port) + "\n";
  text += "        DSROM $F0";
  for (int port = 0xF0; port <= 0xFF; ++port) text += ", " + hex2(romPortValue(port));
  return text + "\n";
}

// Writes Z and C of the moment as 2 * Z + C to port $21; changes the flags.
const char* kFlagsRoutine = R"(
flags:  LOAD  sE, 0
        JUMP  NC, flags_1
        LOAD  sE, 1
flags_1: JUMP NZ, flags_2
        ADD   sE, 2
flags_2: OUT  sE, $21
        RET
)";

// Values the ALU and shift programs combine; kept in scratch-pad cells 0..7.
const int kValues[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x55, 0xAA, 0x0F};

std::string storeValues() {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "        LOAD  s0, " + hex2(kValues[i]) + "\n        STORE s0, " + hex2(i) + "\n";
  return text;
}

// Flags before an operation: "carry 1, zero 0" or "carry 0, zero 1".
std::string presetFlags(bool carry) {
  return carry ? "        LOAD  sD, 3\n        SR0   sD\n" : "        LOAD  sD, 0\n        SR0   sD\n";
}

// Every ALU instruction on every pair of values, register and constant forms,
// each after both flag presets; result to $20, flags to $21.
std::string aluProgram() {
  const char* ops[] = {"LOAD", "AND", "OR", "XOR", "TEST", "ADD", "ADDC", "SUB", "SUBC", "COMP"};
  std::string text = storeValues();
  for (int i = 0; i < 10; ++i) {
    const std::string op = ops[i], label = "alu" + std::to_string(i);
    const std::string x = "s" + std::to_string(i % 8), y = "s" + std::to_string((i + 3) % 8);
    auto apply = [&](const std::string& first, const std::string& operand, bool carry) {
      return "        LOAD  " + x + ", " + first + "\n" + presetFlags(carry) + "        " + op + "  " + x + ", " +
             operand + "\n        OUT   " + x + ", $20\n        CALL  flags\n";
    };
    text += "        LOAD  s8, 0\n" + label + "_a: LOAD s9, 0\n" + label + "_b: FETCH sA, s8\n        FETCH sB, s9\n" +
            "        LOAD  " + y + ", sB\n" + apply("sA", y, true) + apply("sA", y, false) +
            apply("sB", "$FF", true) + apply("sB", "$80", false) +
            "        ADD   s9, 1\n        COMP  s9, 8\n        JUMP  NZ, " + label + "_b\n" +
            "        ADD   s8, 1\n        COMP  s8, 8\n        JUMP  NZ, " + label + "_a\n";
  }
  return text + "        DINT\ndone:   JUMP  done\n" + kFlagsRoutine;
}

// Every shift and rotate on every value after both flag presets; result to
// $22, flags to $21.
std::string shiftProgram() {
  const char* ops[] = {"SR0", "SR1", "SRX", "SRA", "RR", "SL0", "SL1", "SLX", "SLA", "RL"};
  std::string text = storeValues();
  for (int i = 0; i < 10; ++i) {
    const std::string op = ops[i], label = "sh" + std::to_string(i);
    const std::string x = "s" + std::to_string(i % 8);
    auto apply = [&](bool carry) {
      return "        FETCH " + x + ", s8\n" + presetFlags(carry) + "        " + op + "   " + x + "\n        OUT   " + x +
             ", $22\n        CALL  flags\n";
    };
    text += "        LOAD  s8, 0\n" + label + ":    " + apply(true).substr(8) + apply(false) +
            "        ADD   s8, 1\n        COMP  s8, 8\n        JUMP  NZ, " + label + "\n";
  }
  return text + "        DINT\ndone:   JUMP  done\n" + kFlagsRoutine;
}

// Conditional jumps, calls and returns taken and not taken, far targets.
const char* kFlowProgram = R"(
        LOAD  s0, 0
        ADD   s0, 0              ; Z=1 C=0
        JUMP  Z, f1
        JUMP  bad
f1:     LOAD  s1, 1
        OUT   s1, $30
        JUMP  NZ, bad
        JUMP  C, bad
        JUMP  NC, f2
        JUMP  bad
f2:     LOAD  s0, $FF
        ADD   s0, 2              ; Z=0 C=1
        JUMP  NC, bad
        JUMP  Z, bad
        JUMP  NZ, f3
        JUMP  bad
f3:     LOAD  s1, 2
        OUT   s1, $30
        JUMP  C, f4
        JUMP  bad
f4:     CALL  C, sub1            ; taken
        CALL  NC, bad            ; not taken
        CALL  Z, bad
        CALL  NZ, sub2           ; taken
        LOAD  s2, 0
        CALL  rets               ; Z=1 C=0 inside
        CALL  far                ; at the top of the memory
        LOAD  s3, 25             ; a counted loop
loop:   SUB   s3, 1
        OUT   s3, $31
        JUMP  NZ, loop
        CALL  chain1
        DINT
done:   JUMP  done

bad:    LOAD  sF, $EE
        OUT   sF, $3F
        JUMP  done

sub1:   LOAD  s1, 3
        OUT   s1, $30
        RET
sub2:   LOAD  s1, 4
        OUT   s1, $30
        RET
rets:   ADD   s2, 0              ; Z=1 C=0
        RET   NZ
        RET   C
        OUT   s2, $32
        CALL  rets2
        OUT   s2, $32
        RET   Z
        JUMP  bad
rets2:  LOAD  s2, $80
        ADD   s2, s2             ; Z=1 C=1
        RET   NC
        RET   NZ
        LOAD  s2, 7
        OUT   s2, $32
        RET   C
        JUMP  bad
chain1: CALL  chain2
        LOAD  s4, $41
        OUT   s4, $33
        RET
chain2: CALL  chain3
        LOAD  s4, $42
        OUT   s4, $33
        RET
chain3: LOAD  s4, $43
        OUT   s4, $33
        RET

        ORG   $3F0
far:    LOAD  s5, $3F
        OUT   s5, $34
        JUMP  far2
        ORG   $2A5
far2:   LOAD  s5, $2A
        OUT   s5, $34
        RET
)";

// Nesting to the full stack depth; at the bottom a level request arrives
// while the stack is full (dropped), at the top it is taken.
std::string callDepthProgram() {
  const std::string depth = std::to_string(kPbt3.stackDepth);
  return R"(
        LOAD  s0, 0
        CALL  deep
        OUT   s0, $35
        EINT                     ; the request is taken here
        LOAD  s1, $77
        OUT   s1, $35
        DINT
done:   JUMP  done

deep:   ADD   s0, 1
        OUT   s0, $31
        COMP  s0, )" + depth + R"(
        JUMP  Z, bottom
        CALL  deep               ; warns: full
        OUT   s0, $32
        SUB   s0, 1
        RET
bottom: EINT                     ; stack full: the request is dropped
        LOAD  s2, $99            ; warns: full
        OUT   s2, $33
        OUT   s0, $32
        SUB   s0, 1
        RET

isr:    LOAD  s3, $5E
        OUT   s3, $36
        RETI  DISABLE
        ORG   $3FF
        JUMP  isr
)";
}

// Every scratch-pad cell through register and constant addresses, addresses
// above 63 included.
const char* kScratchProgram = R"(
        LOAD  s0, 0
fill:   LOAD  s1, s0
        ADD   s1, s0
        ADD   s1, s0
        ADD   s1, 7
        STORE s1, s0
        ADD   s0, 1
        COMP  s0, 64
        JUMP  NZ, fill
        LOAD  s2, 0
        LOAD  s0, 0
sum:    FETCH s3, s0
        OUT   s3, $50
        ADD   s2, s3
        ADD   s0, 1
        COMP  s0, 64
        JUMP  NZ, sum
        OUT   s2, $51
        LOAD  s4, $A5
        STORE s4, $41            ; cell 1
        FETCH s5, $01
        OUT   s5, $52
        LOAD  s6, $C7            ; cell 7
        STORE s4, s6
        FETCH s7, $07
        OUT   s7, $52
        LOAD  s6, $FF
        FETCH s8, s6             ; cell 63
        OUT   s8, $52
        LOAD  s9, $19
        LOAD  sA, $2A
        LOAD  sB, $3B
        LOAD  sF, $4C
        STORE s9, $3C
        STORE sA, $7D
        STORE sB, $BE
        STORE sF, $FF
        FETCH sC, $3F
        OUT   sC, $52
        DINT
done:   JUMP  done
)";

// Reads of the constant ports and back from in/out ports, port numbers from
// constants and from registers.
const char* kPortProgram = R"(
        LOAD  s0, $F0
rd:     IN    s1, s0
        OUT   s1, $60
        ADD   s0, 1
        JUMP  NZ, rd
        IN    s2, $F3
        OUT   s2, $61
        IN    sF, $FF
        OUT   sF, $61
        LOAD  s3, $5A
        OUT   s3, $62
        IN    s4, $62
        ADD   s4, 1
        OUT   s4, $63
        LOAD  s5, $63
        IN    s6, s5
        OUT   s6, s5
        LOAD  s7, 0
po:     OUT   s7, s7
        SL1   s7
        COMP  s7, $40
        JUMP  C, po
        IN    s8, $0F
        OUT   s8, $64
        IN    s9, $3F
        OUT   s9, $65
        DINT
done:   JUMP  done
)";

// Main work with flags alive across interrupt points, a section with
// interrupts disabled, calls; the routine changes the flags and counts.
const char* kEdgeProgram = R"(
        LOAD  sE, 0
        LOAD  s0, 0
        LOAD  s1, 0
        LOAD  s2, 0
        EINT
main:   ADD   s1, $37
        ADDC  s2, 0
        OUT   s1, $40
        CALL  work
        COMP  s0, 20
        JUMP  Z, quiet
back:   ADD   s0, 1
        COMP  s0, 40
        JUMP  NZ, main
        DINT
done:   JUMP  done

work:   LOAD  s3, s0
        SL0   s3
        SLA   s3
        SRA   s3
        OUT   s3, $41
        TEST  s3, $5A
        ADDC  s3, s1
        OUT   s3, $41
        RET

quiet:  DINT                     ; requests now wait for the EINT
        LOAD  s4, 10
q1:     SUB   s4, 1
        JUMP  NZ, q1
        EINT
        JUMP  back

isr:    ADD   sE, 1
        LOAD  sF, 0
        SUB   sF, 1              ; Z=0 C=1
        OUT   sE, $42
        STORE sE, $10
        RETI  ENABLE
        ORG   $3FF
        JUMP  isr
)";

// A level request taken again right after each RETI ENABLE until the
// routine returns with RETI DISABLE.
const char* kLevelProgram = R"(
        LOAD  sE, 0
        EINT
        LOAD  s0, $11
        OUT   s0, $43
        EINT
        LOAD  s0, $22
        OUT   s0, $43
        DINT
done:   JUMP  done

isr:    ADD   sE, 1
        OUT   sE, $44
        COMP  sE, 5
        JUMP  Z, isr_off
        COMP  sE, 8
        JUMP  Z, isr_off
        RETI  ENABLE
isr_off: RETI DISABLE
        ORG   $3FF
        JUMP  isr
)";

// Programs that misuse the processor, one point each; the chip's rules go
// on where the default rules stop or differ.

// A RET that ends an interrupt routine: on at the instruction after the
// pre-empted one, which is skipped (one OUT is missing).
const char* kRetEndsInterrupt = R"(
        EINT
        LOAD  s1, $11
        OUT   s1, $30
        LOAD  s1, $22
        OUT   s1, $30
        LOAD  s1, $33
        OUT   s1, $30
        LOAD  s1, $44
        OUT   s1, $30
        LOAD  s1, $55
        OUT   s1, $30
        DINT
done:   JUMP  done

isr:    ADD   sE, 1
        OUT   sE, $31
        RET                      ; warns: ret (interrupts stay disabled)
        ORG   $3FF
        JUMP  isr
)";

// A RETI that ends a CALLed routine: back at the CALL, which runs again.
const char* kRetiEndsCall = R"(
        LOAD  s0, 0
        CALL  routine
        OUT   s0, $31
        DINT
done:   JUMP  done

routine: ADD   s0, 1
        OUT   s0, $30
        COMP  s0, 3
        RET   Z
        RETI  DISABLE            ; warns: reti
)";

// A 32nd nested CALL overwrites the oldest entry: every return comes back
// into the routine, which counts down to its own way out.
const char* kStackWraps = R"(
        LOAD  s0, 0
        CALL  deep
        LOAD  sF, $EE            ; the first CALL's entry is gone
        OUT   sF, $3F
        JUMP  done

deep:   ADD   s0, 1
        COMP  s0, 32
        JUMP  Z, bottom
        CALL  deep               ; warns: full
back:   OUT   s0, $31
        SUB   s0, 1
        JUMP  Z, finish
        RET
bottom: OUT   s0, $32
        RET
finish: DINT
done:   JUMP  done
)";

// RET and RETI on an empty stack pop the slot below it, address 0 after
// configuration: RET goes on at address 1, RETI at address 0.
const char* kEmptyStack = R"(
        ADD   s1, 1              ; address 0: after the RETI
        ADD   s0, 1              ; address 1: after each RET
        OUT   s0, $30
        OUT   s1, $31
        COMP  s0, 3
        JUMP  NC, more
        RET
more:   COMP  s1, 2
        JUMP  NC, finish
        RETI  DISABLE
finish: DINT
done:   JUMP  done
)";

// Past the last address execution goes on at 0 (a CALL not taken at $3FF),
// and a CALL taken at $3FF returns to 0.
const char* kPastTheEnd = R"(
        ADD   s0, 1
        OUT   s0, $30
        COMP  s0, 3
        JUMP  Z, finish
        COMP  s0, 2              ; first pass Z=0, second Z=1
        JUMP  $3FF
finish: DINT
done:   JUMP  done
routine: OUT   s0, $31
        RET                      ; chip warns: past
        ORG   $3FF
        CALL  Z, routine         ; chip warns: past
)";

// Words outside the instruction set, and addresses without code.
const char* kOutsideTheSet = R"(
        LOAD  s2, $81
        INST  $21206             ; shift group with bit 12 set: SL0
        OUT   s2, $34
        INST  $20201             ; shift function 1: SLA
        OUT   s2, $34
        INST  $20203             ; 3: RL
        OUT   s2, $34
        INST  $20205             ; 5: SLX
        OUT   s2, $34
        INST  $20209             ; 9: SRA
        OUT   s2, $34
        INST  $2020B             ; 11: SRX
        OUT   s2, $34
        INST  $2020D             ; 13: RR
        OUT   s2, $34
        INST  $02000             ; no instruction: nothing happens
        INST  $10000
        INST  $16000
        INST  $3A000
        INST  $08377             ; the group $08000: LOAD s3, $77
        OUT   s3, $35
        INST  $09430             ; LOAD s4, s3
        OUT   s4, $35
        INST  $34400 + cond1     ; JUMP with condition field 1
        JUMP  bad
cond1:  INST  $30800 + routine   ; CALL with condition field 2
        LOAD  s0, $5A
        JUMP  $2FE               ; two empty words: LOAD s0, $00
back:   OUT   s0, $38
        INST  $3E001             ; the group $3E000: EINT
        LOAD  s5, 10
wait:   SUB   s5, 1              ; the pending request is taken here
        JUMP  NZ, wait
        INST  $3C002             ; DINT: bit 0 only
        DINT
done:   JUMP  done
bad:    LOAD  sF, $EE
        OUT   sF, $3F
        JUMP  done
routine: LOAD  s6, $66
        OUT   s6, $36
        INST  $2AC00             ; RET with condition field 3
isr:    ADD   sE, 1
        OUT   sE, $37
        INST  $38002             ; RETI DISABLE: bit 0 only
        ORG   $300
        JUMP  back
        ORG   $3FF
        JUMP  isr
)";

struct Program {
  std::string name;
  std::string source;
  uint64_t maxSteps;
  uint64_t irqEvery = 0;  // 0: none
  bool irqLevel = false;
  // The stop of the default rules for a program that misuses the processor;
  // empty for a correct one, which runs the same by both rules.
  std::string defaultStop = {};
  // Whether the program ends in its final loop within the steps.
  bool endsInLoop = true;
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

std::vector<Program> programs() {
  return {
      {"alu", aluProgram(), 36000},
      {"shifts", shiftProgram(), 2500},
      {"flow", kFlowProgram, 200},
      // The request at the full stack: the default rules drop it, the chip
      // overwrites the oldest entry, and the returns go round the stack.
      {"call_depth", callDepthProgram(), 400, 0, true, "differs", false},
      {"scratch_pad", kScratchProgram, 1000},
      {"ports", kPortProgram, 200},
      {"edge_every_10", kEdgeProgram, 9000, 10},
      {"edge_every_11", kEdgeProgram, 4500, 11},
      {"edge_every_13", kEdgeProgram, 2500, 13},
      {"edge_every_31", kEdgeProgram, 1500, 31},
      {"edge_every_100", kEdgeProgram, 1200, 100},
      {"level", kLevelProgram, 120, 0, true},
      {"ret_ends_interrupt", kRetEndsInterrupt, 100, 4, false, "differs"},
      {"reti_ends_call", kRetiEndsCall, 100, 0, false, "differs"},
      {"stack_wraps", kStackWraps, 400, 0, false, "\"?Stack overflow\""},
      {"empty_stack", kEmptyStack, 100, 0, false, "\"?Stack underflow\""},
      {"past_the_end", kPastTheEnd, 100, 0, false, "\"?Out of Code ROM\""},
      {"outside_the_set", kOutsideTheSet, 200, 30, false, "\"?Unsupported instruction\""},
  };
}

// --- Results -----------------------------------------------------------------

struct PortWrite {
  int port, value;
  uint64_t instructions;  // executed before the write
  bool operator==(const PortWrite&) const = default;
};

std::string describe(const PortWrite& w) {
  return "OUT port " + std::to_string(w.port) + " value " + std::to_string(w.value) + " after " +
         std::to_string(w.instructions) + " instructions";
}

struct FinalState {
  std::vector<int> registers, scratchPad;
  int pc = -1;
  bool zero = false, carry = false, interruptEnable = false;
  uint64_t instructions = 0, steps = 0;
};

struct Outcome {
  std::vector<PortWrite> writes;
  FinalState state;
  // Every slot in order: "AT <address>" for an instruction, "INT <address>"
  // for an interrupt taken there.
  std::vector<std::string> slots;
};

// The value after "key": in a flat JSON object.
std::string jsonValue(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\":";
  size_t at = json.find(marker);
  if (at == std::string::npos) return {};
  at += marker.size();
  size_t end = json[at] == '[' ? json.find(']', at) + 1 : json.find_first_of(",}", at);
  return json.substr(at, end - at);
}

std::vector<int> jsonNumbers(const std::string& array) {
  std::vector<int> numbers;
  std::string digits;
  for (char c : array) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (!digits.empty()) {
      numbers.push_back(std::stoi(digits));
      digits.clear();
    }
  }
  return numbers;
}

int hexAt(const std::string& text, size_t pos, size_t digits) { return std::stoi(text.substr(pos, digits), nullptr, 16); }

// tarvik-sim's run: the trace (stderr) gives each write's instruction count,
// the JSON object (stdout) the final state.
Outcome simulatorOutcome(const testing::ToolRun& run) {
  Outcome result;
  uint64_t instructions = 0;
  std::vector<std::pair<int, int>> traced;
  for (const std::string& line : splitAtNewlines(run.err)) {
    if (line.rfind("OUT $", 0) == 0 && line.size() >= 11) {
      result.writes.push_back({hexAt(line, 5, 2), hexAt(line, 9, 2), instructions - 1});
      traced.emplace_back(result.writes.back().port, result.writes.back().value);
    } else if (line.size() > 5 && line[0] == '$' && line[4] == ' ') {
      const bool interrupt = line.compare(5, 3, "INT") == 0;
      if (!interrupt) ++instructions;
      result.slots.push_back((interrupt ? "INT " : "AT ") + std::to_string(hexAt(line, 1, 3)));
    }
  }
  const std::string& json = run.out;
  FinalState& s = result.state;
  s.registers = jsonNumbers(jsonValue(json, "registers"));
  s.scratchPad = jsonNumbers(jsonValue(json, "scratchpad"));
  s.pc = std::stoi(jsonValue(json, "pc"));
  s.zero = jsonValue(json, "zero") == "true";
  s.carry = jsonValue(json, "carry") == "true";
  s.interruptEnable = jsonValue(json, "interrupt_enable") == "true";
  s.instructions = std::stoull(jsonValue(json, "instructions"));
  s.steps = std::stoull(jsonValue(json, "steps"));
  EXPECT_EQ(s.instructions, instructions) << "the trace and the final state disagree";
  const std::vector<int> listed = jsonNumbers(jsonValue(json, "outputs"));
  EXPECT_EQ(listed.size(), 2 * traced.size()) << "the trace and the final state list different writes";
  for (size_t i = 0; i < traced.size() && 2 * i + 1 < listed.size(); ++i) {
    if (listed[2 * i] != traced[i].first || listed[2 * i + 1] != traced[i].second) {
      ADD_FAILURE() << "trace and JSON outputs disagree at write " << i;
      break;
    }
  }
  return result;
}

// The testbench's result file.
Outcome testbenchOutcome(const std::string& text, int& protocolErrors) {
  Outcome result;
  FinalState& s = result.state;
  s.registers.assign(static_cast<size_t>(kPbt3.registerCount), -1);
  s.scratchPad.assign(kScratchPadCells, -1);
  protocolErrors = -1;
  for (const std::string& line : splitAtNewlines(text)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    long long a = -1, b = -1, c = -1;
    in >> a >> b >> c;
    if (key == "OUT") result.writes.push_back({static_cast<int>(a), static_cast<int>(b), static_cast<uint64_t>(c)});
    else if (key == "AT" || key == "INT") result.slots.push_back(key + " " + std::to_string(a));
    else if (key == "REG" && a >= 0 && a < kPbt3.registerCount) s.registers[static_cast<size_t>(a)] = static_cast<int>(b);
    else if (key == "SPAD" && a >= 0 && a < kScratchPadCells) s.scratchPad[static_cast<size_t>(a)] = static_cast<int>(b);
    else if (key == "PC") s.pc = static_cast<int>(a);
    else if (key == "ZERO") s.zero = a == 1;
    else if (key == "CARRY") s.carry = a == 1;
    else if (key == "IE") s.interruptEnable = a == 1;
    else if (key == "INSTRUCTIONS") s.instructions = static_cast<uint64_t>(a);
    else if (key == "STEPS") s.steps = static_cast<uint64_t>(a);
    else if (key == "PROTOCOL") protocolErrors = static_cast<int>(a);
  }
  return result;
}

// --- The tests ---------------------------------------------------------------

// Tools in a folder of the test's own: tarvik-asm, tarvik-sim and GHDL.
class HardwareRun {
 public:
  HardwareRun() : ghdl_(findGhdl()) {}
  bool hasGhdl() const { return !ghdl_.empty(); }
  const std::string& ghdl() const { return ghdl_; }
  const fs::path& path() const { return dir_.path(); }

  testing::ToolRun tool(const std::string& exe, std::vector<std::string> args) const {
    return testing::runTool(exe, std::move(args), dir_.path(), dir_.file("settings.ini"));
  }

  // prog.psm from `source` after the ROM and port lines, assembled into prog.vhd.
  void assemble(const std::string& source) const {
    fs::copy_file(kSourceDir / "vhdl" / "ROM_blank.vhd", dir_.path() / "ROM_blank.vhd");
    dir_.write("prog.psm", "        VHDL  \"ROM_blank.vhd\", \"prog.vhd\", \"prog\"\n" + portDeclarations() + source);
    testing::ToolRun assembled = tool(TARVIK_ASM_EXE, {"--variant", "3", "--no-exec", "prog.psm"});
    ASSERT_EQ(assembled.status, 0) << assembled.out << assembled.err;
  }

  // The netlist GHDL synthesizes from kcpsm3.vhd, as a file in the folder;
  // empty when this GHDL cannot synthesize.
  std::string synthesize() const {
    testing::ToolRun analysed = tool(ghdl_, {"-a", "--std=93", (kSourceDir / "vhdl" / "kcpsm3.vhd").string()});
    EXPECT_EQ(analysed.status, 0) << analysed.err;
    testing::ToolRun synthesized = tool(ghdl_, {"--synth", "--std=93", "kcpsm3"});
    fs::remove(dir_.path() / "work-obj93.cf");
    if (synthesized.err.find("unknown command") != std::string::npos) return {};
    EXPECT_EQ(synthesized.status, 0) << synthesized.err;
    EXPECT_EQ(synthesized.err, "");
    return dir_.write("netlist.vhd", synthesized.out);
  }

  // Runs prog.vhd on `processor` in the testbench; the protocol errors it
  // counted go to `protocolErrors`.
  Outcome run(const std::string& processor, const Program& program, int interruptSteps, int& protocolErrors) const {
    testing::ToolRun analysed = tool(ghdl_, {"-a", "--std=93", processor, "prog.vhd",
                                             (kSourceDir / "tests" / "vhdl" / "cosim_tb.vhd").string()});
    EXPECT_EQ(analysed.status, 0) << analysed.err;
    EXPECT_EQ(analysed.out + analysed.err, "");
    testing::ToolRun ran = tool(ghdl_, {"--elab-run", "--std=93", "cosim_tb", "--ieee-asserts=disable-at-0",
                                        "-gmax_steps=" + std::to_string(program.maxSteps),
                                        "-girq_every=" + std::to_string(program.irqEvery),
                                        std::string("-girq_level=") + (program.irqLevel ? "true" : "false"),
                                        "-ginterrupt_steps=" + std::to_string(interruptSteps),
                                        "-gresult_file=result.txt"});
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out + ran.err, "") << "the simulation reported something";
    return testbenchOutcome(slurp(dir_.path() / "result.txt"), protocolErrors);
  }

 private:
  std::string ghdl_;
  ScratchDir dir_{"cosim"};
};

// The processor's start. From power-up with reset never asserted, and after
// a reset of one to three clocks beginning in either cycle of each
// instruction of the loop, the first instruction run is the one at address
// 0 (a JUMP: the word after it marks a start that skipped it), no strobe
// comes from the instruction the reset cut off, and the registers keep
// their values (s1 counts the starts, s2 goes on counting).
const char* kStartProgram = R"(
        JUMP  main
        LOAD  sF, $EE
        OUT   sF, $3E            ; only when address 0 was skipped
main:   ADD   s1, 1
        OUT   s1, $01
loop:   OUT   s2, $02
        ADD   s2, 1
        JUMP  loop
)";

TEST(ProcessorStart, RunsAddressZeroFirstAfterPowerUpAndAnyReset) {
  HardwareRun hardware;
  if (!hardware.hasGhdl()) GTEST_SKIP() << "ghdl is not installed: the VHDL processor is not simulated";
  hardware.assemble(kStartProgram);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  testing::ToolRun analysed =
      hardware.tool(hardware.ghdl(), {"-a", "--std=93", (kSourceDir / "vhdl" / "kcpsm3.vhd").string(), "prog.vhd",
                                      (kSourceDir / "tests" / "vhdl" / "reset_tb.vhd").string()});
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  // The lines of the testbench for a reset from clock `at` (0: none).
  auto run = [&](int at, int clocks) {
    testing::ToolRun ran = hardware.tool(
        hardware.ghdl(), {"--elab-run", "--std=93", "reset_tb", "--ieee-asserts=disable-at-0", "-gcycles=90",
                          "-greset_at=" + std::to_string(at), "-greset_clocks=" + std::to_string(clocks),
                          "-gresult_file=result.txt"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out + ran.err, "");
    return splitAtNewlines(slurp(hardware.path() / "result.txt"));
  };

  const std::vector<std::string> powerUp = run(0, 0);
  ASSERT_GE(powerUp.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(powerUp.begin(), powerUp.begin() + 4),
            (std::vector<std::string>{"OUT 1 1", "OUT 2 0", "OUT 2 1", "OUT 2 2"}));

  // The loop is three instructions, six clocks: each clock of it once.
  const struct { int at, clocks; } resets[] = {{40, 1}, {41, 1}, {42, 1}, {43, 1}, {44, 1},
                                               {45, 1}, {40, 2}, {41, 2}, {41, 3}};
  for (const auto& r : resets) {
    SCOPED_TRACE("reset from clock " + std::to_string(r.at) + " for " + std::to_string(r.clocks));
    const std::vector<std::string> lines = run(r.at, r.clocks);
    const auto mark = std::find(lines.begin(), lines.end(), "RESET");
    ASSERT_NE(mark, lines.end());
    ASSERT_GE(lines.end() - mark, 3);
    const std::vector<std::string> before(lines.begin(), mark);
    EXPECT_EQ(before, std::vector<std::string>(powerUp.begin(), powerUp.begin() + static_cast<long>(before.size())));
    // The second start: s1 kept its 1; s2 goes on where it was.
    EXPECT_EQ(mark[1], "OUT 1 2");
    EXPECT_EQ(mark[2].substr(0, 6), "OUT 2 ");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OUT 62 238"), 0);
  }
}

const char* const kProtocolMessage =
    "strobes or acknowledge high in a first cycle, port_id or out_port not steady through an IN or OUT";

class Cosim : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    if (!hardware_.hasGhdl()) GTEST_SKIP() << "ghdl is not installed: the VHDL processor is not simulated";
  }

  testing::ToolRun simulate(const Program& program, bool chip, bool trace = true) const;
  std::vector<std::string> markedWarnings(bool chip) const;
  void compareWithSimulator(bool netlist, bool chip);

  HardwareRun hardware_;
};

// The run warnings of a tarvik-sim run, sorted.
std::vector<std::string> runWarnings(const testing::ToolRun& run) {
  std::vector<std::string> warnings;
  for (const std::string& line : splitAtNewlines(run.err))
    if (line.find(": warning: ") != std::string::npos) warnings.push_back(line);
  std::sort(warnings.begin(), warnings.end());
  return warnings;
}

// The warnings prog.psm's marks ask for, sorted: "; warns: KIND" by both
// rules, "; chip warns: KIND" by the chip's only.
std::vector<std::string> Cosim::markedWarnings(bool chip) const {
  const std::pair<const char*, const char*> kinds[] = {
      {"ret", "RET ends an interrupt routine (the chip goes on after the interrupted instruction)"},
      {"reti", "RETI ends a CALLed routine (the chip runs the CALL again)"},
      {"full", "the stack is full (one more CALL or interrupt overflows it)"},
      {"past", "the run goes on past the last address at address 0"}};
  std::vector<std::string> warnings;
  const std::vector<std::string> lines = splitAtNewlines(slurp(hardware_.path() / "prog.psm"));
  for (size_t i = 0; i < lines.size(); ++i) {
    for (const char* mark : {"; warns: ", "; chip warns: "}) {
      const size_t at = lines[i].find(mark);
      if (at == std::string::npos || (mark[2] == 'c' && !chip)) continue;
      const std::string kind = lines[i].substr(at + std::strlen(mark));
      for (const auto& [name, text] : kinds)
        if (kind.rfind(name, 0) == 0 && (kind.size() == std::strlen(name) || kind[std::strlen(name)] == ' '))
          warnings.push_back("prog.psm:" + std::to_string(i + 1) + ": warning: " + text);
    }
  }
  std::sort(warnings.begin(), warnings.end());
  return warnings;
}

// tarvik-sim on prog.psm for the program's steps and requests.
testing::ToolRun Cosim::simulate(const Program& program, bool chip, bool trace) const {
  std::vector<std::string> simArgs = {"--variant", "3", "--json", "--max-steps", std::to_string(program.maxSteps)};
  if (trace) simArgs.push_back("--trace");
  if (chip) simArgs.push_back("--chip");
  if (program.irqEvery) simArgs.insert(simArgs.end(), {"--irq-every", std::to_string(program.irqEvery)});
  if (program.irqLevel) simArgs.push_back("--irq-level");
  simArgs.push_back("prog.psm");
  return hardware_.tool(TARVIK_SIM_EXE, simArgs);
}

// Runs the program on the processor, either as written or as the netlist
// that GHDL synthesizes from it, and compares with tarvik-sim by the chip's
// rules or by the default ones.
void Cosim::compareWithSimulator(bool netlist, bool chip) {
  const Program& program = GetParam();
  if (!chip && !program.defaultStop.empty())
    GTEST_SKIP() << "misuses the processor: see DefaultRulesStopOrDiffer";
  hardware_.assemble(program.source);
  if (HasFatalFailure()) return;

  testing::ToolRun simulated = simulate(program, chip);
  ASSERT_EQ(simulated.status, 0) << simulated.out;
  ASSERT_EQ(jsonValue(simulated.out, "stop"), "\"steps\"");
  const std::vector<std::string> trace = splitAtNewlines(simulated.err);
  ASSERT_FALSE(trace.empty());
  const std::string& last = trace.back();
  // The program must have come to its final loop within the steps.
  if (program.endsInLoop) {
    ASSERT_TRUE(last.size() > 14 && last.substr(1, 3) == last.substr(8, 3) && last.substr(5, 3) == "$34")
        << "not in its final loop: " << last;
  }
  const Outcome expected = simulatorOutcome(simulated);
  if (program.defaultStop.empty()) {
    EXPECT_EQ(runWarnings(simulated), std::vector<std::string>{});
  }
  if (chip && !netlist) {
    // The run loop's batches, which a trace does not use, end the same.
    testing::ToolRun batched = simulate(program, chip, false);
    for (const char* key : {"stop", "pc", "registers", "scratchpad", "outputs", "zero", "carry", "sp", "instructions"})
      EXPECT_EQ(jsonValue(batched.out, key), jsonValue(simulated.out, key)) << key;
  }
  uint64_t untilLoop = 0;
  for (const std::string& line : trace) {
    if (line == last) break;
    if (line.size() > 5 && line[0] == '$' && line[4] == ' ' && line.compare(5, 3, "INT") != 0) ++untilLoop;
  }

  std::string processor = (kSourceDir / "vhdl" / "kcpsm3.vhd").string();
  if (netlist) {
    processor = hardware_.synthesize();
    if (processor.empty()) GTEST_SKIP() << "this ghdl cannot synthesize";
  }
  int protocolErrors = 0;
  const Outcome actual = hardware_.run(processor, program, chip ? 1 : 2, protocolErrors);

  EXPECT_EQ(protocolErrors, 0) << kProtocolMessage;
  if (chip) {
    // Lockstep: the first slot where the two part.
    const size_t slots = std::min(expected.slots.size(), actual.slots.size());
    for (size_t i = 0; i < slots; ++i) {
      if (expected.slots[i] != actual.slots[i]) {
        ADD_FAILURE() << "slot " << i << ": simulator " << expected.slots[i] << ", hardware " << actual.slots[i];
        break;
      }
    }
    EXPECT_EQ(actual.slots.size(), expected.slots.size());
  }
  ASSERT_FALSE(expected.writes.empty());
  const size_t common = std::min(expected.writes.size(), actual.writes.size());
  for (size_t i = 0; i < common; ++i) {
    if (!(expected.writes[i] == actual.writes[i])) {
      ADD_FAILURE() << "write " << i << ": simulator " << describe(expected.writes[i]) << ", hardware "
                    << describe(actual.writes[i]);
      break;
    }
  }
  EXPECT_EQ(actual.writes.size(), expected.writes.size());
  const FinalState &e = expected.state, &a = actual.state;
  EXPECT_EQ(a.registers, e.registers);
  EXPECT_EQ(a.scratchPad, e.scratchPad);
  EXPECT_EQ(a.pc, e.pc);
  EXPECT_EQ(a.zero, e.zero);
  EXPECT_EQ(a.carry, e.carry);
  EXPECT_EQ(a.interruptEnable, e.interruptEnable);
  EXPECT_EQ(a.instructions, e.instructions);
  EXPECT_EQ(a.steps, e.steps);
  if (netlist) return;
  std::printf("[ cosim    ] %s%s: %llu instructions (%llu before the final loop), %zu port writes compared\n",
              program.name.c_str(), chip ? " (chip)" : "", static_cast<unsigned long long>(e.instructions),
              static_cast<unsigned long long>(untilLoop), expected.writes.size());
}

TEST_P(Cosim, ProcessorMatchesSimulator) { compareWithSimulator(false, false); }

TEST_P(Cosim, ProcessorMatchesChipSimulatorInLockstep) { compareWithSimulator(false, true); }

// The same for the synthesized netlist: synthesis sees the design as
// simulation does (no latches, no initial values lost, no simulation-only
// constructs).
TEST_P(Cosim, SynthesizedNetlistMatchesSimulator) { compareWithSimulator(true, true); }

// A program that misuses the processor stops the default simulator with its
// own stop, or runs there otherwise than on the processor.
TEST_P(Cosim, DefaultRulesStopOrDiffer) {
  const Program& program = GetParam();
  if (program.defaultStop.empty()) GTEST_SKIP() << "uses the processor correctly: see ProcessorMatchesSimulator";
  hardware_.assemble(program.source);
  if (HasFatalFailure()) return;
  const testing::ToolRun simulated = simulate(program, false);
  const testing::ToolRun chip = simulate(program, true);
  if (program.defaultStop == "differs") {
    EXPECT_EQ(simulated.status, 0) << simulated.out;
    EXPECT_NE(simulatorOutcome(simulated).slots, simulatorOutcome(chip).slots);
  } else {
    EXPECT_EQ(simulated.status, 3) << simulated.out;
    EXPECT_EQ(jsonValue(simulated.out, "stop"), program.defaultStop);
  }
  // The warnings, each once at its line, as the source's marks say.
  EXPECT_EQ(runWarnings(simulated), markedWarnings(false)) << "default rules";
  EXPECT_EQ(runWarnings(chip), markedWarnings(true)) << "chip's rules";
}

INSTANTIATE_TEST_SUITE_P(Programs, Cosim, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<Program>& info) { return info.param.name; });

}  // namespace
}  // namespace tarvik
