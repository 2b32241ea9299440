-- Testbench of a generated system with its UART: decodes what the system
-- sends on tx (8 data bits, no parity, one stop bit, clks_per_bit clocks a
-- bit) and writes one line per byte, its code, to result_file. After the
-- first byte it sends `key` on rx. It ends after `bytes` bytes or
-- max_cycles clocks; a last line "FRAMING <n>" counts missing stop bits.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity system_tb is
  generic (
    clks_per_bit : positive := 2604;
    key          : natural := 97;
    bytes        : positive := 2;
    max_cycles   : positive := 200000;
    press_reset  : boolean := true;  -- false: btn(0) is never pressed
    result_file  : string := "result.txt");
end system_tb;

architecture bench of system_tb is
  function bool_bit(b : boolean) return std_logic is
  begin
    if b then
      return '1';
    end if;
    return '0';
  end function;

  constant period : time := 40 ns;  -- 25 MHz
  signal clk      : std_logic := '0';
  signal btn      : std_logic_vector(3 downto 0) := "000" & bool_bit(press_reset);
  signal led      : std_logic_vector(7 downto 0);
  signal tx       : std_logic;
  signal rx       : std_logic := '1';
  signal done     : boolean;
  signal finished : boolean := false;  -- all bytes decoded
  signal timed_out : boolean := false;
  signal received : natural := 0;  -- bytes decoded so far
begin
  done <= finished or timed_out;
  clk <= not clk after period / 2 when not done else clk;

  system : entity work.Spartan
    port map (clk => clk, btn => btn, led => led, tx => tx, rx => rx);

  reset : process
  begin
    for i in 1 to 4 loop
      wait until rising_edge(clk);
    end loop;
    btn(0) <= '0';
    wait;
  end process;

  decode : process
    file result    : text open write_mode is result_file;
    variable l     : line;
    variable value : std_logic_vector(7 downto 0);
    variable bad   : natural := 0;
  begin
    while received < bytes loop
      wait until tx = '0' or done;
      exit when done;
      wait for period * clks_per_bit / 2;  -- the middle of the start bit
      for i in 0 to 7 loop
        wait for period * clks_per_bit;
        value(i) := tx;
      end loop;
      wait for period * clks_per_bit;
      if tx /= '1' then
        bad := bad + 1;
      end if;
      write(l, to_integer(unsigned(value)));
      writeline(result, l);
      received <= received + 1;
    end loop;
    write(l, string'("FRAMING "));
    write(l, bad);
    writeline(result, l);
    finished <= true;
    wait;
  end process;

  send : process
    variable frame : std_logic_vector(9 downto 0);
  begin
    wait until received = 1 or done;
    if not done then
      frame := '1' & std_logic_vector(to_unsigned(key, 8)) & '0';
      for i in 0 to 9 loop
        rx <= frame(i);
        wait for period * clks_per_bit;
      end loop;
    end if;
    wait;
  end process;

  timeout : process
  begin
    for i in 1 to max_cycles loop
      wait until rising_edge(clk);
      exit when done;
    end loop;
    timed_out <= true;
    wait;
  end process;
end bench;
