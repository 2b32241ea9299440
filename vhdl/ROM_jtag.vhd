-- Program ROM template with a JTAG loader: 1024 words of 18 bits for the
-- kcpsm3 processor, reloadable over JTAG without building the design again.
--
-- The assembler fills it in for a source that names it, for example
--     VHDL "ROM_jtag.vhd", "Pico.vhd", "Pico"
-- and its SVF directive writes the file that reloads it (OpenOCD: svf
-- FILE). Nothing above the begin marker reaches the output.
--
-- The second port of the ROM is written from the USER1 register of the
-- part's boundary-scan primitive: BSCAN_SPARTAN3 for Spartan-3 and
-- Spartan-3E, BSCAN_SPARTAN6 for Spartan-6, BSCANE2 for 7-series parts,
-- chosen by the generic family. Every data scan of the SVF file is one
-- word: its low data_width bits are the word, the address_width bits above
-- them the address (the "Data width" and "Address width" of the JTAG
-- chain). The word is written when the scan is updated. While USER1 is the
-- instruction, proc_reset is high and the ROM gives JUMP 000 at every
-- address, so that the processor starts the new program from address 0 when
-- the player leaves USER1: OR proc_reset into the processor's reset for a
-- whole reset (a design that leaves it open gets the jump alone, with the
-- registers as they were). clk must run at least four times as fast as TCK.
{begin template}
-- {name}: program ROM for {pico} with a JTAG loader, filled in by the assembler.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity {name} is
  generic (
    family        : string   := "SPARTAN3";  -- "SPARTAN3", "SPARTAN3E", "SPARTAN6" or "7SERIES"
    data_width    : positive := 18;
    address_width : positive := 16);
  port (
    address     : in  std_logic_vector(9 downto 0);
    instruction : out std_logic_vector(17 downto 0);
    clk         : in  std_logic;
    proc_reset  : out std_logic);
end {name};

architecture rom of {name} is
  type rom_type is array (0 to 1023) of std_logic_vector(17 downto 0);
  subtype init_string is bit_vector(255 downto 0);

  -- Bits 15..0: sixteen words a string, the highest address leftmost.
  type init_array is array (0 to 63) of init_string;
  constant init : init_array := (
    X"{INIT_00}",
    X"{INIT_01}",
    X"{INIT_02}",
    X"{INIT_03}",
    X"{INIT_04}",
    X"{INIT_05}",
    X"{INIT_06}",
    X"{INIT_07}",
    X"{INIT_08}",
    X"{INIT_09}",
    X"{INIT_0A}",
    X"{INIT_0B}",
    X"{INIT_0C}",
    X"{INIT_0D}",
    X"{INIT_0E}",
    X"{INIT_0F}",
    X"{INIT_10}",
    X"{INIT_11}",
    X"{INIT_12}",
    X"{INIT_13}",
    X"{INIT_14}",
    X"{INIT_15}",
    X"{INIT_16}",
    X"{INIT_17}",
    X"{INIT_18}",
    X"{INIT_19}",
    X"{INIT_1A}",
    X"{INIT_1B}",
    X"{INIT_1C}",
    X"{INIT_1D}",
    X"{INIT_1E}",
    X"{INIT_1F}",
    X"{INIT_20}",
    X"{INIT_21}",
    X"{INIT_22}",
    X"{INIT_23}",
    X"{INIT_24}",
    X"{INIT_25}",
    X"{INIT_26}",
    X"{INIT_27}",
    X"{INIT_28}",
    X"{INIT_29}",
    X"{INIT_2A}",
    X"{INIT_2B}",
    X"{INIT_2C}",
    X"{INIT_2D}",
    X"{INIT_2E}",
    X"{INIT_2F}",
    X"{INIT_30}",
    X"{INIT_31}",
    X"{INIT_32}",
    X"{INIT_33}",
    X"{INIT_34}",
    X"{INIT_35}",
    X"{INIT_36}",
    X"{INIT_37}",
    X"{INIT_38}",
    X"{INIT_39}",
    X"{INIT_3A}",
    X"{INIT_3B}",
    X"{INIT_3C}",
    X"{INIT_3D}",
    X"{INIT_3E}",
    X"{INIT_3F}");
  -- Bits 17 and 16: two bits a word, 128 words a string.
  type parity_array is array (0 to 7) of init_string;
  constant initp : parity_array := (
    X"{INITP_00}",
    X"{INITP_01}",
    X"{INITP_02}",
    X"{INITP_03}",
    X"{INITP_04}",
    X"{INITP_05}",
    X"{INITP_06}",
    X"{INITP_07}");
  function contents return rom_type is
    variable rom : rom_type;
    variable word : bit_vector(17 downto 0);
  begin
    for a in rom'range loop
      word(15 downto 0) := init(a / 16)(16 * (a mod 16) + 15 downto 16 * (a mod 16));
      word(17 downto 16) := initp(a / 128)(2 * (a mod 128) + 1 downto 2 * (a mod 128));
      rom(a) := to_stdlogicvector(word);
    end loop;
    return rom;
  end function;

  signal memory : rom_type := contents;

  component BSCAN_SPARTAN3
    port (
      CAPTURE, DRCK1, DRCK2, RESET, SEL1, SEL2, SHIFT, TDI, UPDATE : out std_logic;
      TDO1, TDO2 : in std_logic);
  end component;
  component BSCAN_SPARTAN6
    generic (JTAG_CHAIN : integer := 1);
    port (
      CAPTURE, DRCK, RESET, RUNTEST, SEL, SHIFT, TCK, TDI, TMS, UPDATE : out std_logic;
      TDO : in std_logic);
  end component;
  component BSCANE2
    generic (JTAG_CHAIN : integer := 1);
    port (
      CAPTURE, DRCK, RESET, RUNTEST, SEL, SHIFT, TCK, TDI, TMS, UPDATE : out std_logic;
      TDO : in std_logic);
  end component;

  constant scan_bits : positive := data_width + address_width;
  -- What the processor reads while a program is loaded: JUMP 000 of kcpsm3.
  constant jump_0 : std_logic_vector(17 downto 0) := "11" & X"4000";

  -- JTAG side: DRCK clocks the scan register while SHIFT is high; the rising
  -- edge of UPDATE with USER1 selected takes the scan, and a toggle tells
  -- the clk side that a word is there.
  signal drck, sel, shift, update, jtag_tdi : std_logic;
  signal scan     : std_logic_vector(scan_bits - 1 downto 0) := (others => '0');
  signal taken    : std_logic_vector(scan_bits - 1 downto 0) := (others => '0');
  signal toggle   : std_logic := '0';

  -- clk side.
  signal toggle_sync : std_logic_vector(2 downto 0) := (others => '0');
  signal sel_sync    : std_logic_vector(1 downto 0) := (others => '0');

  function word_of(s : std_logic_vector) return std_logic_vector is
    variable w : std_logic_vector(17 downto 0) := (others => '0');
  begin
    for b in 0 to 17 loop
      if b < data_width then
        w(b) := s(s'low + b);
      end if;
    end loop;
    return w;
  end function;

  function address_of(s : std_logic_vector) return natural is
    variable a : natural := 0;
  begin
    -- Only the bits the memory has; higher address bits are not looked at.
    for b in 9 downto 0 loop
      a := a * 2;
      if b < address_width and s(s'low + data_width + b) = '1' then
        a := a + 1;
      end if;
    end loop;
    return a;
  end function;
begin
  assert family = "SPARTAN3" or family = "SPARTAN3E" or family = "SPARTAN6" or family = "7SERIES"
    report "{name}: family must be SPARTAN3, SPARTAN3E, SPARTAN6 or 7SERIES" severity failure;

  spartan3 : if family = "SPARTAN3" or family = "SPARTAN3E" generate
    bscan : BSCAN_SPARTAN3
      port map (CAPTURE => open, DRCK1 => drck, DRCK2 => open, RESET => open, SEL1 => sel, SEL2 => open,
                SHIFT => shift, TDI => jtag_tdi, UPDATE => update, TDO1 => scan(0), TDO2 => '0');
  end generate;
  spartan6 : if family = "SPARTAN6" generate
    bscan : BSCAN_SPARTAN6
      generic map (JTAG_CHAIN => 1)
      port map (CAPTURE => open, DRCK => drck, RESET => open, RUNTEST => open, SEL => sel, SHIFT => shift,
                TCK => open, TDI => jtag_tdi, TMS => open, UPDATE => update, TDO => scan(0));
  end generate;
  series7 : if family = "7SERIES" generate
    bscan : BSCANE2
      generic map (JTAG_CHAIN => 1)
      port map (CAPTURE => open, DRCK => drck, RESET => open, RUNTEST => open, SEL => sel, SHIFT => shift,
                TCK => open, TDI => jtag_tdi, TMS => open, UPDATE => update, TDO => scan(0));
  end generate;

  shifting : process (drck)
  begin
    if rising_edge(drck) then
      if sel = '1' and shift = '1' then
        scan <= jtag_tdi & scan(scan_bits - 1 downto 1);
      end if;
    end if;
  end process;

  updating : process (update)
  begin
    if rising_edge(update) then
      if sel = '1' then
        taken <= scan;
        toggle <= not toggle;
      end if;
    end if;
  end process;

  writing : process (clk)
  begin
    if rising_edge(clk) then
      toggle_sync <= toggle_sync(1 downto 0) & toggle;
      sel_sync <= sel_sync(0) & sel;
      if toggle_sync(2) /= toggle_sync(1) then
        memory(address_of(taken)) <= word_of(taken);
      end if;
      if sel_sync(1) = '1' then
        instruction <= jump_0;
      else
        instruction <= memory(to_integer(unsigned(address)));
      end if;
    end if;
  end process;

  proc_reset <= sel_sync(1);
end rom;
