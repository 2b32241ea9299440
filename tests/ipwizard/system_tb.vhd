-- Test bench for a generated project with every peripheral: reports each
-- byte the UART sends, each text the LCD gets between two commands, and
-- the LEDs, while it types "A" on the serial line and presses button 1.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity system_tb is
end system_tb;

architecture sim of system_tb is
  constant BIT_TIME : time := 434 * 40 ns;  -- 57600 Bd at 25 MHz
  signal clk : std_logic := '0';
  signal btn : std_logic_vector(3 downto 0) := "0001";
  signal led : std_logic_vector(7 downto 0);
  signal tx, rx : std_logic := '1';
  signal lcd_e, lcd_rs, lcd_rw : std_logic;
  signal lcd_db : std_logic_vector(7 downto 4);
begin
  clk <= not clk after 20 ns;
  btn(0) <= '0' after 200 ns;
  btn(1) <= '1' after 31 ms, '0' after 31.001 ms;

  dut : entity work.Spartan
    port map (clk => clk, btn => btn, led => led, tx => tx, rx => rx,
              lcd_e => lcd_e, lcd_rs => lcd_rs, lcd_rw => lcd_rw, lcd_db => lcd_db);

  serial_out : process
    variable b : std_logic_vector(7 downto 0);
  begin
    wait until tx = '0';
    wait for BIT_TIME / 2;
    for i in 0 to 7 loop
      wait for BIT_TIME;
      b(i) := tx;
    end loop;
    wait for BIT_TIME;
    report "uart " & integer'image(to_integer(unsigned(b)));
  end process;

  serial_in : process
    constant key : std_logic_vector(7 downto 0) := X"41";
  begin
    wait for 33 ms;
    rx <= '0';
    wait for BIT_TIME;
    for i in 0 to 7 loop
      rx <= key(i);
      wait for BIT_TIME;
    end loop;
    rx <= '1';
    wait;
  end process;

  display : process
    variable high : std_logic_vector(3 downto 0);
    variable second : boolean := false;
    variable nibbles : integer := 0;
    variable text : string(1 to 40);
    variable n : integer := 0;
  begin
    wait until falling_edge(lcd_e);
    nibbles := nibbles + 1;
    if nibbles > 4 then  -- after the four nibbles that set the bus width
      if not second then
        high := lcd_db;
      elsif lcd_rs = '1' then
        n := n + 1;
        text(n) := character'val(to_integer(unsigned(std_logic_vector'(high & lcd_db))));
      else
        if n > 0 then
          report "lcd " & text(1 to n);
        end if;
        n := 0;
      end if;
      second := not second;
    end if;
  end process;
end sim;
