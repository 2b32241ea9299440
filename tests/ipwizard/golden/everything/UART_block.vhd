-- UART_block: the serial port of the Picoblaze 3 system (8 data bits, no
-- parity, one stop bit); its ports are described below the entity.
library ieee;
use ieee.std_logic_1164.all;
use work.all;  -- the blocks bind by name

entity UART_block is
  generic (
------------------------------------------------------------------------------
--------------------------------------------------------------------
    DATA_PORT       : std_logic_vector(7 downto 0) := X"3f";
-----------------------------------
    STATUS_PORT     : std_logic_vector(7 downto 0) := X"3E";
---------------------------
    CLKS_PER_BIT    : integer := 2604 ;
-------------------------------------------------
    CLKS_PER_SAMPLE : integer := 162  ;   
    CLKS_IDLE : integer := 5208 );
  port (
    clk          : in  std_logic;
    reset        : in  std_logic;
    port_id      : in  std_logic_vector(7 downto 0);
    write_strobe : in  std_logic;
    read_strobe  : in  std_logic;
    out_port     : in  std_logic_vector(7 downto 0);
    rx           : in  std_logic;
    tx           : out std_logic;
    rx_data      : out std_logic_vector(7 downto 0);
    status       : out std_logic_vector(7 downto 0);
    ready        : out std_logic;
    busy         : out std_logic);
end UART_block;

-- CLKS_PER_BIT, CLKS_PER_SAMPLE and CLKS_IDLE count the clocks of a bit,
-- of a sixteenth of a bit and of two bits.
-- write DATA_PORT   send the byte (when the transmitter is not busy)
-- read  DATA_PORT   the byte received last; reading it clears "ready"
-- read  STATUS_PORT bit 0: a byte was received ("ready")
--                   bit 1: the transmitter is busy
--                   bit 2: the receive line is idle (CLKS_IDLE clocks high)

architecture rtl of UART_block is

  component UART_Basic_Tx
    generic (CLKS_PER_BIT : integer);
    port (
      clk   : in  std_logic;
      reset : in  std_logic;
      start : in  std_logic;
      data  : in  std_logic_vector(7 downto 0);
      tx    : out std_logic;
      busy  : out std_logic);
  end component;

  signal rx_byte    : std_logic_vector(7 downto 0);
  signal rx_valid   : std_logic;
  signal have_byte  : std_logic := '0';
  signal tx_start   : std_logic;
  signal tx_busy    : std_logic;
  signal line_idle  : std_logic;
  -- Clocks the receive line has been high, up to two bit times.
------------------------------------------------------------------------------
------------------------------------------------------------------------------
--------------------
  subtype idle_range is integer range 0 to 5208 ;
  signal idle_count : idle_range := 0;

  component UART_Basic_Rx
    generic (
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------
    CLKS_PER_BIT : integer := 2604 ;
    TICK_CLKS : integer := 162  );
    port (
      clk   : in  std_logic;
      reset : in  std_logic;
      rx    : in  std_logic;
      data  : out std_logic_vector(7 downto 0);
      valid : out std_logic);
  end component;

begin

  assert CLKS_IDLE = idle_range'high
    report "UART_block: CLKS_IDLE differs from the generated idle limit" severity failure;

  transmitter : UART_Basic_Tx
    generic map (CLKS_PER_BIT => CLKS_PER_BIT)
    port map (clk => clk, reset => reset, start => tx_start, data => out_port, tx => tx, busy => tx_busy);

  receiver : UART_Basic_Rx
    generic map (CLKS_PER_BIT => CLKS_PER_BIT, TICK_CLKS => CLKS_PER_SAMPLE)
    port map (clk => clk, reset => reset, rx => rx, data => rx_byte, valid => rx_valid);

  tx_start <= write_strobe when port_id = DATA_PORT else '0';

  process (clk)
  begin
    if rising_edge(clk) then
      if reset = '1' then
        have_byte  <= '0';
        idle_count <= 0;
      else
        if rx_valid = '1' then
          have_byte <= '1';
        elsif read_strobe = '1' and port_id = DATA_PORT then
          have_byte <= '0';
        end if;
        if rx = '0' then
          idle_count <= 0;
        elsif idle_count /= CLKS_IDLE then
          idle_count <= idle_count + 1;
        end if;
      end if;
    end if;
  end process;

  line_idle <= '1' when idle_count = CLKS_IDLE else '0';
  rx_data   <= rx_byte;
  status    <= "00000" & line_idle & tx_busy & have_byte;
  ready     <= have_byte;
  busy      <= tx_busy;

end rtl;
