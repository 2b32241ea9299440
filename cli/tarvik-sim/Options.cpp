// Parsing of the tarvik-sim command line.
#include "Options.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "cli/common/CoreOptions.h"
#include "cli/common/Diagnostics.h"
#include "devices/OutputFormat.h"

namespace tarvik::sim {
namespace {

using cli::Number;
using cli::parseNumber;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

TPicoBlazeVariant parseVariant(std::string_view text) {
  std::string t = upper(text);
  if (t == "I" || t == "1") return TPicoBlazeVariant::pbtI;
  if (t == "II" || t == "2") return TPicoBlazeVariant::pbtII;
  if (t == "3") return TPicoBlazeVariant::pbt3;
  if (t == "CR" || t == "4") return TPicoBlazeVariant::pbtC;
  if (t == "6" || t == "5") return TPicoBlazeVariant::pbt6;
  return TPicoBlazeVariant::none;
}

}  // namespace

bool resolveEscapes(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

std::string parsePortName(std::string_view option, std::string_view text, int& index) {
  const std::string name(option);
  const bool constant = !text.empty() && (text.front() == 'k' || text.front() == 'K');
  const Number n = parseNumber(constant ? text.substr(1) : text);
  if (constant) {
    if (n.state != Number::ok || n.value >= kConstantPortCount)
      return "option '" + name + "': port " + std::string(text) + " is not a constant port (k0-k15)";
    index = constantPortIndex(static_cast<int>(n.value));
    return {};
  }
  if (n.state == Number::tooLarge) return "option '" + name + "': '" + std::string(text) + "' is too large";
  if (n.state != Number::ok)
    return "option '" + name + "' needs a number (16, 0x10, '$10' or %10000), not '" + std::string(text) + "'";
  if (n.value > 0xFF) return "option '" + name + "': port " + std::string(text) + " is not 0-255 ($00-$FF)";
  index = static_cast<int>(n.value);
  return {};
}

std::string parseOptions(int argc, const char* const* argv, Options& options) {
  std::vector<uint64_t> breaks;
  bool endOfOptions = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (endOfOptions || arg.size() < 2 || arg.front() != '-') {
      if (!options.file.empty())
        return "only one source file can be run (got '" + options.file + "' and '" + std::string(arg) + "')";
      options.file = arg;
      continue;
    }
    if (arg == "--") {
      endOfOptions = true;
      continue;
    }
    if (arg == "-h") {
      options.help = true;
      continue;
    }
    if (int taken = cli::parseIncludeFolder(i, argc, argv, options.includeFolders); taken != 0) {
      if (taken < 0) return "option '-I' needs a folder";
      continue;
    }
    if (arg[1] != '-') return "unknown option '" + std::string(arg) + "'";
    if (std::string coreError; int taken = cli::parseCoreOption(i, argc, argv, options.core, options.coreGiven, coreError)) {
      if (taken < 0) return coreError;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto flag = [&](bool& target) -> std::string {
      if (inlineValue) return "option '" + std::string(name) + "' takes no value";
      target = true;
      return {};
    };
    auto value = [&](std::string_view& out) -> std::string {
      if (inlineValue) {
        out = *inlineValue;
      } else if (i + 1 < argc) {
        out = argv[++i];
      } else {
        return "option '" + std::string(name) + "' needs a value";
      }
      return {};
    };
    auto checkedNumber = [&](std::string_view text, uint64_t& out, bool positive) -> std::string {
      const Number n = parseNumber(text);
      if (n.state == Number::tooLarge)
        return "option '" + std::string(name) + "': '" + std::string(text) + "' is too large";
      if (n.state != Number::ok || (positive && n.value == 0))
        return "option '" + std::string(name) + "' needs a " + (positive ? "positive " : "") +
               "number (16, 0x10, '$10' or %10000), not '" + std::string(text) + "'";
      out = n.value;
      return {};
    };
    auto number = [&](uint64_t& out, bool positive) -> std::string {
      std::string_view text;
      if (std::string e = value(text); !e.empty()) return e;
      return checkedNumber(text, out, positive);
    };
    // PORT, PORT=FILE: `file` is nullopt when there is no "=".
    auto port = [&](PortOption::Kind kind, bool fileAllowed, bool fileNeeded) -> std::string {
      std::string_view text;
      if (std::string e = value(text); !e.empty()) return e;
      std::string_view address = text;
      std::optional<std::string_view> file;
      if (size_t eq = text.find('='); eq != std::string_view::npos) {
        address = text.substr(0, eq);
        file = text.substr(eq + 1);
      }
      if (fileNeeded && (!file || file->empty()))
        return "option '" + std::string(name) + "' needs PORT=FILE, not '" + std::string(text) + "'";
      if (!fileAllowed && file) return "option '" + std::string(name) + "' takes a port only, not '" + std::string(text) + "'";
      // --out PORT=LOG,FORMAT: a format after the last comma when it has a '%'.
      std::string format;
      if (kind == PortOption::output && file) {
        const size_t comma = file->rfind(',');
        if (comma != std::string_view::npos && file->substr(comma + 1).find('%') != std::string_view::npos) {
          format = std::string(file->substr(comma + 1));
          file = file->substr(0, comma);
          if (!isValidOutputFormat(format))
            return "option '" + std::string(name) + "': bad format '" + format + "' (use one of %d, %x, %c, as DSOUT)";
        }
      }
      if (file && file->empty()) return "option '" + std::string(name) + "' needs a file name after '='";
      int a = 0;
      if (std::string e = parsePortName(name, address, a); !e.empty()) return e;
      if (isConstantPort(a) && kind != PortOption::output)
        return "option '" + std::string(name) + "': " + std::string(address) +
               " is a constant port, written by OUTK only (use --out or --text)";
      for (const PortOption& other : options.ports) {
        if (other.port != a) continue;
        // An input and an output side may share a port; nothing else may.
        const bool sides = (other.kind == PortOption::input && kind == PortOption::output) ||
                           (other.kind == PortOption::output && kind == PortOption::input);
        if (!sides)
          return "port " + std::string(address) + " is given twice ('" + other.spelling + "' and '" +
                 std::string(name) + " " + std::string(text) + "')";
      }
      options.ports.push_back({kind, a, file ? std::string(*file) : std::string(), format,
                               std::string(name) + " " + std::string(text)});
      return {};
    };

    std::string error;
    if (name == "--help") error = flag(options.help);
    else if (name == "--version") error = flag(options.version);
    else if (name == "--trace") error = flag(options.trace);
    else if (name == "--quiet") error = flag(options.quiet);
    else if (name == "--json") error = flag(options.json);
    else if (name == "--output-counts") error = flag(options.outputCounts);
    else if (name == "--write-outputs") error = flag(options.writeOutputs);
    else if (name == "--irq-level") error = flag(options.irqLevel);
    else if (name == "--chip") error = flag(options.chip);
    else if (name == "--werror") error = flag(options.werror);
    else if (name == "--open-ports") error = flag(options.openPorts);
    else if (name == "--in") error = port(PortOption::input, true, true);
    else if (name == "--out") error = port(PortOption::output, true, false);
    else if (name == "--io") error = port(PortOption::inOut, false, false);
    else if (name == "--text") {
      std::string_view text;
      error = value(text);
      int a = 0;
      if (error.empty()) error = parsePortName(name, text, a);
      if (error.empty()) options.textPorts.push_back(a);
    }
    else if (name == "--terminal") {
      std::string_view text;
      error = value(text);
      std::vector<std::string_view> parts;
      if (error.empty()) {
        for (size_t start = 0;;) {
          const size_t comma = text.find(',', start);
          parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        if (parts.size() != 3 && parts.size() != 5)
          error = "option '--terminal' needs RX,TX,STATUS or RX,TX,STATUS,RXBIT,TXBIT, not '" + std::string(text) + "'";
      }
      for (size_t k = 0; error.empty() && k < parts.size(); ++k) {
        uint64_t n = 0;
        error = checkedNumber(parts[k], n, false);
        if (error.empty() && k < 3 && n > 0xFF)
          error = "option '--terminal': port " + std::string(parts[k]) + " is not 0-255 ($00-$FF)";
        if (error.empty() && k >= 3 && n > 7)
          error = "option '--terminal': bit " + std::string(parts[k]) + " is not 0-7";
        if (error.empty()) options.terminal[k] = static_cast<int>(n);
      }
      if (error.empty() && options.terminal[0] == options.terminal[2])
        error = "option '--terminal': the receive and status ports must differ";
      if (error.empty() && options.terminal[3] == options.terminal[4])
        error = "option '--terminal': the two status bits must differ";
      options.terminalGiven = error.empty();
      options.terminalSpelling = "--terminal " + std::string(text);
    }
    else if (name == "--terminal-pace") error = number(options.terminalPace, false);
    else if (name == "--expect") {
      std::string_view text;
      error = value(text);
      std::string resolved;
      if (error.empty() && (!resolveEscapes(text, resolved) || resolved.empty()))
        error = "option '--expect' needs a text (escapes \\n \\r \\t \\\\), not '" + std::string(text) + "'";
      if (error.empty()) options.expects.push_back(resolved);
    }
    else if (name == "--max-steps") error = number(options.maxSteps, false);
    else if (name == "--irq-every") error = number(options.irqEvery, true);
    else if (name == "--profile") error = flag(options.profile);
    else if (name == "--coverage" || name == "--vcd") {
      std::string_view text;
      error = value(text);
      if (error.empty() && text.empty()) error = "option '" + std::string(name) + "' needs a file name";
      if (error.empty()) (name == "--vcd" ? options.vcdFile : options.coverageFile) = std::string(text);
    } else if (name == "--time-between") {
      std::string_view text;
      error = value(text);
      const size_t comma = text.find(',');
      if (error.empty() && (comma == std::string_view::npos || comma == 0 || comma + 1 == text.size()))
        error = "option '--time-between' needs LABEL1,LABEL2, not '" + std::string(text) + "'";
      if (error.empty()) {
        options.timeFrom = std::string(text.substr(0, comma));
        options.timeTo = std::string(text.substr(comma + 1));
      }
    } else if (name == "--frequency") error = number(options.frequencyMHz, true);
    else if (name == "--break") {
      uint64_t address = 0;
      error = number(address, false);
      if (error.empty()) breaks.push_back(address);
    } else if (name == "--variant") {
      std::string_view text;
      error = value(text);
      if (error.empty()) {
        options.variant = parseVariant(text);
        if (options.variant == TPicoBlazeVariant::none)
          error = "unknown variant '" + std::string(text) + "' (use I, II, 3, CR, 6 or 1-5)";
        options.variantGiven = true;
      }
    } else {
      error = "unknown option '" + std::string(name) + "'";
    }
    if (!error.empty()) return error;
  }
  if (options.help || options.version) return {};
  if (options.file.empty()) return "no source file given";
  if (options.coreGiven) {
    if (options.variantGiven && options.variant != TPicoBlazeVariant::pbt6) return "the core options need --variant 6";
    if (std::string error; !cli::checkCoreOptions(options.core, error)) return error;
  }
  // Without --variant the source may name a smaller core: checked again
  // once it is assembled.
  const int romSize = !options.variantGiven || options.variant == TPicoBlazeVariant::pbt6
                          ? options.core.RomSize
                          : variantInfo(options.variant).romSize;
  for (uint64_t a : breaks) {
    if (a >= static_cast<uint64_t>(romSize)) {
      char range[16];
      std::snprintf(range, sizeof range, "$%X", romSize - 1);
      return "breakpoint address " + std::to_string(a) + " lies outside the program memory (0-" +
             range + ")";
    }
    options.breakpoints.push_back(static_cast<int>(a));
  }
  return {};
}

std::string usageText() {
  return "Usage: tarvik-sim [options] FILE\n"
         "Assembles a PicoBlaze source and runs it without a window, with the ports,\n"
         "memory and block RAMs that the source declares. Relative file names in the\n"
         "source are taken from the folder of FILE.\n"
         "\n"
         "Options:\n"
         "  --variant V       processor: I, II, 3, CR or 6 (or 1-5); default: the\n"
         "                    source's \"; variant: V\" line at its top, else 3\n"
         "  --max-steps N     stop after N steps (interrupt steps count); default 1000000\n"
         "  --break ADDR      stop when the program counter reaches ADDR after a step\n"
         "                    (may be repeated)\n"
         "  --irq-every N     raise the single-event interrupt request every N steps\n"
         "  --irq-level       hold the level interrupt request for the whole run\n"
         "  --chip            run as the chip does where a program misuses the processor\n"
         "                    (stack, addresses past the end, words outside the set;\n"
         "                    Picoblaze I, II and 3)\n"
         "  --werror          a run warning (FILE:LINE: warning: on stderr) stops the\n"
         "                    run as a failed step\n"
         "  --trace           print one line per step: address, word, what changed\n"
         "  --quiet           print no OUT lines and no assembler progress lines\n"
         "  --json            print the final state as one JSON object; OUT and\n"
         "                    trace lines then go to stderr\n"
         "  --output-counts   report the number of writes per port: \"outputs $PP: N\"\n"
         "                    lines, or \"output_counts\" in place of \"outputs\" in the\n"
         "                    JSON\n"
         + std::string(cli::kCoreOptionsUsage) +
         "  -I DIR            look for INCL files in DIR too, after the source's own\n"
         "                    folder (may be repeated; searched in the order given)\n"
         "  --write-outputs   write the files the source's directives request\n"
         "                    (COE, MEM, VHDL, HEX, WORDS, VERILOG, SVF); EXEC is\n"
         "                    never started\n"
         "  --coverage FILE   write an lcov tracefile of the run: how often each line\n"
         "                    ran, and each conditional JUMP, CALL and RETURN taken\n"
         "                    and not taken\n"
         "  --profile         print the routines (label to label) by the instructions\n"
         "                    they ran, with their share\n"
         "  --vcd FILE        write a Value Change Dump: ports, interrupt request and\n"
         "                    acknowledge, and the program counter over time\n"
         "  --time-between LABEL1,LABEL2\n"
         "                    print min, max and mean clocks of the passages from\n"
         "                    LABEL1 to LABEL2 (two clocks a step)\n"
         "  --frequency MHZ   the clock of --vcd in MHz; default 80\n"
         "  --help            show this text (also -h)\n"
         "  --version         show the version\n"
         "\n"
         "Ports for sources that declare none (imported KCPSM programs), as the\n"
         "DSIN, DSOUT and DSIO directives would; the source's own declarations win:\n"
         "  --in PORT=FILE    input port reading the values of FILE, one a line\n"
         "  --out PORT[=LOG[,FORMAT]]\n"
         "                    output port, its values also logged to LOG, each with\n"
         "                    FORMAT as DSOUT takes it (%d decimal, %x hex, %c the\n"
         "                    character; default $%.2x)\n"
         "  --text PORT       print the values written to output PORT as text (the\n"
         "                    characters themselves) instead of OUT lines; declares\n"
         "                    the port as --out PORT would where nothing did\n"
         "  --io PORT         combined port: reads what was written last\n"
         "  --open-ports      every port still undeclared reads 0 and shows its\n"
         "                    writes as OUT lines; on Picoblaze 6 the constant ports\n"
         "                    k0-k15 too (\"OUT k3 $A5\")\n"
         "\n"
         "A terminal (DSTERM in the source, or this option) reads standard input as\n"
         "the bytes it receives and prints the bytes the program sends:\n"
         "  --terminal RX,TX,STATUS[,RXBIT,TXBIT]\n"
         "                    receive data, transmit data and status ports; status\n"
         "                    bit RXBIT (default 3) is \"receive data present\",\n"
         "                    TXBIT (default 2) \"transmit full\"\n"
         "  --terminal-pace N the transmitter is full for N instructions after each\n"
         "                    byte; bytes sent meanwhile are lost\n"
         "  --expect TEXT     stop with status 0 once the terminal has printed every\n"
         "                    TEXT (may be repeated; in the order given; \\n \\r \\t \\\\);\n"
         "                    status 4 when the run ends before\n"
         "  Numbers (N, ADDR, PORT) are decimal (16), hex (0x10, or '$10' quoted\n"
         "  against the shell) or binary (%10000); PORT is 0-255, or k0-k15 for the constant\n"
         "  ports of OUTK (Picoblaze 6; --out and --text only). FILE (the source too)\n"
         "  and LOG may be '-':\n"
         "  standard input or output.\n"
         "\n"
         "A log is replaced when the run has logged to it; a log that cannot be\n"
         "written stops the run (\"stop: stopped\"). SIGINT, SIGTERM and SIGHUP end\n"
         "the run with each log holding what was logged so far.\n"
         "\n"
         "Exit status: 0 at the step limit or a breakpoint, 1 when the source does not\n"
         "assemble, 2 on a usage or file error, 3 when a step fails, 4 when a text of\n"
         "--expect did not appear, 128 plus the signal's number (130, 143, 129) after\n"
         "a signal.\n";
}

}  // namespace tarvik::sim
