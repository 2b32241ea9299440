// The files of a project written from the request: the test bench, the
// simulation script and the README.
#include "ipwizard/engine/Generator.h"

#include <sstream>

namespace ipwizard {
namespace {

long ceilDiv(long a, long b) { return (a + b - 1) / b; }

}  // namespace

std::vector<std::string> analysisOrder(const Request& request) {
  std::vector<std::string> names = {"kcpsm3.vhd", "Pico.vhd"};
  if (request.uart) names.insert(names.end(), {"UART_Basic_Tx.vhd", "UART_Basic_Rx.vhd", "UART_block.vhd"});
  if (request.lcd) names.push_back("LCD.vhd");
  if (request.interrupt) names.push_back("Int_cont.vhd");
  if (request.rom) names.push_back("rom_top.vhd");
  names.push_back("Spartan.vhd");
  names.push_back(kTestBench);
  return names;
}

BenchTimes benchTimes(const Request& request, long clockHz) {
  // A character on the serial line: ten bits.
  const long charMs = request.uart ? ceilDiv(10'000, std::stol(request.baud)) : 0;
  BenchTimes t;
  // The LCD's start-up waits come before the prompt.
  const long promptMs = (request.lcd ? 32 : 1) + charMs;
  t.keyMs = promptMs + 1;
  t.buttonMs = t.keyMs;
  // The program reads a key once a round of its main loop; with the LCD a
  // round takes a few milliseconds.
  t.keyGapMs = request.lcd ? 5 : 1 + 2 * charMs;
  // Without a UART the program's main loop starts with a pause of 2^16
  // rounds of three instructions (16 ms at 25 MHz), and a text the LCD got
  // is printed at the next command, a round later; with the LCD a round
  // shows the count of button presses a few milliseconds later.
  t.settleMs = (request.lcd ? 8 : 2) + (request.uart ? 0 : 4 + 2 * ceilDiv(393'216'000, clockHz));
  return t;
}

std::string testBench(const Request& r, long clockHz) {
  const UartConstants k = r.uart ? uartConstants(std::stol(r.baud), clockHz) : UartConstants{};
  const BenchTimes t = benchTimes(r, clockHz);
  const long long periodFs = (1'000'000'000'000'000LL + clockHz / 2) / clockHz;
  std::ostringstream v;
  v << "-- system_tb: the generated system in simulation. The clock, the four\n"
       "-- buttons (button 1 pressed for a microsecond at BUTTON_TIME)";
  if (r.uart) v << ", the serial\n-- line: each line the system sends is printed as \"uart: TEXT\" (also\n"
                   "-- when the line falls quiet), and the keys KEYS are typed at KEY_TIME";
  if (r.lcd) v << ";\n-- the LCD: each text written between two commands is printed as \"lcd: TEXT\"";
  v << ".\n-- Written by ipwizard for " << clockHz << " Hz";
  if (r.uart) v << " and " << r.baud << " Bd";
  v << ".\nlibrary ieee;\n"
       "use ieee.std_logic_1164.all;\n"
       "use ieee.numeric_std.all;\n"
       "use std.textio.all;\n"
       "\n"
       "entity system_tb is\n"
       "  generic (\n"
       "    KEYS        : string := \"A\";\n"
       "    KEY_TIME    : time := " << t.keyMs << " ms;\n"
       "    KEY_GAP     : time := " << t.keyGapMs << " ms;  -- from one key to the next\n"
       "    BUTTON_TIME : time := " << t.buttonMs << " ms;\n"
       "    -- the run ends this long after the button press (and the keys' echo)\n"
       "    SETTLE      : time := " << t.settleMs << " ms);\n"
       "end system_tb;\n"
       "\n"
       "architecture sim of system_tb is\n"
       "  constant PERIOD : time := " << periodFs << " fs;\n";
  if (r.uart) v << "  constant BIT_TIME : time := " << k.a << " * PERIOD;  -- the design's clocks per bit\n";
  v << "  signal done : boolean := false;  -- the clock stops, the run ends\n"
       "  signal clk : std_logic := '0';\n"
       "  signal btn : std_logic_vector(3 downto 0) := \"0000\";\n"
       "  signal led : std_logic_vector(7 downto 0);\n";
  if (r.uart) v << "  signal tx, rx : std_logic := '1';\n  signal keys_done : boolean := false;\n";
  if (r.lcd)
    v << "  signal lcd_e, lcd_rs, lcd_rw : std_logic;\n"
         "  signal lcd_db : std_logic_vector(7 downto 4);\n";
  v << "begin\n"
       "  clk <= not clk after PERIOD / 2 when not done else clk;\n"
       "  btn(1) <= '1' after BUTTON_TIME, '0' after BUTTON_TIME + 1 us;\n"
       "\n"
       "  dut : entity work.Spartan\n"
       "    port map (clk => clk, btn => btn, led => led";
  if (r.uart) v << ", tx => tx, rx => rx";
  if (r.lcd) v << ",\n              lcd_e => lcd_e, lcd_rs => lcd_rs, lcd_rw => lcd_rw, lcd_db => lcd_db";
  v << ");\n";
  if (r.uart)
    v << "\n"
         "  serial_out : process\n"
         "    variable b : std_logic_vector(7 downto 0);\n"
         "    variable l : line;\n"
         "    variable pending : boolean := false;\n"
         "  begin\n"
         "    if done and not pending then\n"
         "      wait;\n"
         "    end if;\n"
         "    wait until tx = '0' for 20 * BIT_TIME;\n"
         "    if tx = '0' then\n"
         "      wait for BIT_TIME / 2;\n"
         "      for i in 0 to 7 loop\n"
         "        wait for BIT_TIME;\n"
         "        b(i) := tx;\n"
         "      end loop;\n"
         "      wait for BIT_TIME;\n"
         "      if not pending then\n"
         "        write(l, string'(\"uart: \"));\n"
         "        pending := true;\n"
         "      end if;\n"
         "      case to_integer(unsigned(b)) is\n"
         "        when 10 => writeline(output, l); pending := false;\n"
         "        when 13 => null;\n"
         "        when others => write(l, character'val(to_integer(unsigned(b))));\n"
         "      end case;\n"
         "    elsif pending then\n"
         "      writeline(output, l);\n"
         "      pending := false;\n"
         "    end if;\n"
         "  end process;\n"
         "\n"
         "  serial_in : process\n"
         "    variable c : std_logic_vector(7 downto 0);\n"
         "  begin\n"
         "    wait for KEY_TIME;\n"
         "    for n in KEYS'range loop\n"
         "      c := std_logic_vector(to_unsigned(character'pos(KEYS(n)), 8));\n"
         "      rx <= '0';\n"
         "      wait for BIT_TIME;\n"
         "      for i in 0 to 7 loop\n"
         "        rx <= c(i);\n"
         "        wait for BIT_TIME;\n"
         "      end loop;\n"
         "      rx <= '1';\n"
         "      wait for KEY_GAP;\n"
         "    end loop;\n"
         "    wait for 40 * BIT_TIME;  -- the echo of the last key\n"
         "    keys_done <= true;\n"
         "    wait;\n"
         "  end process;\n";
  v << "\n"
       "  finish : process\n"
       "  begin\n"
       "    wait for BUTTON_TIME + SETTLE;\n";
  if (r.uart)
    v << "    if not keys_done then\n"
         "      wait until keys_done;\n"
         "    end if;\n";
  v << "    done <= true;\n"
       "    wait;\n"
       "  end process;\n";
  if (r.lcd)
    v << "\n"
         "  display : process\n"
         "    variable high : std_logic_vector(3 downto 0);\n"
         "    variable second : boolean := false;\n"
         "    variable nibbles : integer := 0;\n"
         "    variable l, last : line;\n"
         "    variable n : integer := 0;\n"
         "  begin\n"
         "    wait until falling_edge(lcd_e);\n"
         "    nibbles := nibbles + 1;\n"
         "    if nibbles > 4 then  -- after the four nibbles that set the bus width\n"
         "      if not second then\n"
         "        high := lcd_db;\n"
         "      elsif lcd_rs = '1' then\n"
         "        if n = 0 then\n"
         "          write(l, string'(\"lcd: \"));\n"
         "        end if;\n"
         "        n := n + 1;\n"
         "        write(l, character'val(to_integer(unsigned(std_logic_vector'(high & lcd_db)))));\n"
         "      elsif n > 0 then\n"
         "        -- a text written again unchanged is not printed again\n"
         "        if last = null then\n"
         "          last := new string'(\"\");\n"
         "        end if;\n"
         "        if last.all /= l.all then\n"
         "          deallocate(last);\n"
         "          last := new string'(l.all);\n"
         "          writeline(output, l);\n"
         "        else\n"
         "          deallocate(l);\n"
         "        end if;\n"
         "        n := 0;\n"
         "      end if;\n"
         "      second := not second;\n"
         "    end if;\n"
         "  end process;\n";
  v << "end sim;\n";
  return v.str();
}

std::string simulateScript(const Request& r) {
  std::ostringstream s;
  s << "#!/bin/sh\n"
       "# Assembles Pico.psm (its VHDL directive writes Pico.vhd, the program ROM),\n"
       "# analyses the design with its test bench in GHDL and runs it, printing\n"
       "# what the UART sends and the LCD shows. Written by ipwizard.\n"
       "#   TARVIK_ASM  the assembler (default: tarvik-asm)\n"
       "#   GHDL        the simulator (default: ghdl)\n"
       "#   STOP_TIME   a GHDL time to stop at (the run ends by itself when the\n"
       "#               keys were echoed and the LCD has shown the button press)\n";
  if (r.uart) s << "#   KEYS        the keys typed on the serial line (default: A)\n";
  s << "set -e\n"
       "cd \"$(dirname \"$0\")\"\n"
       "ASM=${TARVIK_ASM:-tarvik-asm}\n"
       "GHDL=${GHDL:-ghdl}\n"
       "# A fault the ROM does not depend on (an SVF file without the JTAG chain\n"
       "# settings) is shown, and the simulation still runs.\n"
       "rm -f Pico.vhd\n"
       "if ! \"$ASM\" --variant 3 --no-exec Pico.psm > asm.log 2>&1; then\n"
       "  cat asm.log >&2\n"
       "  [ -f Pico.vhd ] || exit 1\n"
       "fi\n"
       "mkdir -p sim\n"
       "\"$GHDL\" -a --std=93 --workdir=sim";
  for (const std::string& name : analysisOrder(r)) s << " " << name;
  s << "\n"
       "\"$GHDL\" -e --std=93 --workdir=sim system_tb\n";
  s << "set -- --ieee-asserts=disable-at-0\n"
       "if [ -n \"${STOP_TIME:-}\" ]; then set -- \"$@\" \"--stop-time=$STOP_TIME\"; fi\n";
  if (r.uart) s << "if [ -n \"${KEYS+set}\" ]; then set -- \"$@\" \"-gKEYS=$KEYS\"; fi\n";
  s << "exec \"$GHDL\" -r --std=93 --workdir=sim system_tb \"$@\"\n";
  return s.str();
}

std::string makefile(const Request& r) {
  std::ostringstream m;
  m << "# Builds the Picoblaze 3 system. Written by ipwizard.\n"
       "#   make sim     assembles Pico.psm and runs the test bench in GHDL (./simulate.sh)\n"
       "#   make asm     assembles Pico.psm into Pico.vhd, the program ROM\n"
       "#   make synth   synthesizes the design with the vendor's xst (Spartan.ngc)\n"
       "#   make bit     the bitstream Spartan.bit: xst, ngdbuild, map, par, bitgen\n"
       "#   make clean   removes what these made\n"
       "# The vendor's tools are taken from PATH; PART names the FPGA.\n"
       "PART ?= " << kDefaultPart << "\n"
       "TARVIK_ASM ?= tarvik-asm\n"
       "GHDL ?= ghdl\n"
       "SOURCES =";
  std::vector<std::string> sources = analysisOrder(r);
  sources.pop_back();  // the test bench
  for (const std::string& name : sources) m << " " << name;
  m << "\n"
       "\n"
       "# A tool that is not on PATH stops the build, named.\n"
       "need = @command -v $(1) > /dev/null 2>&1 || { echo \"$@ needs $(1), which is not on PATH: the vendor's "
       "tools for $(PART) (run their settings script first)\" >&2; exit 1; }\n"
       "\n"
       ".PHONY: all sim asm synth bit clean\n"
       "all: sim\n"
       "\n"
       "sim:\n"
       "\tTARVIK_ASM='$(TARVIK_ASM)' GHDL='$(GHDL)' ./simulate.sh\n"
       "\n"
       "asm: Pico.vhd\n"
       "\n"
       "# A fault the ROM does not depend on (an SVF file without the JTAG chain\n"
       "# settings) is shown, and the build goes on.\n"
       "Pico.vhd: Pico.psm\n"
       "\trm -f Pico.vhd\n"
       "\t$(TARVIK_ASM) --variant 3 --no-exec Pico.psm || test -f Pico.vhd\n"
       "\n"
       "synth: Spartan.ngc\n"
       "\n"
       "bit: Spartan.bit\n"
       "\n"
       "Spartan.ngc: $(SOURCES)\n"
       "\t$(call need,xst)\n"
       "\tprintf 'vhdl work \"%s\"\\n' $(SOURCES) > Spartan.prj\n"
       "\tprintf 'run -ifn Spartan.prj -ifmt mixed -top Spartan -p $(PART) -ofn Spartan.ngc -ofmt NGC\\n' > "
       "Spartan.xst\n"
       "\txst -ifn Spartan.xst -ofn Spartan.syr\n"
       "\n"
       "Spartan.ngd: Spartan.ngc Spartan.ucf\n"
       "\t$(call need,ngdbuild)\n"
       "\tngdbuild -p $(PART) -uc Spartan.ucf Spartan.ngc Spartan.ngd\n"
       "\n"
       "Spartan_map.ncd: Spartan.ngd\n"
       "\t$(call need,map)\n"
       "\tmap -p $(PART) -o Spartan_map.ncd Spartan.ngd Spartan.pcf\n"
       "\n"
       "Spartan.ncd: Spartan_map.ncd\n"
       "\t$(call need,par)\n"
       "\tpar -w Spartan_map.ncd Spartan.ncd Spartan.pcf\n"
       "\n"
       "Spartan.bit: Spartan.ncd\n"
       "\t$(call need,bitgen)\n"
       "\tbitgen -w Spartan.ncd Spartan.bit Spartan.pcf\n"
       "\n"
       "clean:\n"
       "\trm -rf sim asm.log Pico.vhd xst _xmsgs xlnx_auto_0_xdb\n"
       "\trm -f Spartan.prj Spartan.xst Spartan.syr Spartan.lso Spartan.ngc Spartan.ngr Spartan.ngd Spartan.bld\n"
       "\trm -f Spartan_map.ncd Spartan_map.ngm Spartan_map.mrp Spartan.pcf Spartan.ncd Spartan.par Spartan.pad\n"
       "\trm -f Spartan.bit Spartan.bgn Spartan.drc *.xrpt\n";
  if (r.jtagLoader) m << "\trm -f Pico.svf\n";
  return m.str();
}

std::string projectReadme(const Request& r, long clockHz) {
  std::ostringstream t;
  t << "A Picoblaze 3 system written by ipwizard\n"
       "=========================================\n"
       "\n"
       "Clock: " << clockHz << " Hz.";
  if (r.uart) t << " UART: " << r.baud << " Bd, data port $" << r.uartData << ", status port $" << r.uartStatus << ".";
  if (r.lcd) t << " LCD: data port $" << r.lcdData << ", control port $" << r.lcdControl << ".";
  if (r.interrupt) t << " Interrupt controller: port $" << r.interruptPort << ".";
  if (r.rom) t << " ROM block: port $" << r.romPort << ".";
  t << "\n\nFiles\n-----\n";
  struct Row {
    bool present;
    const char* name;
    const char* what;
  } rows[] = {
      {true, "Pico.psm", "the program (assembled into Pico.vhd)"},
      {true, "Spartan.vhd", "the top level: processor, program ROM and peripherals"},
      {true, "Spartan.ucf", "the pin constraints of the board"},
      {true, "Spartan.ipf", "the sources in compile order, for the vendor's project"},
      {true, "kcpsm3.vhd", "the processor"},
      {true, "embedded_kcpsm3.vhd", "the processor with its program ROM, as one block"},
      {true, "ROM_blank.vhd", "the template of the program ROM"},
      {r.jtagLoader, "ROM_jtag.vhd", "the template of the program ROM that JTAG reloads (Pico.svf)"},
      {r.uart, "UART_block.vhd", "the UART: its ports and baud-rate constants"},
      {r.uart, "UART_Basic_Tx.vhd", "the UART's transmitter"},
      {r.uart, "UART_Basic_Rx.vhd", "the UART's receiver"},
      {r.lcd, "LCD.vhd", "the character LCD's port"},
      {r.interrupt, "Int_cont.vhd", "the interrupt controller"},
      {r.rom, "rom_top.vhd", "the ROM block"},
      {r.rom, "MEM.COE", "the ROM block's contents (edit, then generate again)"},
      {true, kTestBench, "the test bench of the whole system"},
      {true, kSimulateScript, "assembles the program and runs the test bench in GHDL"},
      {true, kMakefile, "make targets: sim, asm, synth, bit, clean (below)"},
      {true, kProjectReadme, "this file"},
  };
  for (const Row& row : rows)
    if (row.present) {
      std::string name = row.name;
      name.resize(22, ' ');
      t << "  " << name << row.what << "\n";
    }
  t << "\n"
       "Simulate\n"
       "--------\n"
       "  ./simulate.sh\n"
       "assembles Pico.psm with tarvik-asm, analyses the design with GHDL and runs\n"
       "the test bench, printing each line the UART sends (\"uart: TEXT\") and each\n"
       "text the LCD shows (\"lcd: TEXT\"); the run ends when the keys were echoed\n"
       "and the LCD has shown a press of button 1. KEYS=... types other keys,\n"
       "STOP_TIME=... stops at that time, TARVIK_ASM=... and GHDL=... name the programs.\n"
       "\n"
       "Build for the board\n"
       "-------------------\n"
       "  make sim     the simulation above (./simulate.sh)\n"
       "  make asm     assembles Pico.psm into Pico.vhd (tarvik-asm --variant 3 Pico.psm)\n"
       "  make synth   synthesizes the design with the vendor's xst into Spartan.ngc\n"
       "  make bit     the bitstream Spartan.bit: xst, ngdbuild (with Spartan.ucf),\n"
       "               map, par and bitgen, in that order\n"
       "  make clean   removes what these targets made\n"
       "The vendor's tools are taken from PATH (run their settings script first);\n"
       "a tool that is missing stops the build with its name. The FPGA is\n"
       "PART=" << kDefaultPart << " unless given, as in: make bit PART=xc3s200-4ft256.\n"
       "To use the vendor's project window instead, add the sources listed in\n"
       "Spartan.ipf, in that order, with Spartan.ucf as the constraints and\n"
       "Spartan as the top level.\n";
  if (r.jtagLoader)
    t << "The assembler also writes Pico.svf, which reloads the program over JTAG;\n"
         "it needs the JTAG chain in the settings (data width 18).\n";
  return t.str();
}

}  // namespace ipwizard
