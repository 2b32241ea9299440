-- Testbench of the co-simulation: runs kcpsm3 on the program ROM `prog` for
-- a number of simulator steps and writes what it saw to `result_file`:
--   AT <address>, INT <address>     every instruction slot, in order: an
--                                   instruction run, an interrupt taken
--   OUT <port> <value> <instructions before the write>   every port write
--   PC, ZERO, CARRY, IE, REG <k> <v>, SPAD <k> <v>          the final state
--   INSTRUCTIONS, STEPS, PROTOCOL <errors>
-- Steps are counted as the simulator counts them: one per instruction and
-- `interrupt_steps` per interrupt (the default rules spend two on it, latch
-- and take; the chip's one). Ports $F0..$FF read constants (see
-- rom_port); the others read back the last value written to them.
-- The final state is read through the ports: the testbench feeds the core
-- instructions of its own (OUT of each register, conditional jumps for the
-- flags, FETCH for the scratch pad, a request for the interrupt enable).
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity cosim_tb is
  generic (
    max_steps   : natural := 100;
    irq_every   : natural := 0;      -- 0: no single-event requests
    irq_level   : boolean := false;  -- hold the request high throughout
    interrupt_steps : natural := 2;
    result_file : string := "result.txt");
end cosim_tb;

architecture bench of cosim_tb is
  signal clk           : std_logic := '0';
  signal reset         : std_logic := '1';
  signal address       : std_logic_vector(9 downto 0);
  signal rom_word      : std_logic_vector(17 downto 0);
  signal instruction   : std_logic_vector(17 downto 0);
  signal injected      : std_logic_vector(17 downto 0) := (others => '0');
  signal use_rom       : boolean := true;
  signal port_id       : std_logic_vector(7 downto 0);
  signal write_strobe  : std_logic;
  signal read_strobe   : std_logic;
  signal out_port      : std_logic_vector(7 downto 0);
  signal in_port       : std_logic_vector(7 downto 0);
  signal interrupt     : std_logic := '0';
  signal interrupt_ack : std_logic;
  signal done          : boolean := false;

  type port_array is array (0 to 255) of std_logic_vector(7 downto 0);
  signal ports : port_array := (others => (others => '0'));

  function rom_port(p : natural) return std_logic_vector is
  begin
    return std_logic_vector(to_unsigned((p * 37 + 11) mod 256, 8));
  end function;
begin
  clk <= not clk after 5 ns when not done else clk;

  instruction <= rom_word when use_rom else injected;

  in_port <= rom_port(to_integer(unsigned(port_id))) when unsigned(port_id) >= 16#F0#
             else ports(to_integer(unsigned(port_id)));

  processor : entity work.kcpsm3
    port map (
      address       => address,
      instruction   => instruction,
      port_id       => port_id,
      write_strobe  => write_strobe,
      out_port      => out_port,
      read_strobe   => read_strobe,
      in_port       => in_port,
      interrupt     => interrupt,
      interrupt_ack => interrupt_ack,
      reset         => reset,
      clk           => clk);

  program : entity work.prog
    port map (address => address, instruction => rom_word, clk => clk);

  run : process
    file result        : text open write_mode is result_file;
    variable l         : line;
    variable steps     : natural := 0;
    variable count     : natural := 0;
    variable errors    : natural := 0;
    variable request   : boolean := false;
    variable p, target : natural;
    variable flag_z    : natural;
    variable flag_c    : natural;
    variable enabled   : natural;
    variable first_id  : std_logic_vector(7 downto 0);
    variable first_out : std_logic_vector(7 downto 0);

    procedure put(key : string; a : integer) is
    begin
      write(l, key);
      write(l, ' ');
      write(l, a);
      writeline(result, l);
    end procedure;

    procedure put(key : string; a, b : integer) is
    begin
      write(l, key);
      write(l, ' ');
      write(l, a);
      write(l, ' ');
      write(l, b);
      writeline(result, l);
    end procedure;

    procedure put(key : string; a, b, c : integer) is
    begin
      write(l, key);
      write(l, ' ');
      write(l, a);
      write(l, ' ');
      write(l, b);
      write(l, ' ');
      write(l, c);
      writeline(result, l);
    end procedure;

    -- In the middle of a first cycle: strobes and acknowledge are low, and
    -- port_id and out_port already hold what the second cycle will show.
    procedure check_first_cycle is
    begin
      if write_strobe /= '0' or read_strobe /= '0' or interrupt_ack /= '0' then
        errors := errors + 1;
      end if;
      first_id := port_id;
      first_out := out_port;
    end procedure;

    -- In the middle of a second cycle.
    procedure check_second_cycle is
    begin
      if (write_strobe = '1' or read_strobe = '1') and port_id /= first_id then
        errors := errors + 1;
      end if;
      if write_strobe = '1' and out_port /= first_out then
        errors := errors + 1;
      end if;
      if write_strobe = '1' and read_strobe = '1' then
        errors := errors + 1;
      end if;
    end procedure;

    -- One injected instruction; leaves the testbench in the middle of the
    -- second cycle so the caller can look at the outputs.
    procedure feed(word : std_logic_vector(17 downto 0)) is
    begin
      injected <= word;
      wait until rising_edge(clk);
      wait until falling_edge(clk);
    end procedure;

    procedure finish_slot is
    begin
      wait until rising_edge(clk);
      wait until falling_edge(clk);
      check_first_cycle;
    end procedure;

    function word(w : natural) return std_logic_vector is
    begin
      return std_logic_vector(to_unsigned(w, 18));
    end function;
  begin
    for i in 1 to 3 loop
      wait until rising_edge(clk);
    end loop;
    wait until falling_edge(clk);
    reset <= '0';
    -- The clock after a reset reads address 0.
    wait until rising_edge(clk);
    wait until falling_edge(clk);
    check_first_cycle;
    if irq_level then
      interrupt <= '1';
    end if;

    -- The program, one instruction time per pass.
    while steps < max_steps loop
      p := to_integer(unsigned(address));
      wait until rising_edge(clk);
      wait until falling_edge(clk);
      check_second_cycle;
      if interrupt_ack = '1' then
        put("INT", p);
        steps   := steps + interrupt_steps;
        request := false;
      else
        put("AT", p);
        if write_strobe = '1' then
          put("OUT", to_integer(unsigned(port_id)), to_integer(unsigned(out_port)), count);
          if unsigned(port_id) < 16#F0# then
            ports(to_integer(unsigned(port_id))) <= out_port;
          end if;
        end if;
        count := count + 1;
        steps := steps + 1;
      end if;
      if irq_every > 0 and steps mod irq_every = 0 then
        request := true;
      end if;
      if steps < max_steps and (request or irq_level) then
        interrupt <= '1';
      else
        interrupt <= '0';
      end if;
      finish_slot;
    end loop;

    -- The final state, read through injected instructions.
    use_rom <= false;
    put("PC", to_integer(unsigned(address)));
    for k in 0 to 15 loop
      feed(word(16#2C000# + k * 256));                 -- OUT sk, $00
      if write_strobe = '1' then
        put("REG", k, to_integer(unsigned(out_port)));
      end if;
      finish_slot;
    end loop;
    p := to_integer(unsigned(address));
    target := (p + 2) mod 1024;
    feed(word(16#35000# + target));                    -- JUMP Z, target
    if to_integer(unsigned(address)) = target then flag_z := 1; else flag_z := 0; end if;
    finish_slot;
    p := to_integer(unsigned(address));
    target := (p + 2) mod 1024;
    feed(word(16#35800# + target));                    -- JUMP C, target
    if to_integer(unsigned(address)) = target then flag_c := 1; else flag_c := 0; end if;
    finish_slot;
    put("ZERO", flag_z);
    put("CARRY", flag_c);
    for cell in 0 to 63 loop
      feed(word(16#06000# + cell));                    -- FETCH s0, cell
      finish_slot;
      feed(word(16#2C000#));                           -- OUT s0, $00
      if write_strobe = '1' then
        put("SPAD", cell, to_integer(unsigned(out_port)));
      end if;
      finish_slot;
    end loop;
    interrupt <= '1';
    feed(word(16#01000#));                             -- LOAD s0, s0
    finish_slot;
    feed(word(16#01000#));
    if interrupt_ack = '1' then enabled := 1; else enabled := 0; end if;
    put("IE", enabled);
    put("INSTRUCTIONS", count);
    put("STEPS", steps);
    put("PROTOCOL", errors);
    done <= true;
    wait;
  end process;
end bench;
