-- LCD: registers that drive a character LCD on its 4-bit bus. The program
-- makes the timing itself: it writes the nibble to the data port (bits
-- 7-4), then pulses E through the control port (bit 0 E, 1 RS, 2 RW).
library ieee;
use ieee.std_logic_1164.all;

entity LCD is
  generic (
    DATA_PORT    : std_logic_vector(7 downto 0) := X"a0";
----------------------------------
    CONTROL_PORT : std_logic_vector(7 downto 0) := X"A1");
  port (
    clk          : in  std_logic;
    reset        : in  std_logic;
    port_id      : in  std_logic_vector(7 downto 0);
    write_strobe : in  std_logic;
    out_port     : in  std_logic_vector(7 downto 0);
    lcd_e        : out std_logic;
    lcd_rs       : out std_logic;
    lcd_rw       : out std_logic;
    lcd_db       : out std_logic_vector(7 downto 4));
end LCD;

architecture rtl of LCD is
  signal data    : std_logic_vector(7 downto 4) := (others => '0');
  signal control : std_logic_vector(2 downto 0) := (others => '0');
begin

  process (clk)
  begin
    if rising_edge(clk) then
      if reset = '1' then
        control <= (others => '0');
      elsif write_strobe = '1' then
        if port_id = DATA_PORT then
          data <= out_port(7 downto 4);
        end if;
        if port_id = CONTROL_PORT then
          control <= out_port(2 downto 0);
        end if;
      end if;
    end if;
  end process;

  lcd_db <= data;
  lcd_e  <= control(0);
  lcd_rs <= control(1);
  lcd_rw <= control(2);

end rtl;
