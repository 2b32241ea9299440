-- Testbench of embedded_kcpsm3: runs the processor with its program ROM Pico
-- for `cycles` clock cycles and writes one line "<port> <value>" per port
-- write to `result_file`. IN reads back the last value written to a port.
-- `reset` is high for the first clock when `press_reset` is set, else never.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity embedded_tb is
  generic (
    cycles      : natural := 1000;
    press_reset : boolean := true;  -- false: reset stays low from power-up
    result_file : string := "result.txt");
end embedded_tb;

architecture bench of embedded_tb is
  signal clk           : std_logic := '0';
  signal reset         : std_logic := '0';
  signal port_id       : std_logic_vector(7 downto 0);
  signal write_strobe  : std_logic;
  signal read_strobe   : std_logic;
  signal out_port      : std_logic_vector(7 downto 0);
  signal in_port       : std_logic_vector(7 downto 0);
  signal interrupt_ack : std_logic;
  signal done          : boolean := false;

  type port_array is array (0 to 255) of std_logic_vector(7 downto 0);
  signal ports : port_array := (others => (others => '0'));
begin
  clk <= not clk after 5 ns when not done else clk;
  in_port <= ports(to_integer(unsigned(port_id)));

  system : entity work.embedded_kcpsm3
    port map (
      port_id       => port_id,
      write_strobe  => write_strobe,
      read_strobe   => read_strobe,
      out_port      => out_port,
      in_port       => in_port,
      interrupt     => '0',
      interrupt_ack => interrupt_ack,
      reset         => reset,
      clk           => clk);

  run : process
    file result : text open write_mode is result_file;
    variable l  : line;
  begin
    if press_reset then
      reset <= '1';
    end if;
    wait until rising_edge(clk);
    wait until falling_edge(clk);
    reset <= '0';
    for i in 1 to cycles loop
      wait until falling_edge(clk);
      if write_strobe = '1' then
        write(l, to_integer(unsigned(port_id)));
        write(l, ' ');
        write(l, to_integer(unsigned(out_port)));
        writeline(result, l);
        ports(to_integer(unsigned(port_id))) <= out_port;
      end if;
    end loop;
    done <= true;
    wait;
  end process;
end bench;
