// The generation steps as data: per peripheral, what its ticked form writes
// and what its not-ticked form overwrites with comment characters.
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

enum class Field { A, B, C, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, LcdShort, LcdLong, LcdMs };

// Where an edit lands in a template: `column` bytes into `text`, a text that
// occurs exactly once in the template; or, with `after`, into the first
// `text` that follows `after`, itself a text that occurs exactly once. The
// positions are found anew in every template read, so lines added to or
// removed from a template move its edits with them.
struct Pos {
  const char* after;
  const char* text;
  long column;
};

struct Put {
  const char* file;
  Pos at;
  Field field;
  int width = 0;  // the text is padded with blanks to this many bytes
};

// Every byte from `from` to `to` inclusive becomes `ch`.
struct Fill {
  const char* file;
  Pos from, to;
  char ch;
  bool onlyWithoutLcd = false;
};

constexpr Fill mark(const char* file, Pos at, char ch) { return {file, at, at, ch}; }
// "--": two dashes, at the position and the next byte.
constexpr Fill dashes(const char* file, Pos at) { return {file, at, {at.after, at.text, at.column + 1}, '-'}; }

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
constexpr Pos kPicoRomTemplate = Pos{nullptr, "VHDL  \"ROM_blank.vhd\", \"Pico.vhd\", \"Pico\"", 0};
constexpr Pos kPicoSvfLine = Pos{nullptr, ";       SVF   \"Pico.svf\"", 0};

const std::vector<Section>& sections() {
  static const std::vector<Section> table = {
      {&Request::uart,
       {{&Request::uartData, "UART \"Data port ID\""}, {&Request::uartStatus, "UART \"Status port ID\""}},
       {"UART_block.txt", "UART_Basic_Rx.txt", "UART_Basic_Tx.txt"},
       {{"UART_block.txt", Pos{nullptr, "CLKS_PER_BIT    : integer := ", 29}, Field::A},
        {"UART_block.txt", Pos{nullptr, "CLKS_PER_SAMPLE : integer := ", 29}, Field::B},
        {"UART_block.txt", Pos{nullptr, "CLKS_IDLE : integer := ", 23}, Field::C},
        {"UART_block.txt", Pos{nullptr, "CLKS_PER_BIT : integer := ", 26}, Field::A},
        {"UART_block.txt", Pos{nullptr, "TICK_CLKS : integer := ", 23}, Field::B},
        {"UART_block.txt", Pos{nullptr, "subtype idle_range is integer range 0 to ", 41}, Field::C},
        {"UART_block.txt", Pos{nullptr, "DATA_PORT       : std_logic_vector(7 downto 0) := X\"", 52}, Field::Edit1},
        {"UART_block.txt", Pos{nullptr, "STATUS_PORT     : std_logic_vector(7 downto 0) := X\"", 52}, Field::Edit2},
        {"UART_Basic_Rx.txt", Pos{nullptr, "CLKS_PER_BIT : integer := ", 26}, Field::A},
        {"UART_Basic_Rx.txt", Pos{nullptr, "CLKS_PER_BIT : integer :=      ;     TICK_CLKS : integer := ", 60}, Field::B},
        {"UART_Basic_Tx.txt", Pos{nullptr, "CLKS_PER_BIT : integer := ", 26}, Field::A},
        {kSpartan, Pos{nullptr, "CLKS_PER_BIT : integer := ", 26}, Field::A},
        {kSpartan, Pos{nullptr, "CLKS_PER_SAMPLE : integer := ", 29}, Field::B},
        {kSpartan, Pos{nullptr, "constant UART_BIT_CLKS  : integer := ", 37}, Field::A},
        {kSpartan, Pos{nullptr, "constant UART_TICK_CLKS : integer := ", 37}, Field::B},
        {kSpartan, Pos{nullptr, "DATA_PORT : byte := X\"10\";", 22}, Field::Edit1},
        {kSpartan, Pos{nullptr, "STATUS_PORT : byte := X\"", 24}, Field::Edit2},
        {kSpartan, Pos{nullptr, "constant UART_DATA_PORT                         : byte := X\"", 60}, Field::Edit1},
        {kSpartan, Pos{nullptr, "constant UART_STATUS_PORT                       : byte := X\"", 60}, Field::Edit2},
        {kPico, Pos{nullptr, "uart_data EQU  $", 16}, Field::Edit1},
        {kPico, Pos{nullptr, "uart_stat EQU  $", 16}, Field::Edit2}},
       {"UART_block.txt", "UART_Basic_Rx.txt", "UART_Basic_Tx.txt"},
       {mark(kPico, Pos{nullptr, "        LOAD  s0, '>'", 0}, ';'),
        mark(kPico, Pos{nullptr, "        CALL  uart_put", 0}, ';'),
        mark(kPico, Pos{nullptr, ";;      CALL  pause           ; without a UART: a calm pace", 0}, ' '),
        mark(kPico, Pos{nullptr, ";;      CALL  pause           ; without a UART: a calm pace", 1}, ' '),
        mark(kPico, Pos{nullptr, "        CALL  uart_key", 0}, ';'),
        {kPico, Pos{nullptr, "uart_put:", 0}, Pos{nullptr, "JUMP  uart_put", 13}, ';'},
        {kSpartan, Pos{nullptr, "led : out std_logic_vector(7 downto 0);", 38}, Pos{nullptr, "led : out std_logic_vector(7 downto 0);", 38}, ' ', true},
        dashes(kSpartan, Pos{nullptr, "    tx  : out std_logic;", 0}),
        dashes(kSpartan, Pos{nullptr, "    rx  : in  std_logic              ;  -- LCD pins follow", 0}),
        {kSpartan, Pos{nullptr, "  component UART_block generic (", 0}, Pos{nullptr, "-- end of the UART declarations", 30}, '-'},
        dashes(kSpartan, Pos{nullptr, "  constant UART_DATA_PORT                         : byte := X\"10\";", 0}),
        dashes(kSpartan, Pos{nullptr, "  constant UART_STATUS_PORT                       : byte := X\"11\";", 0}),
        dashes(kSpartan, Pos{nullptr, "  constant UART_BIT_CLKS  : integer :=      ;", 0}),
        dashes(kSpartan, Pos{nullptr, "  constant UART_TICK_CLKS : integer :=      ;", 0}),
        {kSpartan, Pos{nullptr, "  uart : UART_block", 0}, Pos{nullptr, "uart_stat <= uart_status when port_id = UART_STATUS_PORT else X\"00\";", 67}, '-'},
        dashes(kSpartan, Pos{nullptr, "    rd := rd or uart_data;", 0}),
        dashes(kSpartan, Pos{nullptr, "    rd := rd or uart_stat;", 0}),
        dashes(kSpartan, Pos{nullptr, "    lt(1) := rx;", 0}),
        dashes(kSpartan, Pos{nullptr, "    lt(2) := uart_ready;", 0}),
        dashes(kSpartan, Pos{nullptr, "    lt(3) := uart_busy;", 0}),
        dashes(kSpartan, Pos{nullptr, "    u := '1';", 0}),
        {kUcf, Pos{nullptr, "NET \"tx\" LOC=\"R13\";", 0}, Pos{nullptr, "NET \"rx\" LOC=\"T13\";", 18}, '#'}},
       {"UART_block.vhd", "UART_Basic_Rx.vhd", "UART_Basic_Tx.vhd"}},
      {&Request::lcd,
       {{&Request::lcdData, "LCD \"Data port ID\""}, {&Request::lcdControl, "LCD \"Control port ID\""}},
       {"LCD.txt"},
       {{"LCD.txt", Pos{nullptr, "DATA_PORT    : std_logic_vector(7 downto 0) := X\"", 49}, Field::Edit3},
        {"LCD.txt", Pos{nullptr, "CONTROL_PORT : std_logic_vector(7 downto 0) := X\"", 49}, Field::Edit4},
        {kSpartan, Pos{nullptr, "DATA_PORT : byte := X\"20\";", 22}, Field::Edit3},
        {kSpartan, Pos{nullptr, "CONTROL_PORT : byte := X\"", 25}, Field::Edit4},
        {kSpartan, Pos{nullptr, "constant LCD_DATA_PORT                          : byte := X\"", 60}, Field::Edit3},
        {kSpartan, Pos{nullptr, "constant LCD_CONTROL_PORT                       : byte := X\"", 60}, Field::Edit4},
        {kPico, Pos{nullptr, "lcd_data  EQU  $", 16}, Field::Edit3},
        {kPico, Pos{nullptr, "lcd_ctrl  EQU  $", 16}, Field::Edit4},
        {kPico, Pos{"lcd_short:", "LOAD  s3, ", 10}, Field::LcdShort, 2},
        {kPico, Pos{"lcd_long:", "LOAD  s3, ", 10}, Field::LcdLong, 3},
        {kPico, Pos{nullptr, "lcd_ms: LOAD  s6, ", 18}, Field::LcdMs, 2}},
       {"LCD.txt"},
       {{kPico, Pos{nullptr, "       LOAD  sF, 1           ; the LCD shows the interrupt count", 0}, Pos{nullptr, "CALL  lcd_hello             ; first line", 39}, ';'},
        {kPico, Pos{nullptr, "; The LCD on its 4-bit bus: the data port's bits 7-4 go to the display,", 0}, Pos{nullptr, "; end of the LCD routines", 24}, ';'},
        {kPico, Pos{nullptr, "; lcd_hello: \"Picoblaze 3\" on the first line.", 0}, Pos{nullptr, "; end of the LCD messages", 24}, ';'},
        mark(kPico, Pos{nullptr, "        LOAD  s0, $C0     ; LCD: second line", 0}, ';'),
        mark(kPico, Pos{"LOAD  s0, $C0     ; LCD: second line", "        CALL  lcd_cmd", 0}, ';'),
        mark(kPico, Pos{nullptr, "        CALL  lcd_text", 0}, ';'),
        mark(kPico, Pos{nullptr, "        CALL  lcd_count", 0}, ';'),
        dashes(kSpartan, Pos{nullptr, "rx  : in  std_logic              ", 33}),
        {kSpartan, Pos{nullptr, "    lcd_e  : out std_logic;                  -- enable strobe", 0}, Pos{nullptr, "lcd_db : out std_logic_vector(7 downto 4)", 40}, '-'},
        dashes(kSpartan, Pos{nullptr, "  constant LCD_DATA_PORT                          : byte := X\"20\";", 0}),
        dashes(kSpartan, Pos{nullptr, "  constant LCD_CONTROL_PORT                       : byte := X\"21\";", 0}),
        {kSpartan, Pos{nullptr, "  component LCD generic (", 0}, Pos{nullptr, "-- end of the LCD declarations", 29}, '-'},
        {kSpartan, Pos{nullptr, "  display : LCD", 0}, Pos{nullptr, "lcd_e, lcd_rs, lcd_rw, lcd_db);", 30}, '-'},
        {kUcf, Pos{nullptr, "NET \"lcd_e\" LOC=\"M18\";", 0}, Pos{nullptr, "# end of the LCD pins", 20}, '#'}},
       {"LCD.vhd"}},
      {&Request::interrupt,
       {{&Request::interruptPort, "Interrupt \"Port ID\""}},
       {"Int_cont.txt"},
       {{"Int_cont.txt", Pos{nullptr, "PORT_ADDRESS : std_logic_vector(7 downto 0) := X\"", 49}, Field::Edit5}, {kSpartan, Pos{nullptr, "PORT_ADDRESS : byte := X\"30\");", 25}, Field::Edit5}, {kSpartan, Pos{nullptr, "constant INT_PORT                               : byte := X\"", 60}, Field::Edit5},
        {kPico, Pos{nullptr, "int_port  EQU  $", 16}, Field::Edit5}},
       {"Int_cont.txt"},
       {mark(kPico, Pos{nullptr, "        LOAD  sF, 1           ; the LCD shows the interrupt count", 0}, ';'),  mark(kPico, Pos{nullptr, "        EINT", 0}, ';'),  mark(kPico, Pos{nullptr, "isr:", 0}, ';'), mark(kPico, Pos{nullptr, "        STORE s0, save0", 0}, ';'),
        mark(kPico, Pos{nullptr, "        STORE s1, save1", 0}, ';'), mark(kPico, Pos{nullptr, "        FETCH s1, irqs", 0}, ';'), mark(kPico, Pos{nullptr, "        ADD   s1, 1", 0}, ';'), mark(kPico, Pos{nullptr, "        STORE s1, irqs", 0}, ';'),
        mark(kPico, Pos{nullptr, "        IN    s0, int_port            ; the pending bits", 0}, ';'), mark(kPico, Pos{nullptr, "        STORE s0, last", 0}, ';'), mark(kPico, Pos{nullptr, "        OUT   s0, int_port            ; cleared", 0}, ';'), mark(kPico, Pos{nullptr, "        FETCH s1, save1", 0}, ';'),
        mark(kPico, Pos{nullptr, "        FETCH s0, save0", 0}, ';'), mark(kPico, Pos{nullptr, "        RETI  ENABLE", 0}, ';'), mark(kPico, Pos{nullptr, "        ORG   $3FF", 0}, ';'), mark(kPico, Pos{nullptr, "        JUMP  isr", 0}, ';'),
        dashes(kSpartan, Pos{nullptr, "  constant INT_PORT                               : byte := X\"30\";", 0}),  dashes(kSpartan, Pos{nullptr, "    rd := rd or int_data;", 0}), dashes(kSpartan, Pos{nullptr, "    ir := int_irq;", 0}), dashes(kSpartan, Pos{nullptr, "    lt(4) := ir;", 0}),
        {kSpartan, Pos{nullptr, "  component Int_cont generic (", 0}, Pos{nullptr, "-- end of the interrupt declarations", 35}, '-'},
        {kSpartan, Pos{nullptr, "interrupts : Int_cont", 0}, Pos{nullptr, "int_data <= int_pending when port_id = INT_PORT else X\"00\";", 58}, '-'}},
       {"Int_cont.vhd"}},
      {&Request::rom,
       {{&Request::romPort, "ROM \"Port ID\""}},
       {"rom_top.txt", "MEM.COE"},
       {{"rom_top.txt", Pos{nullptr, "PORT_ADDRESS : std_logic_vector(7 downto 0) := X\"", 49}, Field::Edit6}, {kSpartan, Pos{nullptr, "PORT_ADDRESS : byte := X\"40\");", 25}, Field::Edit6}, {kSpartan, Pos{nullptr, "constant ROM_PORT                            : byte := X\"", 57}, Field::Edit6},
        {kPico, Pos{nullptr, "rom_port  EQU  $", 16}, Field::Edit6}},
       {"rom_top.txt"},
       {mark(kPico, Pos{nullptr, "        CALL  rom_copy", 0}, ';'),
        mark(kPico, Pos{nullptr, "        CALL  rom_sum", 0}, ';'),
        mark(kPico, Pos{nullptr, "        STORE s0, rom_check", 0}, ';'),
        {kPico, Pos{"; rom_copy: the ROM block's 32 bytes into the text of the scratch pad.", "rom_copy:", 0}, Pos{nullptr, "; end of rom_copy", 16}, ';'},
        {kPico, Pos{nullptr, "rom_sum:                        ; s0 = the sum of the text's bytes", 0}, Pos{"JUMP  NZ, rom_s1", "RET", 2}, ';'},
        {kPico, Pos{"; rom_byte: s0 = the byte of the ROM block at address s0.", "rom_byte:", 0}, Pos{nullptr, "; end of rom_byte", 16}, ';'},
        dashes(kSpartan, Pos{nullptr, "  constant ROM_PORT                            : byte := X\"40\";", 0}),
        {kSpartan, Pos{nullptr, "component rom_top generic (", 0}, Pos{nullptr, "signal rom_q, rom_data : byte;", 29}, '-'},
        {kSpartan, Pos{nullptr, "rom : rom_top", 0}, Pos{nullptr, "port map (clk, port_id, write_strobe, out_port, rom_q);", 54}, '-'},
        dashes(kSpartan, Pos{nullptr, "    rd := rd or rom_data;", 0}),
        dashes(kSpartan, Pos{nullptr, "    lt(5) := rom_q(0);", 0}),
        dashes(kSpartan, Pos{nullptr, "    lt(6) := rom_q(7);", 0}),
        {kSpartan, Pos{nullptr, "  rom_data <= rom_q when port_id = ROM_PORT else X\"00\";", 0}, Pos{nullptr, "rom_data <= rom_q when port_id = ROM_PORT else X\"00\";                                                                                                                                           ", 192}, '-'}},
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

std::string fieldText(const Request& request, Field field, const UartConstants& uart, const LcdDelays& lcd) {
  switch (field) {
    case Field::LcdShort: return std::to_string(lcd.shortCount);
    case Field::LcdLong: return std::to_string(lcd.longCount);
    case Field::LcdMs: return std::to_string(lcd.msCount);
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

long clockOf(const Request& request) { return request.clock.empty() ? kSystemClock : std::stol(request.clock); }

LcdDelays lcdDelays(long clockHz) {
  LcdDelays d;
  d.shortCount = (clockHz + 2'499'999) / 2'500'000;              // 4 clocks a round
  d.longCount = (clockHz + 99'999) / 100'000;
  d.msCount = (clockHz + 4'000 * d.longCount - 1) / (4'000 * d.longCount);  // rounds of lcd_long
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
  // The 40 us delay counts four-clock rounds in one register.
  if (request.lcd && lcdDelays(clock).longCount > 255)
    return "LCD: its delays cannot be counted at " + std::to_string(clock) + " Hz (at most 25500000 Hz).";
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

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// Finds the positions of a template's edits in its text, read once.
class Locator {
 public:
  explicit Locator(fs::path systemDir) : systemDir_(std::move(systemDir)) {}

  std::optional<long> find(const std::string& file, const Pos& pos) {
    if (!error_.empty()) return std::nullopt;
    const fs::path path = systemDir_ / file;
    auto it = texts_.find(file);
    if (it == texts_.end()) {
      std::ifstream in(path, std::ios::binary);
      std::error_code ec;
      if (!in || !fs::is_regular_file(path, ec)) return fail("Template not found: " + path.string());
      it = texts_.emplace(file, std::string(std::istreambuf_iterator<char>(in), {})).first;
    }
    const std::string& text = it->second;
    size_t from = 0;
    if (pos.after) {
      const std::optional<size_t> scope = once(text, pos.after, path);
      if (!scope) return std::nullopt;
      from = *scope + std::strlen(pos.after);
    }
    size_t at = 0;
    if (pos.after) {
      at = text.find(pos.text, from);
      if (at == std::string::npos)
        return fail("Template marker not found in " + path.string() + ": " + quoted(pos.text) + " after " +
                    quoted(pos.after));
    } else {
      const std::optional<size_t> found = once(text, pos.text, path);
      if (!found) return std::nullopt;
      at = *found;
    }
    const size_t place = at + static_cast<size_t>(pos.column);
    if (place >= text.size()) return fail("Template too short: " + path.string() + " ends at marker " + quoted(pos.text));
    return static_cast<long>(place);
  }

  const std::string& error() const { return error_; }
  void fault(std::string message) {
    if (error_.empty()) error_ = std::move(message);
  }

 private:
  std::nullopt_t fail(std::string message) {
    fault(std::move(message));
    return std::nullopt;
  }

  // Where `marker` stands in `text`, when it stands there exactly once.
  std::optional<size_t> once(const std::string& text, const char* marker, const fs::path& path) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return fail("Template marker not found in " + path.string() + ": " + quoted(marker));
    size_t count = 0;
    for (size_t i = at; i != std::string::npos; i = text.find(marker, i + 1)) ++count;
    if (count > 1)
      return fail("Template marker repeated in " + path.string() + ": " + quoted(marker) + " stands there " +
                  std::to_string(count) + " times");
    return at;
  }

  fs::path systemDir_;
  std::map<std::string, std::string> texts_;
  std::string error_;
};

}  // namespace

Plan planSteps(const Request& request, const fs::path& systemDir) {
  Plan plan;
  std::vector<Step>& steps = plan.steps;
  Locator locator(systemDir);
  auto copy = [&](const std::string& name) { steps.push_back({Step::Copy, name, name, 0, {}}); };
  auto write = [&](const std::string& file, const Pos& pos, std::string bytes) {
    if (const std::optional<long> offset = locator.find(file, pos))
      steps.push_back({Step::Write, file, {}, *offset, std::move(bytes)});
  };
  auto fill = [&](const Fill& f) {
    const std::optional<long> from = locator.find(f.file, f.from), to = locator.find(f.file, f.to);
    if (!from || !to) return;
    if (*to < *from) {
      locator.fault("Template markers out of order in " + (systemDir / f.file).string() + ": " + quoted(f.to.text) +
                    " stands before " + quoted(f.from.text));
      return;
    }
    steps.push_back({Step::Write, f.file, {}, *from, std::string(static_cast<size_t>(*to - *from + 1), f.ch)});
  };
  auto rename = [&](const std::string& working) { steps.push_back({Step::Rename, working, finalName(working), 0, {}}); };
  auto remove = [&](const std::string& name) { steps.push_back({Step::Remove, name, {}, 0, {}}); };

  for (const char* name : {kSpartan, kUcf, kPico}) copy(name);
  UartConstants uart;
  const long clock = clockOf(request);
  if (request.uart) uart = uartConstants(std::stol(request.baud), clock);
  const LcdDelays lcd = lcdDelays(clock);
  for (const Section& section : sections()) {
    if (request.*section.ticked) {
      for (const char* name : section.copies) copy(name);
      for (const Put& put : section.puts) {
        std::string text = fieldText(request, put.field, uart, lcd);
        if (put.width > 0) text.resize(static_cast<size_t>(put.width), ' ');
        write(put.file, put.at, std::move(text));
      }
      for (const char* name : section.renames) rename(name);
    } else {
      for (const Fill& f : section.fills)
        if (!(f.onlyWithoutLcd && request.lcd)) fill(f);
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
  // Written from the request: the test bench, the script that runs it, the README.
  steps.push_back({Step::Create, kTestBench, {}, 0, testBench(request, clock)});
  steps.push_back({Step::Create, kSimulateScript, {}, 0, simulateScript(request)});
  steps.push_back({Step::Create, kMakefile, {}, 0, makefile(request)});
  steps.push_back({Step::Create, kProjectReadme, {}, 0, projectReadme(request, clock)});
  plan.error = locator.error();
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
// (then kept as it is), else the template's; written into rom_top's table
// before it becomes rom_top.vhd.
std::optional<std::string> fillRom(std::vector<Step>& steps, const fs::path& systemDir, const fs::path& projectDir) {
  std::error_code ec;
  const bool own = fs::is_regular_file(projectDir / "MEM.COE", ec);
  if (!own && !fs::is_regular_file(systemDir / "MEM.COE", ec)) return "Template not found: " + (systemDir / "MEM.COE").string();
  std::string error;
  const std::optional<std::vector<int>> bytes = readCoe(own ? projectDir / "MEM.COE" : systemDir / "MEM.COE", error);
  if (!bytes) return error;
  if (own)
    std::erase_if(steps, [](const Step& s) { return s.kind == Step::Copy && s.source == "MEM.COE"; });
  const fs::path templ = systemDir / "rom_top.txt";
  std::ifstream in(templ, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  const char* const marker = "constant rom : rom_type := (";
  size_t at = text.find(marker);
  if (at == std::string::npos) return "Template marker not found in " + templ.string() + ": \"" + marker + "\"";
  if (text.find(marker, at + 1) != std::string::npos)
    return "Template marker repeated in " + templ.string() + ": \"" + marker + "\" stands there 2 times";
  std::vector<Step> writes;
  for (int value : *bytes) {
    at = text.find("X\"", at + 1);
    if (at == std::string::npos || at + 4 > text.size())
      return "Template marker not found in " + templ.string() + ": the 32 bytes X\"..\" after \"" + marker + "\"";
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", value);
    writes.push_back({Step::Write, "rom_top.txt", {}, static_cast<long>(at + 2), hex});
  }
  auto rename = std::find_if(steps.begin(), steps.end(),
                             [](const Step& s) { return s.kind == Step::Rename && s.file == "rom_top.txt"; });
  steps.insert(rename, writes.begin(), writes.end());
  return std::nullopt;
}

}  // namespace

Outcome generate(const fs::path& systemDir, const fs::path& projectDir, const Request& request,
                 bool replaceEditedProgram) {
  if (auto problem = checkRequest(request)) return {false, *problem};
  std::error_code ec;
  if (!fs::is_directory(systemDir, ec)) return {false, "Template folder not found: " + systemDir.string()};

  Plan plan = planSteps(request, systemDir);
  if (!plan.error.empty()) return {false, plan.error};
  if (request.rom)
    if (auto problem = fillRom(plan.steps, systemDir, projectDir)) return {false, *problem};
  const std::vector<Step>& steps = plan.steps;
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
