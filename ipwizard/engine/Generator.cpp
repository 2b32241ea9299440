// The generation as data: per peripheral, the templates it fills in and the
// names its markers use; a template says itself where each value goes and
// what becomes a comment (see fillTemplate below).
#include "ipwizard/engine/Generator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace ipwizard {
namespace {

struct NamedField {
  std::string Request::*value;
  const char* name;  // as the window labels it
};

struct Section {
  bool Request::*ticked;
  std::vector<NamedField> ports;
  std::vector<const char*> templates;  // filled in when ticked, removed when not
  std::vector<const char*> copies;     // copied unchanged when ticked, removed when not
};

constexpr const char* kSpartan = "Spartan.txt";
constexpr const char* kUcf = "Spartan.ucf.txt";
constexpr const char* kPico = "Pico.txt";
// The summary keeps its name in the project.
constexpr const char* kSummary = "Spartan.ipf";
// The JTAG loader ROM.
constexpr const char* kJtagRom = "ROM_jtag.vhd";

const std::vector<Section>& sections() {
  static const std::vector<Section> table = {
      {&Request::uart,
       {{&Request::uartData, "UART \"Data port ID\""}, {&Request::uartStatus, "UART \"Status port ID\""}},
       {"UART_block.txt", "UART_Basic_Rx.txt", "UART_Basic_Tx.txt"},
       {}},
      {&Request::lcd, {{&Request::lcdData, "LCD \"Data port ID\""}, {&Request::lcdControl, "LCD \"Control port ID\""}}, {"LCD.txt"}, {}},
      {&Request::interrupt, {{&Request::interruptPort, "Interrupt \"Port ID\""}}, {"Int_cont.txt"}, {}},
      {&Request::rom, {{&Request::romPort, "ROM \"Port ID\""}}, {"rom_top.txt"}, {"MEM.COE"}},
  };
  return table;
}

// The names a template's markers may use: the conditions of its parts, and
// its fields with the condition that gives them their value.
struct Condition {
  const char* name;
  bool Request::*ticked;
};
const Condition kConditions[] = {{"uart", &Request::uart},
                                 {"lcd", &Request::lcd},
                                 {"interrupt", &Request::interrupt},
                                 {"rom", &Request::rom},
                                 {"jtag", &Request::jtagLoader}};

// Each template's fields and how often each stands there: a field missing,
// repeated or standing in another template is refused, since the design
// would quietly get a wrong address or constant.
struct TemplateFields {
  const char* file;
  std::vector<std::pair<const char*, int>> fields;
};
const std::vector<TemplateFields>& templateFields() {
  static const std::vector<TemplateFields> table = {
      {kSpartan,
       {{"clock_mhz", 1}, {"uart_data", 2}, {"uart_status", 2}, {"uart_bit_clks", 2}, {"uart_tick_clks", 2},
        {"lcd_data", 2}, {"lcd_control", 2}, {"interrupt_port", 2}, {"rom_port", 2}}},
      {kUcf, {{"clock_ns", 1}}},
      {kSummary, {{"clock_mhz", 1}}},
      {kPico,
       {{"program_rom", 1}, {"uart_data", 1}, {"uart_status", 1}, {"lcd_data", 1}, {"lcd_control", 1},
        {"interrupt_port", 1}, {"rom_port", 1}, {"lcd_short", 1}, {"lcd_long_low", 1}, {"lcd_long_high", 1},
        {"lcd_ms", 1}}},
      {"UART_block.txt",
       {{"uart_data", 1}, {"uart_status", 1}, {"uart_bit_clks", 2}, {"uart_tick_clks", 2}, {"uart_idle_clks", 2}}},
      {"UART_Basic_Rx.txt", {{"uart_bit_clks", 1}, {"uart_tick_clks", 1}}},
      {"UART_Basic_Tx.txt", {{"uart_bit_clks", 1}}},
      {"LCD.txt", {{"lcd_data", 1}, {"lcd_control", 1}}},
      {"Int_cont.txt", {{"interrupt_port", 1}}},
      {"rom_top.txt", {{"rom_port", 1}, {"rom_byte", 32}}},
  };
  return table;
}

// "UART_block.txt" -> "UART_block.vhd"; the three always-edited files have
// their own final names.
std::string finalName(const std::string& working) {
  if (working == kSpartan) return "Spartan.vhd";
  if (working == kUcf) return "Spartan.ucf";
  if (working == kPico) return "Pico.psm";
  if (working == kSummary) return kSummary;
  return working.substr(0, working.size() - 4) + ".vhd";
}

bool isPortText(const std::string& text) {
  return text.size() == 2 && std::isxdigit(static_cast<unsigned char>(text[0])) &&
         std::isxdigit(static_cast<unsigned char>(text[1]));
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Fields whose text is as long as its value, written {{name:default}} in
// the shipped templates (and so shown in messages).
bool isTextField(const std::string& name) { return name == "clock_mhz" || name == "clock_ns"; }

// `value` divided by ten to the `places`, without trailing zeros:
// (12500000, 6) -> "12.5", (40000, 3) -> "40".
std::string decimal(long long value, int places) {
  long long unit = 1;
  for (int i = 0; i < places; ++i) unit *= 10;
  std::string text = std::to_string(value / unit);
  std::string fraction = std::to_string(unit + value % unit).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

const std::vector<std::string> kAlwaysCopied = {"embedded_kcpsm3.vhd", "kcpsm3.vhd", "ROM_blank.vhd"};

}  // namespace

const std::vector<std::string>& baudRates() {
  static const std::vector<std::string> rates = {"1200", "2400", "4800", "9600", "19200", "38400", "57600"};
  return rates;
}

long clockOf(const Request& request) { return request.clock.empty() ? kSystemClock : std::stol(request.clock); }

LcdDelays lcdDelays(long clockHz) {
  LcdDelays d;
  d.shortCount = (clockHz + 2'499'999) / 2'500'000;  // 4 clocks a round
  d.longCount = (clockHz + 149'999) / 150'000;       // 6 clocks a round
  d.msCount = (clockHz + 6'000 * d.longCount - 1) / (6'000 * d.longCount);  // rounds of lcd_long
  return d;
}

UartConstants uartConstants(long baud, long clockHz) {
  UartConstants k;
  k.a = clockHz / baud;
  k.b = k.a / 16;
  k.c = 2 * k.a;
  return k;
}

std::optional<std::string> checkRequest(const Request& request) {
  std::map<std::string, std::string> used;  // address (upper case) -> field name
  for (const Section& section : sections()) {
    if (!(request.*section.ticked)) continue;
    for (const NamedField& field : section.ports) {
      const std::string& text = request.*field.value;
      if (text.empty()) return std::string(field.name) + ": enter the address as two hexadecimal digits (00 to ff).";
      if (!isPortText(text))
        return std::string(field.name) + ": \"" + text +
               "\" is not an address of two hexadecimal digits (00 to ff).";
      auto [at, fresh] = used.emplace(upper(text), field.name);
      if (!fresh) return std::string(field.name) + ": address " + text + " is already used by " + at->second + ".";
    }
  }
  if (request.uart) {
    if (request.baud.empty()) return std::string("UART \"Baud rate [Bd]\": choose one of the offered baud rates.");
    bool offered = false;
    for (const std::string& rate : baudRates()) offered = offered || rate == request.baud;
    if (!offered)
      return "UART \"Baud rate [Bd]\": " + request.baud + " is not one of the offered baud rates.";
  }
  if (!request.clock.empty()) {
    const bool digits = request.clock.size() <= 9 &&
                        request.clock.find_first_not_of("0123456789") == std::string::npos;
    const long hz = digits ? std::stol(request.clock) : 0;
    if (hz < 1'000'000 || hz > 200'000'000)
      return "\"Clock [Hz]\": \"" + request.clock + "\" is not a clock rate from 1000000 to 200000000 Hz.";
  }
  const long clock = clockOf(request);
  if (request.uart) {
    const long baud = std::stol(request.baud);
    const UartConstants k = uartConstants(baud, clock);
    // The design counts up to twice the clocks of a bit in five digits.
    if (k.c > 99'999)
      return "UART \"Baud rate [Bd]\": " + request.baud + " Bd needs " + std::to_string(k.a) + " clocks a bit at " +
             std::to_string(clock) + " Hz, more than the design counts (49999).";
    const double reached = static_cast<double>(clock) / static_cast<double>(k.a);
    if (k.b < 1 || std::abs(reached - static_cast<double>(baud)) > 0.02 * static_cast<double>(baud))
      return "UART \"Baud rate [Bd]\": " + request.baud + " Bd cannot be reached within 2 % at " +
             std::to_string(clock) + " Hz (" + std::to_string(k.a) + " clocks a bit give " +
             std::to_string(static_cast<long>(reached + 0.5)) + " Bd).";
  }
  return std::nullopt;
}

std::string ideProgramName() {
#ifdef _WIN32
  return "TarvikIDE.exe";
#else
  return "TarvikIDE";
#endif
}

namespace {

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

std::string shownField(const std::string& name) { return "{{" + name + (isTextField(name) ? ":...}}" : "=...}}"); }

// What a generation fills in: the values of the fields of the ticked
// peripherals (a field without a value keeps its default), each used for
// every place of its field or, with more than one, one a place in order;
// and whether each condition holds.
struct Filling {
  std::map<std::string, std::vector<std::string>> values;
  std::map<std::string, bool> holds;
};

// The project file `text`, the template `path`, becomes. Its markers:
//   {{name=default}}     a field: the value of `name`, padded with blanks to
//                        the width of `default`, or `default` as it stands
//   {{name:default}}     a text: the same, but as long as the value is
//   {{with c fill 'x'}}  from here to the next {{end}}, every byte (line
//                        ends too) becomes x when c holds;
//   {{without c d fill 'x'}}  ... when none of c, d holds.
// The markers themselves are not written. Parts may hold fields and parts.
std::optional<std::string> fillTemplate(const std::string& text, const fs::path& path, const Filling& filling,
                                        const std::vector<std::pair<const char*, int>>& expected, std::string& error) {
  const std::string where = " in " + path.string() + ": ";
  struct Open {
    size_t from;
    std::string marker;
    bool active;
    char ch;
    std::string line;
  };
  struct Span {
    size_t from, to;
    char ch;
  };
  std::vector<Open> open;
  std::vector<Span> spans;
  std::map<std::string, int> seen;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", pos)) {
    out.append(text, pos, at - pos);
    const size_t close = text.find("}}", at + 2);
    const size_t lineEnd = text.find('\n', at);
    if (close == std::string::npos || (lineEnd != std::string::npos && close > lineEnd)) {
      error = "Template marker unfinished" + where + inQuotes(text.substr(at, std::min<size_t>(lineEnd, text.size()) - at));
      return std::nullopt;
    }
    const std::string marker = text.substr(at, close + 2 - at), body = text.substr(at + 2, close - at - 2);
    pos = close + 2;
    auto lineOf = [&](size_t offset) { return " at line " + std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n')); };
    if (body == "end") {
      if (open.empty()) {
        error = "Template marker without a start" + where + "\"{{end}}\"" + lineOf(at);
        return std::nullopt;
      }
      const Open part = open.back();
      open.pop_back();
      if (part.active) spans.push_back({part.from, out.size(), part.ch});
      continue;
    }
    const bool with = body.rfind("with ", 0) == 0, without = body.rfind("without ", 0) == 0;
    if (with || without) {
      // {{with c fill 'x'}} / {{without c d ... fill 'x'}}
      const size_t fill = body.rfind(" fill '");
      const bool shaped = fill != std::string::npos && body.size() == fill + 9 && body.back() == '\'';
      std::vector<std::string> names;
      bool known = shaped;
      if (shaped) {
        std::string words = body.substr(with ? 5 : 8, fill - (with ? 5 : 8)) + " ";
        for (size_t w = 0, next = 0; (next = words.find(' ', w)) != std::string::npos; w = next + 1)
          if (next > w) names.push_back(words.substr(w, next - w));
        for (const std::string& name : names) known = known && filling.holds.count(name) > 0;
        known = known && !names.empty() && (without || names.size() == 1);
      }
      if (!known) {
        error = "Template marker unknown" + where + inQuotes(marker);
        return std::nullopt;
      }
      bool any = false;
      for (const std::string& name : names) any = any || filling.holds.at(name);
      open.push_back({out.size(), marker, with ? any : !any, body[fill + 7], lineOf(at)});
      continue;
    }
    const size_t equals = body.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_");
    const bool sized = equals != std::string::npos && body[equals] == '=',
               loose = equals != std::string::npos && body[equals] == ':';
    const std::string name = body.substr(0, equals), deflt = sized || loose ? body.substr(equals + 1) : "";
    bool known = false;
    for (const TemplateFields& t : templateFields())
      for (const auto& [field, count] : t.fields) known = known || name == field;
    if (!(sized || loose) || !known) {
      error = "Template marker unknown" + where + inQuotes(marker);
      return std::nullopt;
    }
    const int index = seen[name]++;
    auto value = filling.values.find(name);
    if (value == filling.values.end()) {
      out += deflt;
      continue;
    }
    const std::vector<std::string>& list = value->second;
    std::string v = list.size() == 1 ? list[0] : static_cast<size_t>(index) < list.size() ? list[index] : deflt;
    if (loose) {
      out += v;
      continue;
    }
    if (v.size() > deflt.size()) {
      error = "Template field too narrow" + where + inQuotes(marker) + " holds " + std::to_string(deflt.size()) +
              " characters, " + v + " needs " + std::to_string(v.size());
      return std::nullopt;
    }
    v.resize(deflt.size(), ' ');
    out += v;
  }
  out.append(text, pos, std::string::npos);
  if (!open.empty()) {
    error = "Template marker without its {{end}}" + where + inQuotes(open.back().marker) + open.back().line;
    return std::nullopt;
  }
  for (const auto& [field, count] : expected) {
    const int n = seen.count(field) ? seen.at(field) : 0;
    const std::string shown = shownField(field);
    if (n == 0) error = "Template marker not found" + where + inQuotes(shown);
    else if (n < count) error = "Template marker not found" + where + inQuotes(shown) + " stands there " + std::to_string(n) + " of " + std::to_string(count) + " times";
    else if (n > count) error = "Template marker repeated" + where + inQuotes(shown) + " stands there " + std::to_string(n) + " times";
    if (!error.empty()) return std::nullopt;
  }
  for (const auto& [field, n] : seen) {
    bool wanted = false;
    for (const auto& [name, count] : expected) wanted = wanted || field == name;
    if (!wanted) {
      error = "Template marker not expected" + where + inQuotes(shownField(field));
      return std::nullopt;
    }
  }
  for (const Span& s : spans) std::fill(out.begin() + static_cast<long>(s.from), out.begin() + static_cast<long>(s.to), s.ch);
  return out;
}

}  // namespace

Plan planSteps(const Request& request, const fs::path& systemDir, const std::vector<int>& romBytes) {
  Plan plan;
  std::vector<Step>& steps = plan.steps;
  Filling filling;
  for (const Condition& c : kConditions) filling.holds[c.name] = request.*c.ticked;
  const long clock = clockOf(request);
  auto set = [&](const char* name, std::string value) { filling.values[name] = {std::move(value)}; };
  // The clock as the texts name it, and its period for the constraints
  // (in whole picoseconds, rounded down: never looser than the clock).
  set("clock_mhz", decimal(clock, 6));
  set("clock_ns", decimal(1'000'000'000'000LL / clock, 3));
  if (request.uart) {
    const UartConstants k = uartConstants(std::stol(request.baud), clock);
    set("uart_data", request.uartData);
    set("uart_status", request.uartStatus);
    set("uart_bit_clks", std::to_string(k.a));
    set("uart_tick_clks", std::to_string(k.b));
    set("uart_idle_clks", std::to_string(k.c));
  }
  if (request.lcd) {
    const LcdDelays d = lcdDelays(clock);
    set("lcd_data", request.lcdData);
    set("lcd_control", request.lcdControl);
    set("lcd_short", std::to_string(d.shortCount));
    set("lcd_long_low", std::to_string((d.longCount - 1) % 256));
    set("lcd_long_high", std::to_string((d.longCount - 1) / 256));
    set("lcd_ms", std::to_string(d.msCount));
  }
  if (request.interrupt) set("interrupt_port", request.interruptPort);
  if (request.rom) {
    set("rom_port", request.romPort);
    std::vector<std::string>& bytes = filling.values["rom_byte"];
    for (int value : romBytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", value);
      bytes.push_back(hex);
    }
  }
  if (request.jtagLoader) set("program_rom", " \"ROM_jtag.vhd\"");

  auto copy = [&](const std::string& name) { steps.push_back({Step::Copy, name, name, {}}); };
  auto remove = [&](const std::string& name) { steps.push_back({Step::Remove, name, {}, {}}); };
  auto fill = [&](const char* name) {
    if (!plan.error.empty()) return;
    const fs::path path = systemDir / name;
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    if (!in || !fs::is_regular_file(path, ec)) {
      plan.error = "Template not found: " + path.string();
      return;
    }
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const auto fields = std::find_if(templateFields().begin(), templateFields().end(),
                                     [&](const TemplateFields& t) { return std::strcmp(t.file, name) == 0; });
    if (auto filled = fillTemplate(text, path, filling, fields->fields, plan.error))
      steps.push_back({Step::Create, finalName(name), name, std::move(*filled)});
  };

  for (const char* name : {kSpartan, kUcf, kPico, kSummary}) fill(name);
  for (const Section& section : sections()) {
    if (request.*section.ticked) {
      for (const char* name : section.templates) fill(name);
      for (const char* name : section.copies) copy(name);
    } else {
      for (const char* name : section.templates) remove(finalName(name));
      for (const char* name : section.copies) remove(name);
    }
  }
  if (request.jtagLoader) copy(kJtagRom);
  else remove(kJtagRom);
  remove("Pico.vhd");
  for (const std::string& name : kAlwaysCopied) copy(name);
  copy(ideProgramName());
  // Written from the request: the test bench, the script that runs it, the
  // Makefile, the README.
  steps.push_back({Step::Create, kTestBench, {}, testBench(request, clock)});
  steps.push_back({Step::Create, kSimulateScript, {}, simulateScript(request)});
  steps.push_back({Step::Create, kMakefile, {}, makefile(request)});
  steps.push_back({Step::Create, kProjectReadme, {}, projectReadme(request, clock)});
  if (!plan.error.empty()) plan.steps.clear();
  return plan;
}

fs::path findSystemDir(const fs::path& current, const fs::path& programDir) {
  std::error_code ec;
  if (fs::is_directory(current / "system", ec)) return current / "system";
  if (!programDir.empty() && fs::is_directory(programDir / "system", ec)) return programDir / "system";
  return current / "system";
}

std::optional<std::string> missingSystemDir(const fs::path& current, const fs::path& programDir) {
  std::error_code ec;
  if (fs::is_directory(findSystemDir(current, programDir), ec)) return std::nullopt;
  std::string message = "Template folder not found: " + (current / "system").string();
  if (!programDir.empty() && programDir != current) message += " (nor " + (programDir / "system").string() + ")";
  return message;
}

namespace {

// The record of a Pico.psm: its length and a 64-bit FNV-1a digest of it.
// It tells an edited file from the one generated; it guards nothing.
std::string programRecord(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  uint64_t hash = 1469598103934665603ull;
  uintmax_t length = 0;
  char buffer[1 << 14];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    length += static_cast<uintmax_t>(in.gcount());
  }
  char text[64];
  std::snprintf(text, sizeof text, "Pico.psm %ju %016llx", length, static_cast<unsigned long long>(hash));
  return text;
}

std::string readRecord(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  return line;
}

// A fresh folder beside `projectDir` for the project being built.
std::optional<fs::path> makeStaging(const fs::path& projectDir, std::string& error) {
  std::string pattern = (projectDir.parent_path() / ("." + projectDir.filename().string() + ".staging-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = "Cannot create a folder beside " + projectDir.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return fs::path(pattern);
}

// Puts `staging` where `projectDir` is in one step; the old project ends up
// at `staging` (or nowhere, when there was none).
bool swapIntoPlace(const fs::path& staging, const fs::path& projectDir, bool hadProject, std::string& error) {
  if (!hadProject) {
    if (::rename(staging.c_str(), projectDir.c_str()) == 0) return true;
  } else {
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, projectDir.c_str(), RENAME_EXCHANGE) == 0) return true;
#endif
    // A file system without the exchange: two renames, the old project
    // moved aside first and put back if the second one fails.
    const fs::path aside = staging.string() + ".old";
    if (::rename(projectDir.c_str(), aside.c_str()) == 0) {
      if (::rename(staging.c_str(), projectDir.c_str()) == 0) {
        std::error_code ec;
        fs::rename(aside, staging, ec);
        return true;
      }
      const int failed = errno;
      ::rename(aside.c_str(), projectDir.c_str());
      errno = failed;
    }
  }
  error = "Cannot put the project in place at " + projectDir.string() + ": " + std::strerror(errno);
  return false;
}

Outcome runSteps(const fs::path& systemDir, const fs::path& projectDir, const std::vector<Step>& steps) {
  std::error_code ec;
  const std::string ide = ideProgramName();
  for (const Step& step : steps) {
    const fs::path target = projectDir / step.file;
    switch (step.kind) {
      case Step::Copy:
        if (step.source == ide && !fs::is_regular_file(systemDir / ide, ec)) break;
        fs::copy_file(systemDir / step.source, target, fs::copy_options::overwrite_existing, ec);
        // A copy keeps the template's mode; from a read-only installation
        // the project must still be the user's to edit and to generate again.
        if (!ec) fs::permissions(target, fs::perms::owner_write, fs::perm_options::add, ec);
        if (ec) return {false, "Cannot write " + target.string() + ": " + ec.message()};
        break;
      case Step::Remove:
        fs::remove(target, ec);
        if (ec) return {false, "Cannot remove " + target.string() + ": " + ec.message()};
        break;
      case Step::Create: {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(step.bytes.data(), static_cast<std::streamsize>(step.bytes.size()));
        out.close();
        if (!out) return {false, "Cannot write " + target.string()};
        if (step.file == kSimulateScript) {
          fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                          fs::perm_options::add, ec);
          if (ec) return {false, "Cannot write " + target.string() + ": " + ec.message()};
        }
        break;
      }
    }
  }
  return {true, {}};
}

// Every file of the staging folder on the disk before it takes the
// project's place.
bool syncFolder(const fs::path& folder) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ec)) {
    if (e.is_symlink() || !(e.is_regular_file() || e.is_directory())) continue;
    const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) return false;
  }
  return !ec;
}

}  // namespace

namespace {

// The bytes of a COE file: its radix (2, 10 or 16) and its vector, at most
// 32 values from 0 to 255, padded with zeros to 32.
std::optional<std::vector<int>> readCoe(const fs::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "Cannot read " + file.string();
    return std::nullopt;
  }
  std::string text(std::istreambuf_iterator<char>(in), {});
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto valueOf = [&](const std::string& key) -> std::optional<std::string> {
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    const size_t start = text.find('=', at);
    if (start == std::string::npos) return std::nullopt;
    const size_t end = text.find(';', start);
    return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
  };
  const std::optional<std::string> radixText = valueOf("memory_initialization_radix");
  const std::optional<std::string> vector = valueOf("memory_initialization_vector");
  int radix = 0;
  if (radixText) {
    const std::string r = radixText->substr(radixText->find_first_not_of(" \t\r\n") == std::string::npos
                                                ? 0
                                                : radixText->find_first_not_of(" \t\r\n"));
    radix = std::atoi(r.c_str());
  }
  if (radix != 2 && radix != 10 && radix != 16) {
    error = file.string() + ": memory_initialization_radix must be 2, 10 or 16";
    return std::nullopt;
  }
  if (!vector) {
    error = file.string() + ": no memory_initialization_vector";
    return std::nullopt;
  }
  std::vector<int> bytes;
  std::string word;
  auto take = [&]() -> bool {
    if (word.empty()) return true;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, radix);
    if (*end != '\0' || value < 0 || value > 255) {
      error = file.string() + ": \"" + word + "\" is not a byte in radix " + std::to_string(radix);
      return false;
    }
    bytes.push_back(static_cast<int>(value));
    word.clear();
    return true;
  };
  for (char c : *vector + ",") {
    if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      if (!take()) return std::nullopt;
    } else {
      word += c;
    }
  }
  if (bytes.size() > 32) {
    error = file.string() + ": " + std::to_string(bytes.size()) + " bytes, the ROM block holds 32";
    return std::nullopt;
  }
  bytes.resize(32, 0);
  return bytes;
}

// The ROM block's bytes from MEM.COE: the project's own when it has one
// (then kept as it is: `own`), else the template's.
std::optional<std::vector<int>> romContents(const fs::path& systemDir, const fs::path& projectDir, bool& own,
                                            std::string& error) {
  std::error_code ec;
  own = fs::is_regular_file(projectDir / "MEM.COE", ec);
  if (!own && !fs::is_regular_file(systemDir / "MEM.COE", ec)) {
    error = "Template not found: " + (systemDir / "MEM.COE").string();
    return std::nullopt;
  }
  return readCoe(own ? projectDir / "MEM.COE" : systemDir / "MEM.COE", error);
}

}  // namespace

Outcome generate(const fs::path& systemDir, const fs::path& projectDir, const Request& request,
                 bool replaceEditedProgram) {
  if (auto problem = checkRequest(request)) return {false, *problem};
  std::error_code ec;
  if (!fs::is_directory(systemDir, ec)) return {false, "Template folder not found: " + systemDir.string()};

  std::vector<int> romBytes;
  bool ownRom = false;
  if (request.rom) {
    std::string problem;
    const std::optional<std::vector<int>> bytes = romContents(systemDir, projectDir, ownRom, problem);
    if (!bytes) return {false, problem};
    romBytes = *bytes;
  }
  Plan plan = planSteps(request, systemDir, romBytes);
  if (!plan.error.empty()) return {false, plan.error};
  if (ownRom) std::erase_if(plan.steps, [](const Step& s) { return s.kind == Step::Copy && s.source == "MEM.COE"; });
  const std::vector<Step>& steps = plan.steps;
  const std::string ide = ideProgramName();
  for (const Step& step : steps) {
    const fs::path path = systemDir / step.source;
    if (step.kind == Step::Copy && step.source != ide && !fs::is_regular_file(path, ec))
      return {false, "Template not found: " + path.string()};
  }
  const bool hadProject = fs::exists(fs::symlink_status(projectDir, ec));
  if (hadProject && !fs::is_directory(projectDir, ec)) return {false, "Not a folder: " + projectDir.string()};
  const fs::path oldProgram = projectDir / "Pico.psm";
  const bool hadProgram = hadProject && fs::is_regular_file(oldProgram, ec);
  const std::string oldRecord = hadProgram ? programRecord(oldProgram) : std::string();
  bool edited = hadProgram && oldRecord != readRecord(projectDir / kGeneratedRecord);
  std::error_code made;
  fs::create_directories(projectDir.parent_path().empty() ? fs::path(".") : projectDir.parent_path(), made);

  std::string error;
  const std::optional<fs::path> staging = makeStaging(projectDir, error);
  if (!staging) return {false, error};
  auto dropStaging = [&] {
    std::error_code ignored;
    fs::remove_all(*staging, ignored);
  };
  // The old project's files go along, so that what the user added stays.
  if (hadProject) {
    fs::copy(projectDir, *staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      dropStaging();
      return {false, "Cannot copy " + projectDir.string() + ": " + ec.message()};
    }
  }
  Outcome outcome = runSteps(systemDir, *staging, steps);
  // An edited program that the new one equals is no loss.
  if (outcome.ok && edited) edited = programRecord(*staging / "Pico.psm") != oldRecord;
  if (outcome.ok && edited && !replaceEditedProgram) {
    dropStaging();
    return {false,
            "The program " + oldProgram.string() +
                " was changed since it was generated; it is replaced only when you confirm (the old one is then "
                "kept as Pico.psm.bak).",
            true};
  }
  if (outcome.ok && edited) {
    fs::copy_file(oldProgram, *staging / "Pico.psm.bak", fs::copy_options::overwrite_existing, ec);
    if (ec) outcome = {false, "Cannot write " + (projectDir / "Pico.psm.bak").string() + ": " + ec.message()};
  }
  if (outcome.ok) {
    std::ofstream record(*staging / kGeneratedRecord, std::ios::binary | std::ios::trunc);
    record << programRecord(*staging / "Pico.psm") << "\n";
    record.close();
    if (!record) outcome = {false, "Cannot write " + (projectDir / kGeneratedRecord).string()};
  }
  if (outcome.ok && !syncFolder(*staging)) outcome = {false, "Cannot write the project to the disk: " + std::string(std::strerror(errno))};
  if (outcome.ok && !swapIntoPlace(*staging, projectDir, hadProject, error)) outcome = {false, error};
  dropStaging();  // the old project after the swap, or the unfinished new one
  if (!outcome.ok) {
    // Messages name files as they would be in the project.
    const std::string stage = staging->string();
    for (size_t at = outcome.message.find(stage); at != std::string::npos; at = outcome.message.find(stage))
      outcome.message.replace(at, stage.size(), projectDir.string());
    return outcome;
  }
  return {true, "Project written to " + projectDir.string()};
}

}  // namespace ipwizard
