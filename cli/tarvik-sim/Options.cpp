// Parsing of the tarvik-sim command line.
#include "Options.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace tarvik::sim {
namespace {

// "$" hexadecimal or decimal, no sign, no blanks; nothing on overflow.
std::optional<uint64_t> parseNumber(std::string_view text) {
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return std::nullopt;
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return std::nullopt;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  return v;
}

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
  return TPicoBlazeVariant::none;
}

}  // namespace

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
    if (arg[1] != '-') return "unknown option '" + std::string(arg) + "'";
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
    auto number = [&](uint64_t& out, bool positive) -> std::string {
      std::string_view text;
      if (std::string e = value(text); !e.empty()) return e;
      std::optional<uint64_t> n = parseNumber(text);
      if (!n || (positive && *n == 0))
        return "option '" + std::string(name) + "' needs a " + (positive ? "positive " : "") +
               "number ($hex or decimal), not '" + std::string(text) + "'";
      out = *n;
      return {};
    };

    std::string error;
    if (name == "--help") error = flag(options.help);
    else if (name == "--version") error = flag(options.version);
    else if (name == "--trace") error = flag(options.trace);
    else if (name == "--quiet") error = flag(options.quiet);
    else if (name == "--json") error = flag(options.json);
    else if (name == "--write-outputs") error = flag(options.writeOutputs);
    else if (name == "--irq-level") error = flag(options.irqLevel);
    else if (name == "--max-steps") error = number(options.maxSteps, false);
    else if (name == "--irq-every") error = number(options.irqEvery, true);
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
          error = "unknown variant '" + std::string(text) + "' (use I, II, 3, CR or 1-4)";
      }
    } else {
      error = "unknown option '" + std::string(name) + "'";
    }
    if (!error.empty()) return error;
  }
  if (options.help || options.version) return {};
  if (options.file.empty()) return "no source file given";
  const int romSize = variantInfo(options.variant).romSize;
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
         "memory and block RAMs that the source declares.\n"
         "\n"
         "Options:\n"
         "  --variant V        processor: I, II, 3 or CR (or 1-4); default 3\n"
         "  --max-steps N      stop after N steps (interrupt steps count); default 1000000\n"
         "  --break ADDR       stop when the program counter reaches ADDR after a step\n"
         "                     ($hex or decimal; may be repeated)\n"
         "  --irq-every N      raise the single-event interrupt request every N steps\n"
         "  --irq-level        hold the level interrupt request for the whole run\n"
         "  --trace            print one line per step: address, word, what changed\n"
         "  --quiet            print no OUT lines and no assembler progress lines\n"
         "  --json             print the final state as one JSON object; OUT and\n"
         "                     trace lines then go to stderr\n"
         "  --write-outputs    write the files the source's directives request\n"
         "                     (COE, MEM, VHDL, HEX, SVF); EXEC is never started\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "Exit status: 0 at the step limit or a breakpoint, 1 when the source does not\n"
         "assemble, 2 on a usage or file error, 3 when a step fails.\n";
}

}  // namespace tarvik::sim
