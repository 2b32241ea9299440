// The generation steps as data: per peripheral, what its ticked form writes
// and what its not-ticked form overwrites with comment characters.
#include "ipwizard/engine/Generator.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <system_error>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace ipwizard {
namespace {

enum class Field { A, B, C, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6 };

struct Put {
  const char* file;
  long offset;
  Field field;
};

// Every byte from `from` to `to` inclusive becomes `ch`.
struct Fill {
  const char* file;
  long from, to;
  char ch;
  bool onlyWithoutLcd = false;
};

constexpr Fill mark(const char* file, long at, char ch) { return {file, at, at, ch}; }
// "--": two dashes, at the offset and the next one.
constexpr Fill dashes(const char* file, long at) { return {file, at, at + 1, '-'}; }

struct NamedField {
  std::string Request::*value;
  const char* name;  // as the window labels it
};

struct Section {
  bool Request::*ticked;
  std::vector<NamedField> ports;
  std::vector<const char*> copies;   // templates copied when ticked
  std::vector<Put> puts;             // ticked
  std::vector<const char*> renames;  // working copies that become .vhd files
  std::vector<Fill> fills;           // not ticked
  std::vector<const char*> removes;  // not ticked: left from an earlier run
};

constexpr const char* kSpartan = "Spartan.txt";
constexpr const char* kUcf = "Spartan.ucf.txt";
constexpr const char* kPico = "Pico.txt";
// The JTAG loader ROM, and where Pico.txt names its ROM template (the 21
// bytes VHDL  "ROM_blank.vhd") and comments out its SVF line.
constexpr const char* kJtagRom = "ROM_jtag.vhd";
constexpr long kPicoRomTemplate = 282;
constexpr long kPicoSvfLine = 13837;

const std::vector<Section>& sections() {
  static const std::vector<Section> table = {
      {&Request::uart,
       {{&Request::uartData, "UART \"Data port ID\""}, {&Request::uartStatus, "UART \"Status port ID\""}},
       {"UART_block.txt", "UART_Basic_Rx.txt", "UART_Basic_Tx.txt"},
       {{"UART_block.txt", 642, Field::A},
        {"UART_block.txt", 734, Field::B},
        {"UART_block.txt", 772, Field::C},
        {"UART_block.txt", 3264, Field::A},
        {"UART_block.txt", 3299, Field::B},
        {"UART_block.txt", 2618, Field::C},
        {"UART_block.txt", 475, Field::Edit1},
        {"UART_block.txt", 574, Field::Edit2},
        {"UART_Basic_Rx.txt", 266, Field::A},
        {"UART_Basic_Rx.txt", 300, Field::B},
        {"UART_Basic_Tx.txt", 608, Field::A},
        {kSpartan, 1470, Field::A},
        {kSpartan, 1564, Field::B},
        {kSpartan, 6795, Field::A},
        {kSpartan, 6845, Field::B},
        {kSpartan, 1303, Field::Edit1},
        {kSpartan, 1402, Field::Edit2},
        {kSpartan, 6413, Field::Edit1},
        {kSpartan, 6481, Field::Edit2},
        {kPico, 734, Field::Edit1},
        {kPico, 814, Field::Edit2}},
       {"UART_block.txt", "UART_Basic_Rx.txt", "UART_Basic_Tx.txt"},
       {mark(kPico, 1916, ';'),
        mark(kPico, 1981, ';'),
        mark(kPico, 2082, ' '),
        mark(kPico, 2083, ' '),
        mark(kPico, 2474, ';'),
        {kPico, 4366, 4653, ';'},
        {kSpartan, 253, 253, ' ', true},
        dashes(kSpartan, 300),
        dashes(kSpartan, 385),
        {kSpartan, 1223, 3179, '-'},
        dashes(kSpartan, 6351),
        dashes(kSpartan, 6419),
        dashes(kSpartan, 6756),
        dashes(kSpartan, 6806),
        {kSpartan, 7587, 8165, '-'},
        dashes(kSpartan, 9842),
        dashes(kSpartan, 9880),
        dashes(kSpartan, 9910),
        dashes(kSpartan, 9932),
        dashes(kSpartan, 9966),
        dashes(kSpartan, 9996),
        {kUcf, 47, 88, '#'}},
       {"UART_block.vhd", "UART_Basic_Rx.vhd", "UART_Basic_Tx.vhd"}},
      {&Request::lcd,
       {{&Request::lcdData, "LCD \"Data port ID\""}, {&Request::lcdControl, "LCD \"Control port ID\""}},
       {"LCD.txt"},
       {{"LCD.txt", 349, Field::Edit3},
        {"LCD.txt", 444, Field::Edit4},
        {kSpartan, 3899, Field::Edit3},
        {kSpartan, 4004, Field::Edit4},
        {kSpartan, 6549, Field::Edit3},
        {kSpartan, 6617, Field::Edit4},
        {kPico, 897, Field::Edit3},
        {kPico, 977, Field::Edit4}},
       {"LCD.txt"},
       {{kPico, 1490, 1782, ';'},
        {kPico, 5152, 9349, ';'},
        {kPico, 10904, 12612, ';'},
        mark(kPico, 2507, ';'),
        mark(kPico, 2558, ';'),
        mark(kPico, 2581, ';'),
        mark(kPico, 2605, ';'),
        dashes(kSpartan, 422),
        {kSpartan, 485, 1007, '-'},
        dashes(kSpartan, 6487),
        dashes(kSpartan, 6555),
        {kSpartan, 3820, 5208, '-'},
        {kSpartan, 8507, 9085, '-'},
        {kUcf, 181, 408, '#'}},
       {"LCD.vhd"}},
      {&Request::interrupt,
       {{&Request::interruptPort, "Interrupt \"Port ID\""}},
       {"Int_cont.txt"},
       {{"Int_cont.txt", 252, Field::Edit5}, {kSpartan, 5369, Field::Edit5}, {kSpartan, 6685, Field::Edit5},
        {kPico, 1098, Field::Edit5}},
       {"Int_cont.txt"},
       {mark(kPico, 1489, ';'),  mark(kPico, 1785, ';'),  mark(kPico, 12799, ';'), mark(kPico, 12835, ';'),
        mark(kPico, 12868, ';'), mark(kPico, 12898, ';'), mark(kPico, 12932, ';'), mark(kPico, 12959, ';'),
        mark(kPico, 13000, ';'), mark(kPico, 13069, ';'), mark(kPico, 13134, ';'), mark(kPico, 13234, ';'),
        mark(kPico, 13309, ';'), mark(kPico, 13425, ';'), mark(kPico, 13627, ';'), mark(kPico, 13674, ';'),
        dashes(kSpartan, 6623),  dashes(kSpartan, 10013), dashes(kSpartan, 10050), dashes(kSpartan, 10075),
        {kSpartan, 5286, 5987, '-'},
        {kSpartan, 9090, 9430, '-'}},
       {"Int_cont.vhd"}},
      {&Request::rom,
       {{&Request::romPort, "ROM \"Port ID\""}},
       {"rom_top.txt", "MEM.COE"},
       {{"rom_top.txt", 379, Field::Edit6}, {kSpartan, 6075, Field::Edit6}, {kSpartan, 6750, Field::Edit6},
        {kPico, 1158, Field::Edit6}},
       {"rom_top.txt"},
       {mark(kPico, 2229, ';'),
        mark(kPico, 2285, ';'),
        mark(kPico, 2360, ';'),
        {kPico, 2741, 4351, ';'},
        {kPico, 4733, 5130, ';'},
        {kPico, 9434, 10814, ';'},
        dashes(kSpartan, 6691),
        {kSpartan, 5993, 6274, '-'},
        {kSpartan, 9436, 9618, '-'},
        dashes(kSpartan, 10094),
        dashes(kSpartan, 10123),
        dashes(kSpartan, 10151),
        {kSpartan, 10491, 10685, '-'}},
       {"rom_top.vhd", "MEM.COE"}},
  };
  return table;
}

// "UART_block.txt" -> "UART_block.vhd"; the three always-edited files have
// their own final names.
std::string finalName(const std::string& working) {
  if (working == kSpartan) return "Spartan.vhd";
  if (working == kUcf) return "Spartan.ucf";
  if (working == kPico) return "Pico.psm";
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

std::string fieldText(const Request& request, Field field, const UartConstants& uart) {
  switch (field) {
    case Field::A: return std::to_string(uart.a);
    case Field::B: return std::to_string(uart.b);
    case Field::C: return std::to_string(uart.c);
    case Field::Edit1: return request.uartData;
    case Field::Edit2: return request.uartStatus;
    case Field::Edit3: return request.lcdData;
    case Field::Edit4: return request.lcdControl;
    case Field::Edit5: return request.interruptPort;
    case Field::Edit6: return request.romPort;
  }
  return {};
}

const std::vector<std::string> kAlwaysCopied = {"Spartan.ipf", "embedded_kcpsm3.vhd", "kcpsm3.vhd", "ROM_blank.vhd"};

}  // namespace

const std::vector<std::string>& baudRates() {
  static const std::vector<std::string> rates = {"1200", "2400", "4800", "9600", "19200", "38400", "57600"};
  return rates;
}

UartConstants uartConstants(long baud) {
  UartConstants k;
  k.a = kSystemClock / baud;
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
  return std::nullopt;
}

std::string ideProgramName() {
#ifdef _WIN32
  return "TarvikIDE.exe";
#else
  return "TarvikIDE";
#endif
}

std::vector<Step> planSteps(const Request& request) {
  std::vector<Step> steps;
  auto copy = [&](const std::string& name) { steps.push_back({Step::Copy, name, name, 0, {}}); };
  auto write = [&](const std::string& file, long offset, std::string bytes) {
    steps.push_back({Step::Write, file, {}, offset, std::move(bytes)});
  };
  auto rename = [&](const std::string& working) { steps.push_back({Step::Rename, working, finalName(working), 0, {}}); };
  auto remove = [&](const std::string& name) { steps.push_back({Step::Remove, name, {}, 0, {}}); };

  for (const char* name : {kSpartan, kUcf, kPico}) copy(name);
  UartConstants uart;
  if (request.uart) uart = uartConstants(std::stol(request.baud));
  for (const Section& section : sections()) {
    if (request.*section.ticked) {
      for (const char* name : section.copies) copy(name);
      for (const Put& put : section.puts) write(put.file, put.offset, fieldText(request, put.field, uart));
      for (const char* name : section.renames) rename(name);
    } else {
      for (const Fill& fill : section.fills) {
        if (fill.onlyWithoutLcd && request.lcd) continue;
        write(fill.file, fill.from, std::string(static_cast<size_t>(fill.to - fill.from + 1), fill.ch));
      }
      for (const char* name : section.removes) remove(name);
    }
  }
  // The JTAG loader: the program names its ROM template and the SVF file.
  if (request.jtagLoader) {
    copy(kJtagRom);
    write(kPico, kPicoRomTemplate, "VHDL   \"ROM_jtag.vhd\"");
    write(kPico, kPicoSvfLine, " ");
  } else {
    remove(kJtagRom);
  }
  for (const char* name : {kSpartan, kUcf, kPico}) rename(name);
  remove("Pico.vhd");
  for (const std::string& name : kAlwaysCopied) copy(name);
  copy(ideProgramName());
  return steps;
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

// Writes `bytes` at `offset` of an existing file without truncating it;
// refuses anything that would reach past its end.
bool writeAt(const fs::path& file, long offset, const std::string& bytes) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || offset < 0 || static_cast<uintmax_t>(offset) + bytes.size() > size) return false;
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  if (!out) return false;
  out.seekp(offset);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

}  // namespace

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
      case Step::Write:
        if (!writeAt(target, step.offset, step.bytes)) return {false, "Cannot edit " + target.string()};
        break;
      case Step::Rename:
        fs::rename(target, projectDir / step.source, ec);
        if (ec) return {false, "Cannot write " + (projectDir / step.source).string() + ": " + ec.message()};
        break;
      case Step::Remove:
        fs::remove(target, ec);
        if (ec) return {false, "Cannot remove " + target.string() + ": " + ec.message()};
        break;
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

Outcome generate(const fs::path& systemDir, const fs::path& projectDir, const Request& request,
                 bool replaceEditedProgram) {
  if (auto problem = checkRequest(request)) return {false, *problem};
  std::error_code ec;
  if (!fs::is_directory(systemDir, ec)) return {false, "Template folder not found: " + systemDir.string()};

  const std::vector<Step> steps = planSteps(request);
  const std::string ide = ideProgramName();
  std::map<std::string, uintmax_t> needed;  // template -> bytes its edits reach
  for (const Step& step : steps) {
    if (step.kind == Step::Copy && step.source != ide) needed.emplace(step.source, 0);
    if (step.kind == Step::Write) {
      uintmax_t& reach = needed[step.file];
      reach = std::max<uintmax_t>(reach, static_cast<uintmax_t>(step.offset) + step.bytes.size());
    }
  }
  for (const auto& [name, reach] : needed) {
    const fs::path path = systemDir / name;
    if (!fs::is_regular_file(path, ec)) return {false, "Template not found: " + path.string()};
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size < reach)
      return {false, "Template too short: " + path.string() + " has " + std::to_string(ec ? 0 : size) +
                         " bytes, its edits reach byte " + std::to_string(reach - 1)};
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
