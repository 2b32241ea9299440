// The three-phase assembler driver and the hand-over of its results.
#include "assembler/Assembly.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "assembler/CoeWriter.h"
#include "assembler/Evaluator.h"
#include "assembler/Exec.h"
#include "assembler/HexWriter.h"
#include "assembler/IncludeScan.h"
#include "assembler/Macro.h"
#include "assembler/MemWriter.h"
#include "base/TextFile.h"
#include "assembler/SynPicoBlaze.h"
#include "assembler/VhdlWriter.h"
#include "assembler/WordsWriter.h"
#include "processor/Errors.h"
#include "simulator/Debugger.h"

namespace tarvik {

namespace {

bool isError(const std::string& text) { return !text.empty() && text[0] == '?'; }

// The block RAMs of BROM report through the assembler's own log; point it at
// this run's log while the run lasts.
class LogScope {
 public:
  LogScope(TSynPicoBlaze& assembler, const LogFn& log) : assembler_(assembler), saved_(assembler.Log) {
    assembler_.Log = log;
  }
  ~LogScope() { assembler_.Log = std::move(saved_); }
  LogScope(const LogScope&) = delete;
  LogScope& operator=(const LogScope&) = delete;

 private:
  TSynPicoBlaze& assembler_;
  LogFn saved_;
};

// Phase 1 over the include files named so far. Files that these files name
// in turn join the list but are not read.
// A line error, as a log line or to the caller's own report.
void reportLineError(const AssembleOptions& options, const LogFn& log, const std::string& message,
                     const std::string& missingFile, int pass, const std::string& file, size_t index,
                     const std::string& sourceLine, const std::string& text, const std::string& path = {},
                     const MacroOrigin* origin = nullptr) {
  const int line = static_cast<int>(index + 1);
  if (options.onLineError) {
    LineError error{path, line, pass, sourceLine, text, message, missingFile, {}, 0, {}};
    if (error.message.empty()) error.message = text.substr(1);  // an error the driver itself found
    if (origin) {
      error.macro = origin->repeat ? std::string("REPT") : origin->macro;
      error.macroLine = origin->macroLine;
      error.inMacro = inMacroSuffix(*origin);
    }
    options.onLineError(error);
    return;
  }
  const std::string suffix = origin ? inMacroSuffix(*origin) : std::string();
  if (file.empty()) {
    logLine(log, "line " + std::to_string(line) + ": " + text + suffix);
  } else {
    logLine(log, "Include file:'" + file + "', line " + std::to_string(line) + ": " + text + suffix);
  }
}

// At an EXITM line of an expansion: when the line is assembled (no branch
// not taken holds it), the conditions opened inside the expansion are closed
// and the index of the line after the expansion is returned, else `next`.
bool takesExit(TSynPicoBlaze& assembler, const MacroOrigin& origin, int pass) {
  TAssemblyState& s = assembler.State();
  if (!s.Conditions.empty() && !s.Conditions.back().active) return false;
  for (size_t n = 0; n < origin.openConditions && !s.Conditions.empty(); ++n) {
    if (pass == apSymbols && s.Conditions.back().record < s.ConditionRecords.size())
      s.ConditionRecords[s.Conditions.back().record].closed = true;
    s.Conditions.pop_back();
  }
  return true;
}

}  // namespace

size_t afterExit(TSynPicoBlaze& assembler, const MacroOrigin& origin, int pass, size_t next) {
  return takesExit(assembler, origin, pass) ? origin.end : next;
}

namespace {

// The value of a REPT count with the names defined so far; an error word in
// `error` when it is no count. `undefined` tells a name not (yet) defined.
int32_t countValue(TSynPicoBlaze& assembler, std::string_view expression, std::string& error, bool& undefined) {
  undefined = false;
  try {
    assembler.SetLine(expression, 0);
    if (assembler.GetTokenKind() == tkSpace) assembler.NextNonSpace();
    const TValue v = Evaluate(assembler, assembler.Symbols());
    if (v.kind == skRegister || v.kind == skCondition || v.kind == skOption) throw EConvertError(errorWord(ewValue));
    if (assembler.GetTokenKind() == tkSpace) assembler.NextNonSpace();
    if (assembler.GetTokenKind() != tkNull && assembler.GetTokenKind() != tkComment)
      throw EConvertError(errorWord(ewSyntax));
    return v.value;
  } catch (const EConvertError& e) {
    error = e.what();
    undefined = error == errorWord(ewUndefined);
    return 0;
  }
}

// Pass 1 over an expansion while it is being made, so that the count of a
// REPT sees the names defined above it.
class ScanAhead {
 public:
  ScanAhead(TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger, const MacroExpansion& expansion)
      : assembler_(assembler), debugger_(debugger), x_(expansion) {}

  // The count at the end of the lines expanded so far: 0 without an error
  // for a REPT that is not assembled (a branch not taken, after an EXITM).
  int32_t count(std::string_view expression, std::string& error, bool& undefined) {
    undefined = false;
    if (!catchUp()) return 0;
    const TAssemblyState& s = assembler_.State();
    if (!s.Conditions.empty() && !s.Conditions.back().active) return 0;
    return countValue(assembler_, expression, error, undefined);
  }

 private:
  // False while the next line lies in the part of an expansion that an
  // EXITM leaves out.
  bool catchUp() {
    for (;;) {
      if (exitAt_ != kNone) {
        const size_t end = x_.origin[exitAt_].end;
        if (end == 0) return false;  // that expansion is still being made
        scanned_ = std::max(scanned_, end);
        exitAt_ = kNone;
      }
      if (scanned_ >= x_.lines.size()) return true;
      const size_t i = scanned_++;
      assembler_.ScanSymbols(x_.lines[i], static_cast<int>(i), text_, debugger_);
      if (x_.origin[i].exitm && takesExit(assembler_, x_.origin[i], apSymbols)) exitAt_ = i;
    }
  }

  static constexpr size_t kNone = ~size_t{0};
  TSynPicoBlaze& assembler_;
  TPicoBlazeDebugger& debugger_;
  const MacroExpansion& x_;
  size_t scanned_ = 0;
  size_t exitAt_ = kNone;
  std::string text_;
};

// The macros that the include files named by the source define.
void collectIncludeMacros(const TSynPicoBlaze& assembler, MacroTable& macros) {
  const std::vector<std::string>& includes = assembler.Includes();
  const std::vector<std::string>& paths = assembler.IncludePaths();
  std::set<std::string> read;
  std::vector<std::string> lines;
  for (size_t n = 0; n < paths.size(); ++n) {
    if (!read.insert(paths[n]).second) continue;
    std::string error;
    if (!readTextLines(paths[n], lines, error)) continue;  // the scan of the file reports it
    if (std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return mayDefineMacro(l); })) continue;
    collectMacros(lines, includes[n], macros);
  }
}

// Phase 1 over an include file that defines or uses macros or holds a
// REPT: its expansion is scanned, each line reported as the line it comes
// from. A REPT count sees the names defined so far.
bool scanExpandedInclude(TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger, const LogFn& log,
                         const AssembleOptions& options, const std::string& name, const std::string& path,
                         const std::vector<std::string>& lines, const MacroExpansion& x,
                         const std::set<std::string>& named, bool& nestedNoted) {
  bool ok = true;
  const std::string sourceFolder = assembler.SourceFolder();
  const std::vector<std::string> includeFolders = assembler.IncludeFolders();
  assembler.SetSearchFolders(std::filesystem::path(path).parent_path().string(), includeFolders);
  std::string text;
  for (size_t i = 0; i < x.lines.size(); ++i) {
    const size_t sizeBefore = assembler.Includes().size();
    assembler.ScanSymbols(x.lines[i], static_cast<int>(i), text, debugger);
    const MacroOrigin& o = x.origin[i];
    if (!nestedNoted && assembler.Includes().size() > sizeBefore && !named.count(assembler.IncludePaths().back())) {
      logLine(log, "Include file:'" + name + "', line " + std::to_string(o.source + 1) +
                       ": INCL inside an include file is not read: '" + assembler.Includes().back() + "'");
      nestedNoted = true;
    }
    if (!isError(text) && x.lines[i].find('\0') != std::string::npos) text = errorListing(kNulByteError);
    if (isError(text)) {
      reportLineError(options, log, assembler.LastErrorMessage(), assembler.LastErrorFile(), 1, name, o.source,
                      lines[o.source], text, path, &o);
      ok = false;
    }
    if (o.exitm) i = afterExit(assembler, o, apSymbols, i + 1) - 1;
  }
  for (const MacroError& e : x.errors) {
    reportLineError(options, log, {}, {}, 1, name, e.source, lines[e.source], "?" + e.word, path, &e.where);
    ok = false;
  }
  assembler.SetSearchFolders(sourceFolder, includeFolders);
  return ok;
}

bool scanIncludes(TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger, const LogFn& log,
                  const AssembleOptions& options, const MacroTable& macros, const std::vector<std::string> includes,
                  const std::vector<std::string> paths) {
  bool ok = true;
  std::set<std::string> read;
  std::vector<std::string> lines;
  const std::set<std::string> named(paths.begin(), paths.end());
  bool nestedNoted = false;
  for (size_t n = 0; n < includes.size(); ++n) {
    const std::string& name = includes[n];
    const std::string& path = paths[n];
    if (!read.insert(path).second) continue;
    std::string error;
    // A file that takes part in macros is scanned as its expansion.
    if (readTextLines(path, lines, error) &&
        (!macros.empty() || std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return mayExpand(l); }))) {
      MacroExpansion x;
      ExpansionContext context;
      context.known = &macros;
      context.file = name;
      context.count = [&assembler](std::string_view expression, std::string& failure) {
        const TAssemblyState& s = assembler.State();
        if (!s.Conditions.empty() && !s.Conditions.back().active) return int32_t{0};
        bool undefined = false;
        return countValue(assembler, expression, failure, undefined);
      };
      // The counts are read before the file's own lines: they may use the
      // names of the source and of the files read before.
      if (expandMacros(lines, x, context)) {
        if (!scanExpandedInclude(assembler, debugger, log, options, name, path, lines, x, named, nestedNoted)) ok = false;
        continue;
      }
    }
    const bool readable = scanIncludeFile(
        assembler, debugger, path, named, lines, error,
        [&](size_t j, const std::string& text) {
          if (isError(text)) {
            reportLineError(options, log, assembler.LastErrorMessage(), assembler.LastErrorFile(), 1, name, j, lines[j],
                            text, path);
            ok = false;
          }
        },
        // An INCL here is not followed; say so once, or the symbols it would
        // bring show up as "?Undefined" with no hint why.
        [&](size_t j, const std::string& nested) {
          if (nestedNoted) return;
          logLine(log, "Include file:'" + name + "', line " + std::to_string(j + 1) +
                           ": INCL inside an include file is not read: '" + nested + "'");
          nestedNoted = true;
        });
    if (!readable) {
      // The file existed when its INCL line was scanned; it has gone or cannot be read.
      logLine(log, "Failure: " + error);
      ok = false;
    }
  }
  return ok;
}

std::vector<uint32_t> readProgram(const TPicoBlazeDebugger& debugger) {
  std::vector<uint32_t> words(static_cast<size_t>(debugger.ROMSize()));
  TROMEntry entry;
  for (size_t a = 0; a < words.size(); ++a) {
    debugger.GetROM(static_cast<int>(a), entry);
    words[a] = static_cast<uint32_t>(entry.Opcode);
  }
  return words;
}

// The outputs, each when its directive asked for it, in their fixed order.
void writeOutputs(const TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger, const LogFn& log,
                  const SettingsStore& settings, const AssembleOptions& options) {
  if (!options.writeOutputs) {
    if (!assembler.ExecCommand().empty() && options.runExec) executeCommand(assembler.ExecCommand(), log, assembler.SourceFolder());
    return;
  }
  const std::vector<uint32_t> words = readProgram(debugger);
  const TPicoBlazeVariant variant = debugger.Variant();
  // An output that is one of the files the assembly read (the source, an
  // include file, a template) would replace it: it is refused.
  std::vector<std::string> inputs(assembler.IncludePaths());
  if (!options.sourceFile.empty()) inputs.push_back(options.sourceFile);
  for (const TVHDLFile* t : {&assembler.VHDL(), &assembler.Verilog(), &options.verilog})
    if (!t->Template.empty()) inputs.push_back(t->Template);
  auto allowed = [&](const std::string& path) {
    for (const std::string& input : inputs) {
      if (!sameFile(path, input)) continue;
      logLine(log, "Failure: Cannot create file \"" + path + "\". It is a file the assembly reads");
      return false;
    }
    return true;
  };
  if (!assembler.COE().FileName.empty() && allowed(assembler.COE().FileName))
    writeCoeFile(assembler.COE().FileName, assembler.COE().Width, words, log);
  if (!assembler.MemFile().empty() && allowed(assembler.MemFile())) writeMemFile(assembler.MemFile(), variant, words, log);
  const TVHDLFile& vhdl = assembler.VHDL();
  if (!vhdl.Template.empty() && allowed(vhdl.OutputFile))
    writeVhdlFile(vhdl.Template, vhdl.OutputFile, vhdl.Entity, variant, words, log);
  if (!assembler.HexFile().empty() && allowed(assembler.HexFile())) writeHexFile(assembler.HexFile(), words, log);
  if (!assembler.WordsFile().empty() && allowed(assembler.WordsFile()))
    writeWordsFile(assembler.WordsFile(), variant, words, log);
  if (!options.wordsFile.empty() && allowed(options.wordsFile)) writeWordsFile(options.wordsFile, variant, words, log);
  for (const TVerilogFile* verilog : {&assembler.Verilog(), &options.verilog})
    if (!verilog->Template.empty() && allowed(verilog->OutputFile))
      writeVerilogFile(verilog->Template, verilog->OutputFile, verilog->Entity, variant, words, log);
  if (!assembler.SvfFile().empty() && !allowed(assembler.SvfFile())) return;
  // An SVF run without chain settings is aborted, and so is the command
  // that would load its result.
  if (!assembler.SvfFile().empty() && !WriteSVF(assembler.SvfFile(), debugger, settings, log, options.svfHeader))
    return;
  if (!assembler.ExecCommand().empty() && options.runExec) executeCommand(assembler.ExecCommand(), log, assembler.SourceFolder());
}

// The next BeginAssembly frees the block RAMs that this map refers to; a map
// kept after a failed assembly must not point at freed objects.
void dropBlockRamReferences(TPicoBlazeDebugger& debugger) {
  TMemMapItem item;
  for (int port = 0; port < kPortCount; ++port) {
    debugger.GetMapItem(port, item);
    if (item.BRAM == nullptr) continue;
    item.BRAM = nullptr;
    debugger.SetMapItem(port, item);
  }
}

}  // namespace

bool Assemble(TSynPicoBlaze& assembler, const std::vector<std::string>& source, std::vector<std::string>& listing,
              TPicoBlazeDebugger& debugger, const LogFn& log, const SettingsStore& settings,
              const AssembleOptions& options) {
  LogScope logScope(assembler, log);
  bool result = true;
  assembler.SelectVariant(debugger.Variant());
  assembler.SetDefines(options.defines);
  if (options.expandedLines) options.expandedLines->clear();
  // A source with macros is assembled as its expansion; every line of it
  // knows the source line it stands for. Whether there may be a definition
  // is seen while pass 1 reads the source.
  MacroExpansion expansion;
  bool expanded = false;
  const std::vector<std::string>* assembled = &source;
  auto sourceIndex = [&](size_t i) { return expanded ? expansion.origin[i].source : i; };
  std::set<std::string> reported;
  auto lineError = [&](int pass, size_t i, const std::string& message, const std::string& file,
                       const std::string& text) {
    if (!expanded) {
      reportLineError(options, log, message, file, pass, {}, i, source[i], text);
      return;
    }
    // The rounds of a REPT fail alike: each line and error once.
    const MacroOrigin& o = expansion.origin[i];
    if (!reported.insert(std::to_string(pass) + ":" + std::to_string(o.source) + "\n" + text + inMacroSuffix(o)).second)
      return;
    reportLineError(options, log, message, file, pass, {}, o.source, source[o.source], text, {}, &o);
  };

  logLine(log, "Assembler Phase 1: building symbol table");
  dropBlockRamReferences(debugger);
  // An ORG may name a label defined further down: then pass 1 runs again
  // with the labels of the round before, until they no longer move.
  struct Failed {
    size_t line;
    std::string text, message, file;
  };
  std::vector<Failed> failed;
  std::string text;
  bool mayDefine = false;
  bool triedExpansion = false;
  // Macros of the include files, for the source and the include files alike.
  MacroTable includeMacros;
  // REPT counts that named a name not defined above them: "Later" when it is
  // defined below.
  struct LaterCheck {
    size_t error;
    std::string expression;
  };
  std::vector<LaterCheck> laterChecks;
  assembler.SetForwardLabels({});
  for (int round = 0;; ++round) {
    assembler.BeginAssembly(debugger);
    failed.clear();
    const std::vector<std::string>& lines = *assembled;
    for (size_t i = 0; i < lines.size(); ++i) {
      assembler.ScanSymbols(lines[i], static_cast<int>(i), text, debugger);
      if (round == 0 && !expanded && !mayDefine) mayDefine = mayExpand(lines[i]);
      if (isError(text)) failed.push_back({i, text, assembler.LastErrorMessage(), assembler.LastErrorFile()});
      if (expanded && expansion.origin[i].exitm) i = afterExit(assembler, expansion.origin[i], apSymbols, i + 1) - 1;
    }
    if (round == 0 && !expanded && !triedExpansion) {
      triedExpansion = true;
      collectIncludeMacros(assembler, includeMacros);
      if (mayDefine || !includeMacros.empty()) {
        // Pass 1 runs along with the expansion, for the counts of REPT, and
        // then again over the whole of it. The counts see the names of the
        // include files too: those are read first, quietly (the real scan
        // below reports their faults).
        const std::vector<std::string> includes(assembler.Includes());
        const std::vector<std::string> paths(assembler.IncludePaths());
        assembler.BeginAssembly(debugger);
        if (!includes.empty()) {
          AssembleOptions quiet;
          quiet.onLineError = [](const LineError&) {};
          scanIncludes(assembler, debugger, [](const std::string&) {}, quiet, includeMacros, includes, paths);
        }
        ScanAhead ahead(assembler, debugger, expansion);
        ExpansionContext context;
        context.known = &includeMacros;
        context.count = [&](std::string_view expression, std::string& error) {
          bool undefined = false;
          const int32_t value = ahead.count(expression, error, undefined);
          if (undefined) laterChecks.push_back({expansion.errors.size(), std::string(expression)});
          return value;
        };
        if (expandMacros(source, expansion, context)) {
          expanded = true;
          if (options.onExpansion) options.onExpansion(expansion);
          assembled = &expansion.lines;
        }
        round = -1;  // again, over the expansion (or the source as it is)
        continue;
      }
    }
    if (!assembler.State().UnresolvedOrigin && round == 0) break;
    SymbolTable labels;
    for (const SymbolTable::Entry& e : assembler.Symbols().entries())
      if (UnpackKind(e.Word) == skLabel) labels.tryAdd(e.Name, e.Word);
    std::vector<std::pair<std::string, uint32_t>> now, before;
    for (const SymbolTable::Entry& e : labels.entries()) now.emplace_back(e.Name, e.Word);
    for (const SymbolTable::Entry& e : assembler.ForwardLabels().entries()) before.emplace_back(e.Name, e.Word);
    if ((now == before && !assembler.State().UnresolvedOrigin) || round == 4) break;
    assembler.SetForwardLabels(std::move(labels));
  }
  for (const LaterCheck& c : laterChecks) {
    std::string error;
    bool undefined = false;
    countValue(assembler, c.expression, error, undefined);
    if (!undefined && c.error < expansion.errors.size()) expansion.errors[c.error].word = errorWord(ewLater);
  }
  for (const MacroError& e : expansion.errors) {
    reportLineError(options, log, {}, {}, 1, {}, e.source, source[e.source], "?" + e.word, {}, &e.where);
    result = false;
  }
  for (const Failed& f : failed) {
    lineError(1, f.line, f.message, f.file, f.text);
    result = false;
  }
  if (!scanIncludes(assembler, debugger, log, options, includeMacros, assembler.Includes(), assembler.IncludePaths()))
    result = false;

  logLine(log, "Assembler Phase 2: constructing opcodes");
  const TROMEntry empty{};
  for (int a = 0; a < debugger.ROMSize(); ++a) debugger.SetROM(a, empty);
  const std::vector<std::string>& lines = *assembled;
  const size_t listed = listing.size();
  listing.reserve(listing.size() + source.size());
  if (expanded) listing.resize(listed + source.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    bool error = false;
    assembler.AssembleLine(lines[i], static_cast<int>(i), text, error, debugger);
    if (!expanded) {
      listing.push_back(text);
    } else {
      // A use shows the first text of its expansion, or its first error.
      const MacroOrigin& o = expansion.origin[i];
      std::string& entry = listing[listed + o.source];
      if (entry.empty() || (error && !isError(entry))) entry = text;
      if (options.expandedLines && (o.repeat || !o.macro.empty()) && !lines[i].empty())
        options.expandedLines->push_back({o.source, o.last, text, lines[i]});
      if (o.exitm) i = afterExit(assembler, o, apAssemble, i + 1) - 1;
    }
    if (error) {
      lineError(2, i, assembler.LastErrorMessage(), assembler.LastErrorFile(), text);
      result = false;
    }
  }
  // A use that could not be expanded shows its error.
  for (const MacroError& e : expansion.errors) {
    std::string& entry = listing[listed + e.source];
    if (!isError(entry)) entry = errorListing(e.word);
  }
  auto sourceLines = [&] {
    // The program memory names the source lines, not those of the expansion.
    if (!expanded) return;
    TROMEntry entry;
    for (int a = 0; a < debugger.ROMSize(); ++a) {
      debugger.GetROM(a, entry);
      if (entry.Line < 1 || static_cast<size_t>(entry.Line) > lines.size()) continue;
      entry.Line = static_cast<int32_t>(sourceIndex(static_cast<size_t>(entry.Line) - 1) + 1);
      debugger.SetROM(a, entry);
    }
  };
  if (!result) {
    sourceLines();
    return false;
  }
  assembler.FillUnusedWords(debugger);
  sourceLines();
  if (options.onSymbols) options.onSymbols(assembler.Symbols());

  logLine(log, "Assembler Phase 3: building simulation objects");
  TMemMap map;
  assembler.EndAssembly(map);
  for (int index = 0; index < kMapSize; ++index) debugger.SetMapItem(index, map[static_cast<size_t>(index)]);

  if (options.beforeOutputs) {
    AssembleOptions decided = options;
    options.beforeOutputs(assembler, debugger, decided);
    writeOutputs(assembler, debugger, log, settings, decided);
    return true;
  }
  writeOutputs(assembler, debugger, log, settings, options);
  return true;
}

}  // namespace tarvik
