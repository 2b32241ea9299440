-- Testbench of the processor's start: runs kcpsm3 on the program ROM `prog`
-- for `cycles` clock cycles with `reset` low from power-up, except for
-- `reset_clocks` clocks from clock `reset_at` on (0: never). Writes one line
-- "OUT <port> <value>" per port write and "RESET" where the reset began to
-- `result_file`.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity reset_tb is
  generic (
    cycles       : natural := 200;
    reset_at     : natural := 0;
    reset_clocks : natural := 1;
    result_file  : string := "result.txt");
end reset_tb;

architecture bench of reset_tb is
  signal clk           : std_logic := '0';
  signal reset         : std_logic := '0';
  signal address       : std_logic_vector(9 downto 0);
  signal instruction   : std_logic_vector(17 downto 0);
  signal port_id       : std_logic_vector(7 downto 0);
  signal write_strobe  : std_logic;
  signal read_strobe   : std_logic;
  signal out_port      : std_logic_vector(7 downto 0);
  signal interrupt_ack : std_logic;
  signal done          : boolean := false;
begin
  clk <= not clk after 5 ns when not done else clk;

  processor : entity work.kcpsm3
    port map (
      address       => address,
      instruction   => instruction,
      port_id       => port_id,
      write_strobe  => write_strobe,
      out_port      => out_port,
      read_strobe   => read_strobe,
      in_port       => X"00",
      interrupt     => '0',
      interrupt_ack => interrupt_ack,
      reset         => reset,
      clk           => clk);

  program : entity work.prog
    port map (address => address, instruction => instruction, clk => clk);

  run : process
    file result : text open write_mode is result_file;
    variable l  : line;
  begin
    for i in 1 to cycles loop
      -- Clock i is the one that ends with the coming rising edge.
      if reset_at > 0 and i >= reset_at and i < reset_at + reset_clocks then
        if i = reset_at then
          write(l, string'("RESET"));
          writeline(result, l);
        end if;
        reset <= '1';
      else
        reset <= '0';
      end if;
      wait until rising_edge(clk);
      wait until falling_edge(clk);
      if write_strobe = '1' then
        write(l, string'("OUT "));
        write(l, to_integer(unsigned(port_id)));
        write(l, ' ');
        write(l, to_integer(unsigned(out_port)));
        writeline(result, l);
      end if;
    end loop;
    done <= true;
    wait;
  end process;
end bench;
