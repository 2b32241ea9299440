// What the editor knows about the program of a document: the line errors of
// assembler phases 1 and 2, the names the program defines (where, and what
// they stand for), every place a name is used, and the operand forms of the
// mnemonics. Built with an assembler and a simulator of its own, so the
// document's simulation stays untouched, and nothing is logged, written or
// started (no outputs, no EXEC).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Macro.h"
#include "processor/Variant.h"

namespace tarvik {

class TPicoBlazeDebugger;
class TPicoBlazeScanner;
class TSynPicoBlaze;

/// One sentence on what an error word means, for the word as a line error
/// shows it (the text after "?", cut to 10 characters): "Syntax",
/// "Not allowe", " > $0FF", "'x' is not". Empty for a word it does not know.
std::string_view errorExplanation(std::string_view word);

/// The operand forms of a mnemonic on a variant, one per line ("LOAD sX, kk"
/// with the variant's register and value ranges), or a sentence saying the
/// variant lacks it. Empty when `mnemonic` (any case) is no mnemonic.
std::string mnemonicHelp(std::string_view mnemonic, TPicoBlazeVariant variant);

/// The name being typed when the text of a line up to the caret is
/// `before`: the identifier that ends there, where completion offers words
/// for it. Empty where it offers none: no identifier before the caret, one
/// that is part of a number ("$AB", "%10", "12") or follows a byte above
/// 127, or inside a comment or a quoted text.
std::string_view completionPrefix(std::string_view before);

/// A place in the document (file -1) or in include file `file` of the index.
struct SourcePlace {
  int file = -1;
  int line = 0;    // 0-based
  int column = 0;  // byte offset in the line
  int length = 0;  // bytes
  bool operator==(const SourcePlace&) const = default;
};

/// A line error. `place.line` is where the editor marks it: the line itself,
/// or for an error inside an include file the document's INCL line that
/// names the file; `fileLine` is the 0-based line within that file.
struct LineDiagnostic {
  SourcePlace place;  // column/length: the line's text without leading blanks
  int file = -1;      // include file of the error, -1 for the document
  int fileLine = 0;
  std::string word;   // as reported after "?", e.g. "Syntax"
  std::string inMacro;  // " (in macro NAME, line N)" for a line of an expansion

  /// "Syntax: <explanation>", prefixed by "In <file>, line N: " for an error
  /// inside an include file; an error inside an expansion, marked at the
  /// use, ends with inMacro.
  std::string text(const std::vector<std::string>& files) const;
};

enum class SymbolRole : uint8_t {
  Label,          // name:
  Constant,       // name EQU value
  RegisterAlias,  // name EQU register
  MapName,        // name DSIN/DSOUT/DSIO/DS/DSRAM/DSROM/BROM port
  Macro,          // name MACRO p1, p2 ... ENDM
};

struct SymbolDefinition {
  std::string name;  // as written
  SymbolRole role = SymbolRole::Label;
  SourcePlace place;
  int directive = -1;  // TDirective of an EQU or map directive, -1 for a label
  bool known = false;  // the symbol table holds it with this role's kind
  int32_t value = 0;   // address, EQU value, register number, port or start address
  bool constantPort = false;  // Picoblaze 6: DSOUT kN, constant port N of OUTK
  // A macro: its parameters as written and the first lines of its body.
  std::vector<std::string> params;
  std::vector<std::string> body;
  int bodyLines = 0;  // lines between MACRO and ENDM
};

/// An identifier of the source: a use or the definition itself.
struct SymbolUse {
  std::string key;  // upper case
  SourcePlace place;
};

/// The address operand of a STORE or FETCH written as one name or one
/// number (not a register in parentheses, not an expression).
struct ScratchOperand {
  SourcePlace place;
  std::string key;    // upper-case name; empty for a number
  int32_t value = 0;  // the number's value
};

/// The finished index of one document text.
struct ProgramIndex {
  TPicoBlazeVariant variant = TPicoBlazeVariant::none;
  std::vector<std::string> lines;  // the text it was built from
  std::vector<std::string> files;  // include files as listed, in reading order
  std::vector<std::string> filePaths;  // the file each of them was found as
  std::vector<std::vector<std::string>> fileLines;  // the lines read from each
  std::vector<LineDiagnostic> diagnostics;       // by document line
  std::vector<SymbolDefinition> definitions;     // document in source order, then include files
  std::vector<SymbolUse> uses;                   // document, then include files
  std::vector<ScratchOperand> scratchOperands;   // document, then include files
  /// The first definition of each upper-case name (filled by the indexer).
  std::unordered_map<std::string, size_t> firstDefinition;

  /// The first definition of `name` (any case), or null.
  const SymbolDefinition* definition(std::string_view name) const;
  /// The register `word` names on the index's variant: a register (s0, sA,
  /// s1F) or a name given to one; -1 for anything else.
  int registerNamed(std::string_view word) const;
  /// The scratch-pad address `word` stands for when the program uses it as
  /// the address of a STORE or FETCH (a constant's value, as written; the
  /// processor wraps it at the size of its scratch pad); -1 otherwise.
  int32_t scratchAddressNamed(std::string_view word) const;
  /// The scratch-pad address of the STORE or FETCH operand at `column` (a
  /// byte offset) of document line `line` (0-based), a number or a name;
  /// -1 where there is none.
  int32_t scratchAddressAt(int line, int column) const;
  /// Whether `word` (any case) is a mnemonic, a directive or a word of
  /// macros and conditional assembly (MACRO, ENDM, IF, ...).
  static bool isKeyword(std::string_view word);
  /// Whether `word` (any case) names a macro the program defines.
  bool isMacro(std::string_view word) const;
  /// The upper-case names of the program's macros.
  std::vector<std::string> macroNames() const;
  /// Every identifier spelled `name` (any case), the definition included.
  std::vector<SourcePlace> references(std::string_view name) const;
  /// The text shown when the mouse rests on `word`: a symbol's value and
  /// where it is defined, a macro's header and the first lines of its body,
  /// a register with its alias, a mnemonic's operand forms. Empty for
  /// anything else.
  std::string hoverText(std::string_view word) const;
  /// The words completion offers: the variant's mnemonics and registers,
  /// the directives, the words of macros and conditional assembly, the
  /// conditions, and the program's own names (macros among them). Sorted
  /// case-insensitively, without duplicates.
  std::vector<std::string> completionWords() const;
  /// Document lines that have at least one diagnostic.
  int problemCount() const { return static_cast<int>(diagnostics.size()); }
};

/// Builds ProgramIndex values, in slices so that a caller on the user
/// interface thread can go back to its event loop between them. Include
/// files are read as the assembler driver reads them: the ones the document
/// names, each once, found against the folders given by setFolders.
class ProgramIndexer {
 public:
  ProgramIndexer();
  ~ProgramIndexer();
  ProgramIndexer(const ProgramIndexer&) = delete;
  ProgramIndexer& operator=(const ProgramIndexer&) = delete;

  /// Starts over on `lines`; a run in progress is dropped. An invalid
  /// variant gives an empty index.
  void start(std::vector<std::string> lines, TPicoBlazeVariant variant);
  /// Where the document's relative INCL names are looked for (the
  /// assembler's SetSearchFolders); empty for the current directory.
  void setFolders(std::string folder, std::vector<std::string> includeFolders = {});
  /// Works through about `lineBudget` more lines (at least one step).
  /// True once the index is complete.
  bool step(int lineBudget);
  bool running() const { return stage_ != Stage::Idle && stage_ != Stage::Done; }
  bool done() const { return stage_ == Stage::Done; }
  /// The complete index; afterwards the indexer is idle.
  ProgramIndex take();
  /// start, then step until done, then take.
  ProgramIndex build(std::vector<std::string> lines, TPicoBlazeVariant variant);

 private:
  enum class Stage { Idle, Symbols, Includes, Opcodes, Done };
  void begin();
  void restart(std::vector<std::string> lines, TPicoBlazeVariant variant);
  // `body`: the line lies in that macro's body, where names are uses only
  // and its parameters and local names are no names of the program.
  void scanLine(int file, int line, std::string_view text, const MacroDefinition* body = nullptr);
  void addMacroDefinition(int file, const MacroDefinition& macro, const std::vector<std::string>& lines);
  const std::vector<std::string>& passLines() const { return expanded_ ? expansion_.lines : index_.lines; }
  void scanIncludeFile(size_t n);
  void finish();
  void addDiagnostic(int markLine, int file, int fileLine, const std::string& text, std::string inMacro = {});
  // A line of pass 1 or 2, with the source line and macro line it stands for.
  void addPassDiagnostic(size_t passLine, const std::string& text);
  void scanSourceLinesUpTo(size_t line);
  size_t sourceLineOf(size_t passLine) const;

  std::unique_ptr<TSynPicoBlaze> assembler_;
  std::unique_ptr<TPicoBlazeScanner> scanner_;
  std::unique_ptr<TPicoBlazeDebugger> simulator_;
  ProgramIndex index_;
  Stage stage_ = Stage::Idle;
  size_t next_ = 0;                  // next line (Symbols, Opcodes) or include file
  std::vector<int> includeLine_;     // document line that first named each include file
  std::vector<std::string> passText_;  // pass-1 text per pass line
  // A document with macros is assembled as its expansion: the pass lines.
  bool expanded_ = false;
  MacroExpansion expansion_;
  std::vector<MacroDefinition> macros_;   // the document's definitions
  std::vector<int> macroOfLine_;          // per document line: index into macros_, -1 outside
  size_t scanned_ = 0;                    // document lines whose names are recorded
  // A document with macros, REPT or include files is assembled by the
  // driver first (its expansion needs the values and the macros of the
  // include files): the passes read the driver's expansion, and the
  // driver's line errors are the index's.
  void runDriver(const std::vector<std::string>& lines, TPicoBlazeVariant variant);
  bool driven_ = false;
  bool drivenExpanded_ = false;
  MacroExpansion drivenExpansion_;
  std::vector<LineError> drivenErrors_;
  int forwardRounds_ = 0;              // extra symbol rounds for an ORG naming a later label
};

}  // namespace tarvik
