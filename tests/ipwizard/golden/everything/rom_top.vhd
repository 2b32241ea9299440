-- rom_top: a ROM block of 32 bytes behind one port.
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

entity rom_top is
  generic (
------------------------------------------------------------------------------
------------------------------------------------------------------------------
----
    PORT_ADDRESS : std_logic_vector(7 downto 0) := X"0d");
  port (
    clk          : in  std_logic;
    port_id      : in  std_logic_vector(7 downto 0);
    write_strobe : in  std_logic;
    out_port     : in  std_logic_vector(7 downto 0);
    data         : out std_logic_vector(7 downto 0));
end rom_top;

-- Writing the port sets the address (bits 4-0), reading it gives the byte
-- there. The bytes are those of MEM.COE: the text that the program sends
-- from the ROM, ending with a zero.
architecture rtl of rom_top is
  type rom_type is array (0 to 31) of std_logic_vector(7 downto 0);
  -- "Hello from the ROM block!", CR, LF, then zeros.
  constant rom : rom_type := (
    X"48", X"65", X"6C", X"6C", X"6F", X"20", X"66", X"72",
    X"6F", X"6D", X"20", X"74", X"68", X"65", X"20", X"52",
    X"4F", X"4D", X"20", X"62", X"6C", X"6F", X"63", X"6B",
    X"21", X"0D", X"0A", X"00", X"00", X"00", X"00", X"00");
  signal address : std_logic_vector(4 downto 0) := (others => '0');
begin

  process (clk)
  begin
    if rising_edge(clk) then
      if write_strobe = '1' and port_id = PORT_ADDRESS then
        address <= out_port(4 downto 0);
      end if;
    end if;
  end process;

  -- Read straight from the address, so that an IN right after the OUT
  -- that set it gets the new byte.
  data <= rom(to_integer(unsigned(address)));

end rtl;
