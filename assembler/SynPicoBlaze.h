// The PicoBlaze scanner with its statement assembler: turns one source line
// at a time into symbols, map declarations, program words and a listing
// text. The driver feeds it line by line, pass by pass; it reads no files
// except to check that an INCL or VHDL template file exists, and the
// initialisation files of block RAMs.
#pragma once

#include "assembler/ErrorWords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/Keywords.h"
#include "assembler/OutputTargets.h"
#include "assembler/Scanner.h"
#include "assembler/SymbolTable.h"
#include "processor/InstructionSet.h"
#include "processor/Log.h"
#include "processor/MemMap.h"
#include "processor/Variant.h"
#include "simulator/BRAM.h"

namespace tarvik {

class TPicoBlazeDebugger;

/// Everything the assembler keeps between the lines of one assembly, named
/// as the passes name it. Public so that a test can set up the situation of
/// a single line (a location counter, a symbol, a mapped port) and run it.
struct TAssemblyState {
  // The selection made by SelectVariant.
  TPicoBlazeVariant Variant = TPicoBlazeVariant::none;
  std::array<uint32_t, kAllSlotCount> Opcodes{};  // the current opcode table
  int HighestAddress = 0;                      // 255, 1023, or pbt6's memory size - 1
  int AddressDigits = 0;                       // 2 or 3

  int LocationCounter = 0;  // code address of the current line
  int NextAddress = 0;      // address of the following line
  SymbolTable Symbols;
  TMemMap MemMap{};
  std::array<std::string, kMaxRegisters> RegisterAlias{};
  std::vector<std::string> Includes;  // INCL names as written (quotes removed)
  std::vector<std::string> IncludePaths;  // the file each of them was found as
  TBRAMList BRAMs;                    // owns the block RAMs of BROM

  // Output targets. Entity and Width survive BeginAssembly: they are set
  // whenever their directive occurs.
  std::string ExecCommand;
  std::string MemFile;
  std::string HexFile;
  std::string SvfFile;
  std::string WordsFile;
  TVHDLFile VHDL;
  TVerilogFile Verilog;
  TCOEFile COE;
  // Picoblaze 6 core directives seen in pass 1 (bit per directive), so that
  // a second one with another value is refused.
  unsigned CoreDirectives = 0;
  // Pass 1 met an ORG whose operand names a symbol not defined yet.
  bool UnresolvedOrigin = false;
  // DEFJUMP of Picoblaze 6: the word that fills every program word no line
  // occupies, and its 1-based line; -1 while the source has none.
  int DefaultJumpLine = -1;
  int32_t DefaultJumpTarget = 0;
  uint32_t DefaultJumpWord = 0;

  // Conditional assembly (IF, ELSEIF, ELSE, ENDIF, IFDEF, IFNDEF). Each
  // condition line of pass 1 leaves a record, in the order pass 1 meets
  // them; pass 2 takes its decisions from there, so that both passes see
  // the same lines, and reports a name that was defined only below.
  struct ConditionRecord {
    int line = 0;            // 0-based index of the condition line
    bool evaluated = false;  // the surrounding block was active
    bool undefined = false;  // pass 1 met an undefined name
    bool value = false;      // the branch's condition held
    bool closed = false;     // an IF whose ENDIF was found
  };
  struct ConditionFrame {
    bool outerActive = true;
    bool active = true;
    bool taken = false;
    bool sawElse = false;
    size_t record = 0;  // the IF's record
  };
  std::vector<ConditionRecord> ConditionRecords;
  size_t NextConditionRecord = 0;  // pass 2's position in ConditionRecords
  std::vector<ConditionFrame> Conditions;
  // Names defined before the first line (-D on the command line, the IDE's
  // settings): constants.
  std::vector<std::pair<std::string, int32_t>> Defines;
};

/// Pass numbers of ProcessLine.
enum TAssemblyPass : int { apBegin = 0, apSymbols = 1, apAssemble = 2, apEnd = 3 };

/// The scanner of the PicoBlaze language and its assembler in one object.
///
/// One assembly: SelectVariant, BeginAssembly, ScanSymbols for every line of
/// the source and of every include file, AssembleLine for every line of the
/// source, then EndAssembly if nothing failed. An error in a line is
/// reported as "?" followed by the first 10 characters of its message word,
/// and only that line is affected.
class TSynPicoBlaze : public TSynHighLighterIDE {
 public:
  TSynPicoBlaze();
  ~TSynPicoBlaze() override;
  TSynPicoBlaze(const TSynPicoBlaze&) = delete;
  TSynPicoBlaze& operator=(const TSynPicoBlaze&) = delete;

  std::string GetLanguageName() const override { return std::string(kPicoBlazeLanguageName); }
  void InitKeywords() override;

  /// Selects the opcode table, HighestAddress and AddressDigits of a
  /// variant, and the keyword set it reads (Picoblaze 6 has more). Any
  /// value but pbtI..pbt6 leaves the previous selection.
  void SelectVariant(TPicoBlazeVariant variant);

  /// Pass 0: clears the map entries, the include list, the block RAMs, the
  /// output targets (not Entity and Width) and the register aliases, and
  /// builds the predefined symbols for the selected variant.
  virtual void BeginAssembly(TPicoBlazeDebugger& debugger);
  /// Pass 1 over one line: defines labels, EQU names, map-directive names,
  /// collects INCL files. `out` is " " or "?" and the message.
  virtual void ScanSymbols(const std::string& line, int index, std::string& out, TPicoBlazeDebugger& debugger);
  /// Pass 2 over one line: encodes instructions into the debugger's program
  /// memory, declares the map and the output targets. `out` is the line's
  /// listing text; `error` is true exactly when it begins with "?".
  virtual void AssembleLine(const std::string& line, int index, std::string& out, bool& error,
                            TPicoBlazeDebugger& debugger);
  /// After pass 2 over every line: with a DEFJUMP, every program word that
  /// holds no instruction becomes its JUMP, as code of the DEFJUMP line, so
  /// that the images hold it and the simulator runs it.
  virtual void FillUnusedWords(TPicoBlazeDebugger& debugger);
  /// Pass 3: copies the 256 map entries into `out`, then releases the symbols.
  virtual void EndAssembly(TMemMap& out);
  /// The worker behind the four passes. `debugger` may be null only for pass 3.
  virtual void ProcessLine(int pass, const std::string& line, std::string& out, bool& error,
                           TPicoBlazeDebugger* debugger, int index);

  int LocationCounter() const { return State_.LocationCounter; }
  int NextAddress() const { return State_.NextAddress; }
  int HighestAddress() const { return State_.HighestAddress; }
  int AddressDigits() const { return State_.AddressDigits; }
  const SymbolTable& Symbols() const { return State_.Symbols; }
  const TMemMap& MemMap() const { return State_.MemMap; }

  /// Alias name of a register, empty when none (and for a number outside 0..31).
  const std::string& GetRegisterAlias(int registerNumber) const;
  /// Sets the alias of a register 0..31; other numbers are ignored.
  void SetRegisterAlias(int registerNumber, const std::string& name);

  const std::vector<std::string>& Includes() const { return State_.Includes; }
  /// The files the INCL names were found as, one per name of Includes().
  const std::vector<std::string>& IncludePaths() const { return State_.IncludePaths; }

  /// Where relative file names of a source are taken from: `folder` (the
  /// folder of the source file; empty for the current directory) for every
  /// file a directive names, and for INCL then each of `includeFolders` in
  /// order. Kept from one assembly to the next.
  /// Constants defined before the first line of every assembly (-D NAME=VALUE);
  /// IFDEF sees them, and an EQU of the same name fails as a second definition.
  void SetDefines(std::vector<std::pair<std::string, int32_t>> defines) { State_.Defines = std::move(defines); }

  void SetSearchFolders(std::string folder, std::vector<std::string> includeFolders = {});
  const std::string& SourceFolder() const { return SourceFolder_; }
  const std::vector<std::string>& IncludeFolders() const { return IncludeFolders_; }
  /// `name` as a full path against SourceFolder() (unchanged when absolute).
  std::string ResolvePath(const std::string& name) const;
  /// The file an INCL name stands for: against SourceFolder(), then against
  /// each include folder; empty when none of them holds it.
  std::string FindInclude(const std::string& name) const;
  const TBRAMList& BRAMs() const { return State_.BRAMs; }
  const std::string& ExecCommand() const { return State_.ExecCommand; }
  const std::string& MemFile() const { return State_.MemFile; }
  const std::string& HexFile() const { return State_.HexFile; }
  const std::string& SvfFile() const { return State_.SvfFile; }
  const std::string& WordsFile() const { return State_.WordsFile; }
  const TVHDLFile& VHDL() const { return State_.VHDL; }
  const TVerilogFile& Verilog() const { return State_.Verilog; }
  const TCOEFile& COE() const { return State_.COE; }

  /// The whole message of the last line that failed in ProcessLine (the
  /// listing keeps its first 10 characters), and for "Not found" the file
  /// that was looked for; both empty after a line that passed.
  const std::string& LastErrorMessage() const { return LastErrorMessage_; }
  const std::string& LastErrorFile() const { return LastErrorFile_; }

  /// Labels whose values an ORG may use in pass 1 before they are defined
  /// (taken from an earlier round of pass 1; ORG may name a label defined
  /// further down). Pass 2 checks every label, so a value that was not
  /// right fails as "Phasing". Kept from one assembly to the next until set
  /// again.
  void SetForwardLabels(SymbolTable labels) { ForwardLabels_ = std::move(labels); }
  const SymbolTable& ForwardLabels() const { return ForwardLabels_; }

  /// The whole per-assembly state, for tests that aim at a single line.
  TAssemblyState& State() { return State_; }
  const TAssemblyState& State() const { return State_; }

  /// Where a block RAM reports a failed initialisation file.
  LogFn Log;

 private:
  struct TLine;  // per-line state of passes 1 and 2

  void beginPass(TPicoBlazeDebugger& debugger);
  void symbolsPass(TLine& line);
  void assemblePass(TLine& line);
  void assembleInstruction(TLine& line);
  void assembleDirective(int directive, TLine& line);
  void mapDirective(int directive, TLine& line);
  /// Picoblaze 6: the operand of a port directive is a constant port, k0 to
  /// k15 (taken, with its number in `port`); false for anything else. A k
  /// with a larger number (k16, k99) is "?IO map".
  bool constantPortOperand(int& port);
  // After a DSOUT or DSIO port: `, "log file"` and then `, "format"`, both
  // optional, into the port's entry.
  void outputFileAndFormat(TMemMapItem& entry);
  void outputDirective(int directive, TLine& line);
  void terminalDirective(TLine& line);
  void coreDirective(int directive, TLine& line, bool define);
  void defaultJump(TLine& line);
  // A line of conditional assembly handled, or an inactive line skipped:
  // true when the line needs nothing more.
  bool conditionalLine(int pass, TLine& line, const std::string& text);

  TAssemblyState State_;
  std::string SourceFolder_;
  SymbolTable ForwardLabels_;
  std::string LastErrorMessage_;
  std::string LastErrorFile_;
  std::vector<std::string> IncludeFolders_;
};

/// The message of a line in error: "?" and the first 10 characters.
std::string errorListing(const std::string& message);

/// The error of a line that holds a NUL byte: the scanner would end the line
/// there and silently skip the rest of it.
inline constexpr const char* kNulByteError = errorWord(ewNulByte);

/// Standard dequoting of a double-quoted token: the outer quotes are removed
/// and a doubled quote inside stands for one. A text that does not begin
/// with a quote is returned unchanged; an unterminated text keeps what
/// follows its opening quote.
std::string dequoted(std::string_view token);

}  // namespace tarvik
