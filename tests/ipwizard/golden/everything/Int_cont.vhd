-- Int_cont: an interrupt controller for up to three sources.
library ieee;
use ieee.std_logic_1164.all;

entity Int_cont is
  generic (
------------------------------------------------------
    PORT_ADDRESS : std_logic_vector(7 downto 0) := X"7c");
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
end Int_cont;

-- A rising edge of a source sets its pending bit and raises the interrupt;
-- the processor's acknowledge lowers it again. Reading PORT_ADDRESS gives
-- the pending bits (bits 2-0), writing it clears those written as 1.
architecture rtl of Int_cont is
  signal last    : std_logic_vector(2 downto 0) := (others => '0');
  signal flags   : std_logic_vector(2 downto 0) := (others => '0');
  signal request : std_logic := '0';
begin

  process (clk)
    variable rising : std_logic_vector(2 downto 0);
  begin
    if rising_edge(clk) then
      rising := sources and not last;
      last   <= sources;
      if reset = '1' then
        flags   <= (others => '0');
        request <= '0';
      else
        if write_strobe = '1' and port_id = PORT_ADDRESS then
          flags <= (flags and not out_port(2 downto 0)) or rising;
        else
          flags <= flags or rising;
        end if;
        if rising /= "000" then
          request <= '1';
        elsif interrupt_ack = '1' then
          request <= '0';
        end if;
      end if;
    end if;
  end process;

  pending <= "00000" & flags;
  irq     <= request;

end rtl;
