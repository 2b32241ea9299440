// The assembler driver: turns the lines of one source into a program in the
// simulator object, a listing and the output files the source asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "assembler/OutputTargets.h"
#include "assembler/SymbolTable.h"
#include "assembler/SvfWriter.h"
#include "processor/Log.h"

namespace tarvik {

class SettingsStore;
class TPicoBlazeDebugger;
class TSynPicoBlaze;
struct MacroExpansion;

/// A line that failed, as the driver reports it to a tool.
struct LineError {
  std::string file;        // empty for a line of the source, else the include file's full path
  int line = 0;            // 1-based
  int pass = 0;            // 1: symbols, 2: opcodes
  std::string sourceLine;  // the line's text
  std::string text;        // the pass text, as the listing shows it ("?Syntax")
  std::string message;     // the whole message ("'2147483648' is not a valid integer value")
  std::string missingFile; // for "Not found": the file that was looked for
  std::string macro;       // the macro whose expansion failed there; empty for a line of the source
  int macroLine = 0;       // 1-based line inside that macro's body (or REPT, for `macro` "REPT")
  std::string inMacro;     // " (in macro NAME, line N)" as the log ends the message; empty outside expansions
};

/// A line of a macro or REPT expansion, as a listing shows it under its use.
struct ExpandedLine {
  size_t source = 0;    // 0-based index of the use (the REPT line) in the source
  size_t under = 0;     // the line it is listed under: the use, the ENDR of a REPT
  std::string listing;  // the pass text ("$003 $1C101", "?Register", "" for a line without code)
  std::string text;     // the line as expanded
};

/// What the caller may change about a run. The IDE uses the defaults.
struct AssembleOptions {
  /// Write the COE, MEM, VHDL, HEX, WORDS, Verilog and SVF files the source
  /// asks for.
  bool writeOutputs = true;
  /// Files to write besides those of the source's directives, as if the
  /// source also held `WORDS "wordsFile"` and `VERILOG` with `verilog` (full
  /// paths; empty for none). Each comes right after the source's own.
  std::string wordsFile;
  TVerilogFile verilog;
  /// Constants defined before the first line (-D NAME=VALUE), for IF and
  /// IFDEF; empty for none.
  std::vector<std::pair<std::string, int32_t>> defines;
  /// Start the command of an EXEC directive after a successful assembly.
  bool runExec = true;
  /// The source file, when there is one: an output that is it (or an
  /// include file or a template) is refused with a "Failure:" line.
  std::string sourceFile;
  /// Who generated the file, for the first line of an SVF file.
  SvfHeader svfHeader;
  /// Where a line error goes instead of its log line, for tools that report
  /// errors in their own form.
  std::function<void(const LineError& error)> onLineError;
  /// Called once the source has assembled and its map is in the debugger,
  /// before any output is written or EXEC starts: it may look at what the
  /// source asks for and turn writeOutputs or runExec off (and change the
  /// map), for a question to the user.
  std::function<void(const TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger, AssembleOptions& options)>
      beforeOutputs;
  /// When set, gets the lines of every macro and REPT expansion in the order
  /// they were assembled, for a listing that shows them under their use.
  std::vector<ExpandedLine>* expandedLines = nullptr;
  /// Called with the symbols of a source that assembled, before phase 3
  /// clears them (labels for a profile or a stopwatch).
  std::function<void(const SymbolTable& symbols)> onSymbols;
  /// Called with the expansion of a source that has macros or REPT, once
  /// it is made: the lines the passes read and where each comes from.
  std::function<void(const MacroExpansion& expansion)> onExpansion;
};

/// Assembles `source` for the variant of `debugger` with the shared
/// statement assembler, in three phases:
///  1. symbols over the source, then over the include files that the source
///     names (each path once, in the order first named; files named only
///     inside include files are not read);
///  2. opcodes over the source: the program memory of `debugger` is cleared
///     and refilled, and `listing` gets one entry per source line;
///  3. only when no line failed: the memory map goes to `debugger`, the
///     output files are written in the order COE, MEM, VHDL, HEX, WORDS,
///     Verilog, SVF (SVF
///     reads the JTAG chain from `settings`), then the EXEC command starts.
/// Every faulty line, every phase and every output step is reported through
/// `log`. A file that cannot be written is logged as "Failure: " and the next
/// output still runs; an include file that cannot be read is logged the same
/// way and fails the assembly. Returns true when no line failed.
/// The block RAMs of the previous assembly are freed when this one begins, so
/// the references to them in the map that `debugger` keeps are cleared first;
/// the rest of that map stays until phase 3 replaces it.
bool Assemble(TSynPicoBlaze& assembler, const std::vector<std::string>& source, std::vector<std::string>& listing,
              TPicoBlazeDebugger& debugger, const LogFn& log, const SettingsStore& settings,
              const AssembleOptions& options = {});

struct MacroOrigin;

/// At an EXITM line of an expansion in pass `pass`: when the line is
/// assembled (no branch not taken holds it), the conditions opened inside
/// the expansion are closed and the index of the line after the expansion is
/// returned, else `next`.
size_t afterExit(TSynPicoBlaze& assembler, const MacroOrigin& origin, int pass, size_t next);

}  // namespace tarvik
