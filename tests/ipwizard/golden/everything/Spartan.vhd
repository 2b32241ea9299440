-- Picoblaze 3 system: top level
library ieee;
use ieee.std_logic_1164.all;
use work.all;

entity Spartan is
  port (
    clk : in  std_logic;  -- 25 MHz
    btn : in  std_logic_vector(3 downto 0);
--
    led : out std_logic_vector(7 downto 0);
    -- serial line of the UART
----------
    tx  : out std_logic;
    -- (the separator below goes with the LCD pins)
----
    rx  : in  std_logic              ;  -- LCD pins follow
    -- character LCD on a 4-bit bus   
    lcd_e  : out std_logic;                  -- enable strobe
    lcd_rs : out std_logic;                  -- register select
    lcd_rw : out std_logic;                  -- read/write
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------
    lcd_db : out std_logic_vector(7 downto 4)
  );
end Spartan;

architecture rtl of Spartan is

  subtype byte is std_logic_vector(7 downto 0);

  -- UART: a receiver and a transmitter behind a data and a status port.
------------------------------
  component UART_block generic (
------------------
    DATA_PORT : byte := X"3f";
---------------------------------------------------------------
    STATUS_PORT : byte := X"3E";
------------------------------
    CLKS_PER_BIT : integer := 2604 ;
---------------------------------------------------
    CLKS_PER_SAMPLE : integer := 162  ;
    CLKS_IDLE : integer);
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
  end component;
  signal uart_rx_data, uart_status : std_logic_vector(7 downto 0);
  signal uart_data, uart_stat      : std_logic_vector(7 downto 0);
  signal uart_ready, uart_busy     : std_logic;
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
----------
  -- end of the UART declarations

  -- The processor. Its program ROM (entity Pico, file Pico.vhd) is written
  -- by the assembler from ROM_blank.vhd when Pico.psm is assembled.
  component kcpsm3 port (
    address : out std_logic_vector(9 downto 0);
    instruction : in std_logic_vector(17 downto 0);
    port_id : out byte; write_strobe : out std_logic; out_port : out byte;
    read_strobe : out std_logic; in_port : in byte;
    interrupt : in std_logic; interrupt_ack : out std_logic;
    reset : in std_logic; clk : in std_logic);
  end component;

  -- LCD: data and control registers driving the display's pins.
---------------------------------
  component LCD generic (
------------------------
    DATA_PORT : byte := X"a0";
--------------------------------------------------------------------
    CONTROL_PORT : byte := X"A1");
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
  end component;
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
-----------------------
  -- end of the LCD declarations

  -- Interrupt controller: buttons raise interrupts.
-----------------
  component Int_cont generic (
--------------------
    PORT_ADDRESS : byte := X"7c");
    port (
      clk           : in  std_logic;
      reset         : in  std_logic;
      port_id       : in  std_logic_vector(7 downto 0);
      write_strobe  : in  std_logic;
      out_port      : in  std_logic_vector(7 downto 0);
      sources       : in  std_logic_vector(2 downto 0);
      interrupt_ack : in  std_logic;
      pending       : out std_logic_vector(7 downto 0);
      irq           : out std_logic);
  end component;
  signal int_pending, int_data : std_logic_vector(7 downto 0);
  signal int_irq               : std_logic;
--------------
  -- end of the interrupt declarations
   component rom_top generic (
----------------------
    PORT_ADDRESS : byte := X"0d");
    port (clk : in std_logic; port_id : in byte; write_strobe : in std_logic;
          out_port : in byte; data : out byte);
  end component;
-------------
  signal rom_q, rom_data : byte;

  -- Port addresses and UART timing, as generated.
------------------
  constant UART_DATA_PORT                         : byte := X"3f";
  constant UART_STATUS_PORT                       : byte := X"3E";
  constant LCD_DATA_PORT                          : byte := X"a0";
  constant LCD_CONTROL_PORT                       : byte := X"A1";
  constant INT_PORT                               : byte := X"7c";
  constant ROM_PORT                            : byte := X"0d";
  constant UART_BIT_CLKS  : integer := 2604 ;   
  constant UART_TICK_CLKS : integer := 162  ;

  component Pico
    port (
      address     : in  std_logic_vector(9 downto 0);
      instruction : out std_logic_vector(17 downto 0);
      clk         : in  std_logic);
  end component;

  signal address                  : std_logic_vector(9 downto 0);
  signal instruction              : std_logic_vector(17 downto 0);
  signal port_id, out_port        : std_logic_vector(7 downto 0);
  signal in_port                  : std_logic_vector(7 downto 0);
  signal write_strobe, read_strobe : std_logic;
  signal interrupt, interrupt_ack : std_logic;
  signal reset                    : std_logic;
  signal power_on : std_logic_vector(3 downto 0) := "1111";

begin

  reset <= btn(0) or power_on(3);

---------
  uart : UART_block
    generic map (DATA_PORT => UART_DATA_PORT, STATUS_PORT => UART_STATUS_PORT,
                 CLKS_PER_BIT => UART_BIT_CLKS, CLKS_PER_SAMPLE => UART_TICK_CLKS,
                 CLKS_IDLE => 2 * UART_BIT_CLKS)
    port map (clk, reset, port_id, write_strobe, read_strobe, out_port, rx, tx,
              uart_rx_data, uart_status, uart_ready, uart_busy);
  uart_data <= uart_rx_data when port_id = UART_DATA_PORT else X"00";
------------------------------------------------------
  uart_stat <= uart_status when port_id = UART_STATUS_PORT else X"00";

  processor : kcpsm3
    port map (address, instruction, port_id, write_strobe, out_port, read_strobe,
              in_port, interrupt, interrupt_ack, reset, clk);
  program : Pico port map (address, instruction, clk);
  -- power-on reset: four clocks
  power_on <= power_on(2 downto 0) & '0' when rising_edge(clk);

----------
  display : LCD
    generic map (DATA_PORT => LCD_DATA_PORT, CONTROL_PORT => LCD_CONTROL_PORT)
    port map (clk, reset, port_id, write_strobe, out_port,
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
------------------------------------------------------------------------------
-------------------------------------------------------
              lcd_e, lcd_rs, lcd_rw, lcd_db);
  interrupts : Int_cont
    generic map (PORT_ADDRESS => INT_PORT)
    port map (clk, reset, port_id, write_strobe, out_port, btn(3 downto 1),
              interrupt_ack, int_pending, int_irq);
-----------------------------------------------------------------------------
--
  int_data <= int_pending when port_id = INT_PORT else X"00";
   rom : rom_top
    generic map (PORT_ADDRESS => ROM_PORT)
---------------------------------------------------------------
    port map (clk, port_id, write_strobe, out_port, rom_q);
  -- Each clock: byte read, LEDs, interrupt.
  gather : process
    variable rd, lt : byte; variable ir, u : std_logic;
  begin
    wait until rising_edge(clk);
    rd := X"00"; lt := rd; ir := '0'; u := '0';
----
    rd := rd or uart_data;
--------
    rd := rd or uart_stat;  
    lt(1) := rx;
--
    lt(2) := uart_ready;
------
    lt(3) := uart_busy;
---
    u := '1';  
    rd := rd or int_data;
--------
    ir := int_irq;
---
    lt(4) := ir; 
    rd := rd or rom_data;  
    lt(5) := rom_q(0);
--
    lt(6) := rom_q(7);
    lt(7) := u;  -- the design has a UART
    in_port <= rd;
    interrupt <= ir;
    led <= lt;
  end process;

  -- The ROM block's byte, when its port is addressed.
------------------------------------------------------------------------------
-----------------------------------------------------------
  rom_data <= rom_q when port_id = ROM_PORT else X"00";                                                                                                                                            

end rtl;
