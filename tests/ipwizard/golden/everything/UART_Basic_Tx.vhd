-- UART_Basic_Tx: sends bytes of 8 data bits, no parity, one stop bit,
-- least significant bit first.
--
-- A byte is taken when "start" is high for a clock while "busy" is low;
-- "busy" stays high until its stop bit has been sent. A start while busy
-- is ignored, so the program looks at the busy bit before it writes.
--
-- The line rests high. Each bit lasts CLKS_PER_BIT clocks: the clock of
-- the system divided by the baud rate, as ipwizard writes it below.
library ieee;
use ieee.std_logic_1164.all;

entity UART_Basic_Tx is
  generic (
--------------
    CLKS_PER_BIT : integer := 2604 );
  port (
    clk   : in  std_logic;
    reset : in  std_logic;
    start : in  std_logic;
    data  : in  std_logic_vector(7 downto 0);
    tx    : out std_logic;
    busy  : out std_logic);
end UART_Basic_Tx;

architecture rtl of UART_Basic_Tx is
  signal sending   : std_logic := '0';
  signal frame     : std_logic_vector(9 downto 0) := (others => '1');  -- stop, data, start
  signal count     : integer range 0 to CLKS_PER_BIT - 1 := 0;
  signal bit_index : integer range 0 to 9 := 0;
begin

  process (clk)
  begin
    if rising_edge(clk) then
      if reset = '1' then
        sending <= '0';
      elsif sending = '0' then
        if start = '1' then
          frame     <= '1' & data & '0';
          sending   <= '1';
          count     <= 0;
          bit_index <= 0;
        end if;
      elsif count /= CLKS_PER_BIT - 1 then
        count <= count + 1;
      else
        count <= 0;
        if bit_index = 9 then
          sending <= '0';
        else
          bit_index <= bit_index + 1;
        end if;
      end if;
    end if;
  end process;

  tx   <= frame(bit_index) when sending = '1' else '1';
  busy <= sending;

end rtl;
