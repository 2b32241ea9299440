// tarvik-asm: the assembler driver on the command line. Assembles one source
// file for a processor variant, prints the log,
// writes the outputs the source requests and starts its EXEC command.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Assembly.h"
#include "assembler/Defines.h"
#include "assembler/Disassembler.h"
#include "assembler/SynPicoBlaze.h"
#include "base/TextFile.h"
#include "cli/common/CoreOptions.h"
#include "cli/common/Diagnostics.h"
#include "cli/tarvik-asm/SourceTools.h"
#include "settings/qt/QtSettingsStore.h"
#include "simulator/Debugger.h"

namespace tarvik {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitLineFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: tarvik-asm [options] FILE\n"
    "       tarvik-asm --format FILE\n"
    "       tarvik-asm --import-kcpsm IN -o OUT\n"
    "       tarvik-asm --disassemble IMAGE [-o OUT]\n"
    "\n"
    "Assembles FILE (\"-\": standard input), prints the assembler log, writes the\n"
    "output files that the source requests (COE, MEM, VHDL, HEX, WORDS, VERILOG,\n"
    "SVF) and starts its EXEC command, unless --no-exec is given. Relative file\n"
    "names in the source (INCL, MEM, HEX, COE, VHDL, WORDS, VERILOG, SVF, DSIN,\n"
    "DSOUT, BROM) are taken from the folder of FILE (the current folder for\n"
    "\"-\"), and EXEC starts there; those of --words and --verilog from the\n"
    "current folder.\n"
    "\n"
    "Options:\n"
    "  --variant V       processor: I, II, 3, CR or 6 (also 1 to 5); default: the\n"
    "                    source's \"; variant: V\" line at its top, else 3\n"
    "  --listing FILE    write the listing: per source line the listing text,\n"
    "                    a tab and the source line, under a use of a macro\n"
    "                    or a REPT its expanded lines marked \"+\" (\"-\": to\n"
    "                    stdout, the log then goes to stderr)\n"
    "  --no-exec         do not start the EXEC command\n"
    "  --quiet           print no log lines (phases, files written); errors,\n"
    "                    warnings and failures still go to stderr (also -q)\n"
    "  -I DIR            look for INCL files in DIR too, after the source's own\n"
    "                    folder (may be repeated; searched in the order given)\n"
    "  -D NAME[=VALUE]   define NAME as a constant before the first line, for\n"
    "                    IF and IFDEF (VALUE: 16, $10, 0x10, %10000, also with\n"
    "                    a leading -; default 1; may be repeated)\n"
    "  --words FILE      also write the program as a WORDS file: one word a\n"
    "                    line in hexadecimal, as $readmemh reads it\n"
    "  --verilog TEMPLATE FILE\n"
    "                    also write a Verilog ROM from TEMPLATE to FILE\n"
    "  --module NAME     the module name of --verilog (default: FILE's name\n"
    "                    without its extension)\n"
    "%CORE%"
    "  --format FILE     re-format a source file into columns\n"
    "  --import-kcpsm IN -o OUT\n"
    "                    convert a KCPSM source into this assembler's syntax\n"
    "                    (a KCPSM6 source with --variant 6, else KCPSM3)\n"
    "  --disassemble IMAGE [-o OUT]\n"
    "                    read a MEM, HEX, COE, WORDS, VHDL or Verilog ROM image of\n"
    "                    the variant and write a source that assembles to the\n"
    "                    same words (to stdout, or to OUT)\n"
    "  --columns A,B,C   column stops of mnemonics, operands and comments for\n"
    "                    --format and --import-kcpsm (default 20,30,50)\n"
    "  --help            show this text (also -h)\n"
    "  --version         show the version\n"
    "\n"
    "Line errors go to stderr as FILE:LINE: error: WHAT (the error word and what\n"
    "it means), followed by the line: each line once, in line order. Notices go\n"
    "there as FILE:LINE: warning: WHAT, files that cannot be read or written as\n"
    "FILE: failure: WHAT.\n"
    "\n"
    "Exit status: 0 assembled and every requested file written; 1 a line\n"
    "failed; 2 usage error, unreadable source, or a \"Failure:\" in the log\n"
    "(an include file that cannot be read, an output that cannot be written,\n"
    "SVF without the JTAG chain settings), an EXEC that could not be started,\n"
    "or a failed write to stdout.\n"
    "The JTAG chain for SVF comes from the settings store; the environment\n"
    "variable TARVIK_SETTINGS names an INI file to use instead.\n";

struct Options {
  TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3;
  bool variantGiven = false;
  TCoreOptions core;
  bool coreGiven = false;
  std::string file;
  std::string listing;
  bool exec = true;
  bool quiet = false;
  std::vector<std::string> includeFolders;
  std::string words;
  std::string verilogTemplate, verilogFile, verilogModule;
  std::vector<std::pair<std::string, int32_t>> defines;
  bool disassemble = false;
  std::string output;  // -o of --disassemble
};

TPicoBlazeVariant parseVariant(std::string_view text) {
  struct Name {
    const char* name;
    TPicoBlazeVariant variant;
  };
  static constexpr Name kNames[] = {
      {"I", TPicoBlazeVariant::pbtI},  {"1", TPicoBlazeVariant::pbtI},  {"II", TPicoBlazeVariant::pbtII},
      {"2", TPicoBlazeVariant::pbtII}, {"3", TPicoBlazeVariant::pbt3},  {"CR", TPicoBlazeVariant::pbtC},
      {"4", TPicoBlazeVariant::pbtC},  {"6", TPicoBlazeVariant::pbt6},  {"5", TPicoBlazeVariant::pbt6},
  };
  for (const Name& n : kNames) {
    if (text.size() == std::strlen(n.name) && ::strncasecmp(text.data(), n.name, text.size()) == 0) return n.variant;
  }
  return TPicoBlazeVariant::none;
}

int usageError(const std::string& message) {
  std::cerr << "tarvik-asm: " << message << "\nTry 'tarvik-asm --help'.\n";
  return kExitUsage;
}

// Returns -1 to go on, or the exit status.
int parseArguments(int argc, char** argv, Options& options) {
  bool haveFile = false;
  bool optionsEnded = false;  // after "--" every argument is a file name
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      if (haveFile) return usageError("only one source file can be assembled");
      options.file = arg;
      haveFile = true;
      continue;
    }
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::string usage = kUsage;
      usage.replace(usage.find("%CORE%"), 6, cli::kCoreOptionsUsage);
      std::cout << usage;
      return kExitOk;
    }
    std::string coreError;
    if (int taken = cli::parseCoreOption(i, argc, argv, options.core, options.coreGiven, coreError); taken != 0) {
      if (taken < 0) return usageError(coreError);
      continue;
    }
    if (arg == "--version") {
      std::cout << "tarvik-asm " << TARVIK_VERSION << "\n";
      return kExitOk;
    }
    if (int taken = cli::parseIncludeFolder(i, argc, argv, options.includeFolders); taken != 0) {
      if (taken < 0) return usageError("-I needs a folder");
      continue;
    }
    if (arg == "--quiet" || arg == "-q") {
      options.quiet = true;
    } else if (arg == "--no-exec") {
      options.exec = false;
    } else if (arg == "--variant" || arg.starts_with("--variant=")) {
      std::string text;
      if (arg == "--variant") {
        if (!value(text)) return usageError("--variant needs a value");
      } else {
        text = arg.substr(std::strlen("--variant="));
      }
      options.variant = parseVariant(text);
      if (options.variant == TPicoBlazeVariant::none) return usageError("unknown variant '" + text + "'");
      options.variantGiven = true;
    } else if (arg == "--listing" || arg.starts_with("--listing=")) {
      if (arg == "--listing") {
        if (!value(options.listing)) return usageError("--listing needs a file name");
      } else {
        options.listing = arg.substr(std::strlen("--listing="));
      }
      if (options.listing.empty()) return usageError("--listing needs a file name");
    } else if (arg == "--words") {
      if (!value(options.words) || options.words.empty()) return usageError("--words needs a file name");
    } else if (arg == "--verilog") {
      if (!value(options.verilogTemplate) || !value(options.verilogFile) || options.verilogTemplate.empty() ||
          options.verilogFile.empty())
        return usageError("--verilog needs a template and a file name");
    } else if (arg == "-D" || (arg.starts_with("-D") && arg.size() > 2)) {
      std::string text;
      if (arg == "-D") {
        if (!value(text)) return usageError("-D needs NAME or NAME=VALUE");
      } else {
        text = arg.substr(2);
      }
      std::pair<std::string, int32_t> define;
      if (!parseDefine(text, define)) return usageError("-D needs NAME or NAME=VALUE, not '" + text + "'");
      options.defines.push_back(std::move(define));
    } else if (arg == "--disassemble") {
      options.disassemble = true;
    } else if (arg == "-o") {
      if (!value(options.output) || options.output.empty()) return usageError("-o needs a file name");
    } else if (arg == "--module") {
      if (!value(options.verilogModule) || options.verilogModule.empty())
        return usageError("--module needs a name");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError("unknown option '" + std::string(arg) + "'");
    } else {
      if (haveFile) return usageError("only one source file can be assembled");
      options.file = arg;
      haveFile = true;
    }
  }
  if (!haveFile) return usageError(options.disassemble ? "no image file given" : "no source file given");
  if (!options.output.empty() && !options.disassemble) return usageError("-o goes with --disassemble");
  if (!options.verilogModule.empty() && options.verilogTemplate.empty())
    return usageError("--module goes with --verilog");
  if (options.coreGiven) {
    if (options.variantGiven && options.variant != TPicoBlazeVariant::pbt6)
      return usageError("the core options need --variant 6");
    if (std::string error; !cli::checkCoreOptions(options.core, error)) return usageError(error);
  }
  return -1;
}

// Per source line its listing text, a tab and the line; under a use of a
// macro (below the ENDR of a REPT) the lines of its expansion, each with "+" in front.
std::vector<std::string> listingLines(const std::vector<std::string>& listing, const std::vector<std::string>& source,
                                      const std::vector<ExpandedLine>& expanded) {
  std::vector<std::string> lines;
  lines.reserve(source.size() + expanded.size());
  size_t next = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    lines.push_back((i < listing.size() ? listing[i] : std::string()) + "\t" + source[i]);
    for (; next < expanded.size() && expanded[next].under <= i; ++next)
      lines.push_back(expanded[next].listing + "\t+" + expanded[next].text);
  }
  return lines;
}

// --disassemble: the image's words as a source, to stdout or to -o.
int runDisassembler(const Options& options) {
  if (!options.output.empty() && sameFile(options.output, options.file)) {
    std::cerr << "tarvik-asm: the output \"" << options.output << "\" is the image file; it is not replaced\n";
    return kExitUsage;
  }
  std::vector<std::string> lines;
  std::string error;
  if (!readTextLines(options.file, lines, error)) {
    std::cerr << "tarvik-asm: " << error << "\n";
    return kExitUsage;
  }
  std::vector<uint32_t> words;
  if (!readImage(lines, options.variant, words, error)) {
    std::cerr << options.file << ": failure: " << error << "\n";
    return kExitUsage;
  }
  const std::vector<std::string> source = disassemble(options.variant, words);
  if (options.output.empty() || options.output == "-") {
    for (const std::string& line : source) std::cout << line << '\n';
    std::cout << std::flush;
    cli::noteStdoutWrite();
    return kExitOk;
  }
  if (std::string reason = writeLinesAtomic(options.output, source); !reason.empty()) {
    std::cerr << "tarvik-asm: " << reason << "\n";
    return kExitUsage;
  }
  return kExitOk;
}

int run(int argc, char** argv) {
  Options options;
  if (int status = parseArguments(argc, argv, options); status >= 0) return status;
  if (options.disassemble) return runDisassembler(options);

  if (sameFile(options.listing, options.file)) {
    std::cerr << "tarvik-asm: the listing \"" << options.listing << "\" is the source file; it is not replaced\n";
    return kExitUsage;
  }
  std::vector<std::string> source;
  std::string error;
  if (!readTextLines(options.file, source, error)) {
    std::cerr << "tarvik-asm: " << error << "\n";
    return kExitUsage;
  }
  std::string warning;
  options.variant = cli::chooseVariant(options.variantGiven, options.variant, options.file, source, warning);
  std::cerr << warning << std::flush;
  if (options.coreGiven && options.variant != TPicoBlazeVariant::pbt6)
    return usageError("the core options need --variant 6");

  std::unique_ptr<TPicoBlazeDebugger> debugger = CreateDebugger(options.variant);
  if (auto* core = dynamic_cast<TPicoBlaze6Debugger*>(debugger.get())) core->DefaultOptions = options.core;
  std::unique_ptr<QtSettingsStore> settings = QtSettingsStore::openUserStore();
  TSynPicoBlaze assembler;
  assembler.SetSearchFolders(cli::sourceFolderOf(options.file), options.includeFolders);
  AssembleOptions assembleOptions;
  assembleOptions.runExec = options.exec;
  if (options.file != "-") assembleOptions.sourceFile = options.file;
  assembleOptions.defines = options.defines;
  assembleOptions.svfHeader.productVersion = TARVIK_VERSION;
  if (!options.words.empty()) assembleOptions.wordsFile = expandFileName(options.words);
  if (!options.verilogTemplate.empty()) {
    assembleOptions.verilog.Template = expandFileName(options.verilogTemplate);
    assembleOptions.verilog.OutputFile = expandFileName(options.verilogFile);
    assembleOptions.verilog.Entity = options.verilogModule.empty()
                                         ? std::filesystem::path(options.verilogFile).stem().string()
                                         : options.verilogModule;
  }

  std::vector<std::string> listing;
  std::vector<ExpandedLine> expanded;
  if (!options.listing.empty()) assembleOptions.expandedLines = &expanded;
  // A file that could not be read or written must not pass for success in a
  // build script, even where the assembly itself succeeded.
  bool outputFailed = false;
  // With the listing on stdout ("-"), the log goes to stderr.
  const bool listingToStdout = options.listing == "-";
  const LogFn log = [&outputFailed, listingToStdout, &options](const std::string& line) {
    if (line.starts_with("Failure:")) {
      outputFailed = true;
      std::cout << std::flush;
      std::cerr << cli::fileFailure(options.file, line) << std::flush;
      return;
    }
    // An EXEC that could not start fails the run as a file would.
    if (line.starts_with("Can not execute:")) outputFailed = true;
    if (options.quiet) return;
    if (listingToStdout) {
      std::cerr << line << '\n' << std::flush;
      return;
    }
    std::cout << line << '\n' << std::flush;
    cli::noteStdoutWrite();
  };
  // Line errors in the form that editors and build tools link to the file,
  // each line once and in line order once the passes are through.
  cli::LineErrors lineErrors(options.file);
  assembleOptions.onLineError = [&lineErrors](const LineError& error) { lineErrors.add(error); };
  const bool ok = Assemble(assembler, source, listing, *debugger, log, *settings, assembleOptions);
  std::cout << std::flush;
  std::cerr << lineErrors.text() << std::flush;

  if (!options.listing.empty()) {
    std::cout << std::flush;
    std::string reason = writeLinesAtomic(options.listing, listingLines(listing, source, expanded));
    if (!reason.empty()) {
      std::cerr << "tarvik-asm: " << reason << "\n";
      return kExitUsage;
    }
  }
  if (outputFailed) return kExitUsage;
  return ok ? kExitOk : kExitLineFailed;
}

// "--format FILE" and "--format=FILE" (likewise --import-kcpsm) go to the source tools.
bool wantsSourceTool(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    for (std::string_view option : {"--format", "--import-kcpsm"})
      if (arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '='))
        return true;
  }
  return false;
}

}  // namespace
}  // namespace tarvik

int main(int argc, char** argv) {
  int status = tarvik::kExitUsage;
  try {
    status = tarvik::wantsSourceTool(argc, argv) ? tarvik::runSourceTool(argc, argv) : tarvik::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tarvik-asm: " << e.what() << "\n";
  }
  // Lost log lines (a full disk behind a redirect) are no success. (std::cout
  // writes through stdout, which the check flushes.)
  if (!tarvik::cli::stdoutWasWritten("tarvik-asm") && status == tarvik::kExitOk) status = tarvik::kExitUsage;
  return status;
}
