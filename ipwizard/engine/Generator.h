// The project generator: fills in the templates of a system/ folder into a
// projekt/ folder, writing port addresses and baud-rate constants and
// commenting out what belongs to a peripheral that is not wanted. No text is
// built here: a template's markers ({{...}}) say where each value goes and
// which parts become comments, so a template may gain or lose lines freely.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ipwizard {

namespace fs = std::filesystem;

/// What the user asked for: the ticked peripherals, their port fields as
/// typed and the chosen baud rate ("" when none is chosen).
struct Request {
  bool uart = false, lcd = false, interrupt = false, rom = false;
  /// Our own addition: the program ROM from ROM_jtag.vhd, which an SVF file
  /// reloads over JTAG, instead of ROM_blank.vhd; the program then also asks
  /// for that file (Pico.svf).
  bool jtagLoader = false;
  std::string baud;
  std::string uartData, uartStatus;  // Edit1, Edit2
  std::string lcdData, lcdControl;   // Edit3, Edit4
  std::string interruptPort;         // Edit5
  std::string romPort;               // Edit6
  /// Our own addition: the system clock in Hz as typed ("" is kSystemClock).
  std::string clock;
};

/// The baud rates offered, as shown.
const std::vector<std::string>& baudRates();

/// The clock of the generated system, in Hz, unless the request names one.
inline constexpr long kSystemClock = 25'000'000;

/// The clock `request` asks for, in Hz (it must pass checkRequest()).
long clockOf(const Request& request);

/// Derived UART constants: clocks per bit, per sixteenth of a bit, per two bits.
struct UartConstants {
  long a = 0, b = 0, c = 0;
};
UartConstants uartConstants(long baud, long clockHz = kSystemClock);

/// Loop counts of the program's LCD delays (about 1.6 us, 40 us and 1 ms;
/// two clocks an instruction), from the clock: rounds of four clocks in one
/// register, rounds of six clocks in two (at most 1334 at 200 MHz), and
/// rounds of the 40 us delay.
struct LcdDelays {
  long shortCount = 0, longCount = 0, msCount = 0;
};
LcdDelays lcdDelays(long clockHz);

/// The first rule that `request` breaks, as a message naming the field;
/// nothing when it may be generated. Only the fields of ticked peripherals
/// count: each must be exactly two hexadecimal digits, no address may be
/// used twice, and a ticked UART needs one of the offered baud rates.
std::optional<std::string> checkRequest(const Request& request);

/// One step of a generation, in the order they run.
struct Step {
  enum Kind { Copy, Remove, Create } kind = Copy;
  std::string file;    // projekt/ name: destination, removed or created file
  std::string source;  // Copy: system/ name; Create: the template filled in, if any
  std::string bytes;   // Create: the whole file
};

/// Every step of generating `request` (which must pass checkRequest()) from
/// the templates of `systemDir`, with `romBytes` (32) for the ROM block's
/// table: each template filled in by its markers; or, in `error`, the first
/// fault found: a template missing, a marker unknown, unfinished or without
/// its {{end}}, a field missing, repeated or standing in another template
/// (naming the file and the marker).
struct Plan {
  std::vector<Step> steps;
  std::string error;
};
Plan planSteps(const Request& request, const fs::path& systemDir, const std::vector<int>& romBytes = {});

/// The program file of the IDE that a project gets a copy of, when the
/// system folder holds it.
std::string ideProgramName();

struct Outcome {
  bool ok = false;
  std::string message;  // what failed, or where the project went
  /// Nothing was written because the project's Pico.psm differs from what
  /// the last generation wrote (the user edited it): ask, then generate
  /// again with `replaceEditedProgram`.
  bool programEdited = false;
};

/// The hidden file in a project that records what the last generation
/// wrote as Pico.psm (its length and a digest of its bytes).
inline constexpr const char* kGeneratedRecord = ".ipwizard-generated";

/// Checks `request`, then that `systemDir` holds every template the steps
/// need and that each is filled in by its markers (planSteps()). The
/// project is then built in a staging folder beside `projectDir` (a copy of
/// the old project, with the steps run on it) and takes the old one's place
/// in one rename: on any failure the old project is as it was and the
/// staging folder is gone. A Pico.psm
/// in the project that differs from the one generated last time (or that no
/// generation recorded) is replaced only with `replaceEditedProgram`, and
/// then kept as Pico.psm.bak; without it nothing is written and the outcome
/// says programEdited.
Outcome generate(const fs::path& systemDir, const fs::path& projectDir, const Request& request,
                 bool replaceEditedProgram = false);

/// The system/ folder a program run from `current` uses: the one in the
/// current folder when there is one, else the one beside the program.
fs::path findSystemDir(const fs::path& current, const fs::path& programDir);

/// When neither folder findSystemDir() looks in holds system/, the message
/// naming both; nothing otherwise.
std::optional<std::string> missingSystemDir(const fs::path& current, const fs::path& programDir);

// The files of a project written from what was asked rather than copied
// from a template (ProjectFiles.cpp): the test bench of the whole system, the
// script that assembles the program and runs the bench in GHDL, and the
// project's README.txt.

/// Names of the written files, in the order they are written.
inline constexpr const char* kTestBench = "system_tb.vhd";
inline constexpr const char* kSimulateScript = "simulate.sh";
inline constexpr const char* kProjectReadme = "README.txt";
inline constexpr const char* kMakefile = "Makefile";

/// The FPGA the Makefile builds for unless its PART is set.
inline constexpr const char* kDefaultPart = "xc3s400-4fg320";

/// The VHDL files of a project in the order GHDL analyses them, the test
/// bench last.
std::vector<std::string> analysisOrder(const Request& request);

/// When the bench types its keys and presses button 1 (after the prompt),
/// and how long it goes on after that, in milliseconds.
struct BenchTimes {
  long keyMs = 0, keyGapMs = 0, buttonMs = 0, settleMs = 0;
};
BenchTimes benchTimes(const Request& request, long clockHz);

/// The test bench `system_tb`: the clock, the buttons (button 1 pressed for
/// a microsecond at BUTTON_TIME), with a UART a serial line at its baud rate
/// that prints each line the system sends as "uart: TEXT" (a line is also
/// ended by a quiet line) and types the generic KEYS from KEY_TIME on, one
/// every KEY_GAP; with an LCD each text written between two commands as
/// "lcd: TEXT" (unless it is the text printed last).
std::string testBench(const Request& request, long clockHz);

/// The script that assembles Pico.psm with tarvik-asm (which writes Pico.vhd
/// from the ROM template), analyses and elaborates the design with the bench
/// and runs it, printing the bench's lines.
std::string simulateScript(const Request& request);

/// The project's Makefile: `sim` runs the simulation script, `asm` writes
/// Pico.vhd, `synth` and `bit` run the vendor's tools (xst, ngdbuild, map,
/// par, bitgen) from PATH for PART, each checked first so that a missing one
/// stops the build with its name; `clean` removes what these made.
std::string makefile(const Request& request);

/// The project's README.txt: every file and what it is, and how to build.
std::string projectReadme(const Request& request, long clockHz);

}  // namespace ipwizard
