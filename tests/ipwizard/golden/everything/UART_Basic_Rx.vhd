-- UART_Basic_Rx: receives bytes of 8 data bits, no parity, 1 stop bit.
library ieee;
use ieee.std_logic_1164.all;

entity UART_Basic_Rx is generic (
---------------------------------------------------------------------------
--
    CLKS_PER_BIT : integer := 2604 ;     TICK_CLKS : integer := 162  );
  port (
    clk   : in  std_logic;
    reset : in  std_logic;
    rx    : in  std_logic;
    data  : out std_logic_vector(7 downto 0);
    valid : out std_logic);  -- high for one clock when a byte has arrived
end UART_Basic_Rx;

-- The line is looked at 16 times a bit (every TICK_CLKS clocks); each bit
-- is taken in its middle.
architecture rtl of UART_Basic_Rx is
  signal sync       : std_logic_vector(1 downto 0) := "11";
  signal receiving  : std_logic := '0';
  signal tick_count : integer range 0 to TICK_CLKS - 1 := 0;
  signal phase      : integer range 0 to 15 := 0;  -- sixteenths of the bit
  signal bit_index  : integer range 0 to 9 := 0;   -- 0 start, 1-8 data, 9 stop
  signal shift      : std_logic_vector(7 downto 0) := (others => '0');
begin

  assert TICK_CLKS * 16 <= CLKS_PER_BIT
    report "UART_Basic_Rx: sixteen samples must fit into a bit" severity failure;

  process (clk)
  begin
    if rising_edge(clk) then
      sync  <= sync(0) & rx;
      valid <= '0';
      if reset = '1' then
        receiving <= '0';
      elsif receiving = '0' then
        if sync(1) = '0' then  -- a start bit begins
          receiving  <= '1';
          tick_count <= 0;
          phase      <= 0;
          bit_index  <= 0;
        end if;
      elsif tick_count /= TICK_CLKS - 1 then
        tick_count <= tick_count + 1;
      else
        tick_count <= 0;
        if phase = 7 then  -- the middle of the bit
          if bit_index = 0 then
            if sync(1) = '1' then
              receiving <= '0';  -- a glitch, not a start bit
            end if;
          elsif bit_index <= 8 then
            shift <= sync(1) & shift(7 downto 1);
          else
            receiving <= '0';
            if sync(1) = '1' then  -- a proper stop bit
              data  <= shift;
              valid <= '1';
            end if;
          end if;
        end if;
        if phase = 15 then
          phase <= 0;
          if bit_index /= 9 then
            bit_index <= bit_index + 1;
          end if;
        else
          phase <= phase + 1;
        end if;
      end if;
    end if;
  end process;

end rtl;
