-- Program ROM template: 1024 words of 18 bits for the kcpsm3 processor.
--
-- The assembler fills it in for a source that names it, for example
--     VHDL "ROM_blank.vhd", "Pico.vhd", "Pico"
-- Nothing above the begin marker reaches the output. The entity name, the
-- processor variant and the initialisation strings are filled in. The ROM is
-- a constant array read at the rising clock edge, which synthesis tools map
-- onto one block RAM without a vendor library.
{begin template}
-- {name}: program ROM for {pico}, filled in by the assembler.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity {name} is
  port (
    address     : in  std_logic_vector(9 downto 0);
    instruction : out std_logic_vector(17 downto 0);
    clk         : in  std_logic);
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

  -- Bits 17..16: 128 words a string, two bits a word.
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
    variable rom  : rom_type;
    variable word : bit_vector(17 downto 0);
  begin
    for a in rom'range loop
      word(15 downto 0)  := init(a / 16)(16 * (a mod 16) + 15 downto 16 * (a mod 16));
      word(17 downto 16) := initp(a / 128)(2 * (a mod 128) + 1 downto 2 * (a mod 128));
      rom(a) := to_stdlogicvector(word);
    end loop;
    return rom;
  end function;

  constant program : rom_type := contents;
begin
  process (clk)
  begin
    if rising_edge(clk) then
      instruction <= program(to_integer(unsigned(address)));
    end if;
  end process;
end rom;
