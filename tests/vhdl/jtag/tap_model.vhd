-- A behavioural model of a part's JTAG port for the loader's test bench: the
-- TAP controller of IEEE 1149.1 with an instruction register, the BYPASS and
-- IDCODE registers, and the USER1 register of the design, reached through
-- the boundary-scan primitive models below (BSCAN_SPARTAN3, BSCAN_SPARTAN6,
-- BSCANE2). The port signals of those primitives live in jtag_port, as the
-- real ones are wired to the part's JTAG pins and not to the design.
--
-- As in the standard, the state changes on the rising edge of TCK, the
-- registers shift on that edge while the state is Shift-IR or Shift-DR, and
-- TDO, the instruction and the control outputs change on the falling edge.
library ieee;
use ieee.std_logic_1164.all;

package jtag_port is
  signal tck, tms, tdi     : std_logic := '0';
  signal capture, shift    : std_logic := '0';
  signal update, reset     : std_logic := '0';
  signal runtest, user1    : std_logic := '0';
  signal user_tdo          : std_logic := '0';  -- the design's TDO of USER1
end package;

library ieee;
use ieee.std_logic_1164.all;
use work.jtag_port;

entity tap_model is
  generic (
    ir_length : positive := 6;
    idcode_op : std_logic_vector := "001001";
    user1_op  : std_logic_vector := "000010";
    id        : std_logic_vector(31 downto 0) := X"01414093");
  port (
    tck, tms, tdi : in  std_logic;
    tdo           : out std_logic);
end tap_model;

architecture model of tap_model is
  type state_type is (test_logic_reset, run_test_idle, select_dr, capture_dr, shift_dr, exit1_dr, pause_dr,
                      exit2_dr, update_dr, select_ir, capture_ir, shift_ir, exit1_ir, pause_ir, exit2_ir,
                      update_ir);
  signal state : state_type := test_logic_reset;
  signal ir, ir_shift : std_logic_vector(ir_length - 1 downto 0) := idcode_op;
  signal dr_shift : std_logic_vector(31 downto 0) := (others => '0');
begin
  jtag_port.tck <= tck;
  jtag_port.tdi <= tdi;
  jtag_port.tms <= tms;

  fsm : process (tck)
  begin
    if rising_edge(tck) then
      case state is
        when test_logic_reset => if tms = '0' then state <= run_test_idle; end if;
        when run_test_idle => if tms = '1' then state <= select_dr; end if;
        when select_dr => if tms = '1' then state <= select_ir; else state <= capture_dr; end if;
        when capture_dr => if tms = '1' then state <= exit1_dr; else state <= shift_dr; end if;
        when shift_dr => if tms = '1' then state <= exit1_dr; end if;
        when exit1_dr => if tms = '1' then state <= update_dr; else state <= pause_dr; end if;
        when pause_dr => if tms = '1' then state <= exit2_dr; end if;
        when exit2_dr => if tms = '1' then state <= update_dr; else state <= shift_dr; end if;
        when update_dr => if tms = '1' then state <= select_dr; else state <= run_test_idle; end if;
        when select_ir => if tms = '1' then state <= test_logic_reset; else state <= capture_ir; end if;
        when capture_ir => if tms = '1' then state <= exit1_ir; else state <= shift_ir; end if;
        when shift_ir => if tms = '1' then state <= exit1_ir; end if;
        when exit1_ir => if tms = '1' then state <= update_ir; else state <= pause_ir; end if;
        when pause_ir => if tms = '1' then state <= exit2_ir; end if;
        when exit2_ir => if tms = '1' then state <= update_ir; else state <= shift_ir; end if;
        when update_ir => if tms = '1' then state <= select_dr; else state <= run_test_idle; end if;
      end case;

      -- The registers of the port itself; USER1 belongs to the design.
      case state is
        when capture_ir =>
          ir_shift <= (others => '0');
          ir_shift(0) <= '1';
        when shift_ir => ir_shift <= tdi & ir_shift(ir_length - 1 downto 1);
        when capture_dr =>
          if ir = idcode_op then dr_shift <= id; else dr_shift <= (others => '0'); end if;
        when shift_dr =>
          if ir = idcode_op then dr_shift <= tdi & dr_shift(31 downto 1); else dr_shift(0) <= tdi; end if;
        when others => null;
      end case;
    end if;
  end process;

  outputs : process (tck)
  begin
    if falling_edge(tck) then
      if state = test_logic_reset then
        ir <= idcode_op;
      elsif state = update_ir then
        ir <= ir_shift;
      end if;
      if state = shift_ir then
        tdo <= ir_shift(0);
      elsif state = shift_dr then
        if ir = user1_op then tdo <= jtag_port.user_tdo; else tdo <= dr_shift(0); end if;
      else
        tdo <= 'Z';
      end if;
      if state = capture_dr then jtag_port.capture <= '1'; else jtag_port.capture <= '0'; end if;
      if state = shift_dr then jtag_port.shift <= '1'; else jtag_port.shift <= '0'; end if;
      if state = update_dr then jtag_port.update <= '1'; else jtag_port.update <= '0'; end if;
      if state = test_logic_reset then jtag_port.reset <= '1'; else jtag_port.reset <= '0'; end if;
      if state = run_test_idle then jtag_port.runtest <= '1'; else jtag_port.runtest <= '0'; end if;
    end if;
  end process;

  jtag_port.user1 <= '1' when ir = user1_op else '0';
end model;

-- The boundary-scan primitives as the design sees them. DRCK follows TCK
-- while USER1 is selected and the state is Capture-DR or Shift-DR, and
-- stays high otherwise.
library ieee;
use ieee.std_logic_1164.all;
use work.jtag_port;

entity BSCAN_SPARTAN3 is
  port (
    CAPTURE, DRCK1, DRCK2, RESET, SEL1, SEL2, SHIFT, TDI, UPDATE : out std_logic;
    TDO1, TDO2 : in std_logic);
end BSCAN_SPARTAN3;

architecture model of BSCAN_SPARTAN3 is
begin
  CAPTURE <= jtag_port.capture;
  DRCK1 <= jtag_port.tck when jtag_port.user1 = '1' and (jtag_port.capture = '1' or jtag_port.shift = '1') else '1';
  DRCK2 <= '1';
  RESET <= jtag_port.reset;
  SEL1 <= jtag_port.user1;
  SEL2 <= '0';
  SHIFT <= jtag_port.shift;
  TDI <= jtag_port.tdi;
  UPDATE <= jtag_port.update;
  jtag_port.user_tdo <= TDO1;
end model;

library ieee;
use ieee.std_logic_1164.all;
use work.jtag_port;

entity BSCAN_SPARTAN6 is
  generic (JTAG_CHAIN : integer := 1);
  port (
    CAPTURE, DRCK, RESET, RUNTEST, SEL, SHIFT, TCK, TDI, TMS, UPDATE : out std_logic;
    TDO : in std_logic);
end BSCAN_SPARTAN6;

architecture model of BSCAN_SPARTAN6 is
begin
  assert JTAG_CHAIN = 1 report "the model has USER1 only" severity failure;
  CAPTURE <= jtag_port.capture;
  DRCK <= jtag_port.tck when jtag_port.user1 = '1' and (jtag_port.capture = '1' or jtag_port.shift = '1') else '1';
  RESET <= jtag_port.reset;
  RUNTEST <= jtag_port.runtest;
  SEL <= jtag_port.user1;
  SHIFT <= jtag_port.shift;
  TCK <= jtag_port.tck;
  TDI <= jtag_port.tdi;
  TMS <= jtag_port.tms;
  UPDATE <= jtag_port.update;
  jtag_port.user_tdo <= TDO;
end model;

library ieee;
use ieee.std_logic_1164.all;
use work.jtag_port;

entity BSCANE2 is
  generic (JTAG_CHAIN : integer := 1);
  port (
    CAPTURE, DRCK, RESET, RUNTEST, SEL, SHIFT, TCK, TDI, TMS, UPDATE : out std_logic;
    TDO : in std_logic);
end BSCANE2;

architecture model of BSCANE2 is
begin
  assert JTAG_CHAIN = 1 report "the model has USER1 only" severity failure;
  CAPTURE <= jtag_port.capture;
  DRCK <= jtag_port.tck when jtag_port.user1 = '1' and (jtag_port.capture = '1' or jtag_port.shift = '1') else '1';
  RESET <= jtag_port.reset;
  RUNTEST <= jtag_port.runtest;
  SEL <= jtag_port.user1;
  SHIFT <= jtag_port.shift;
  TCK <= jtag_port.tck;
  TDI <= jtag_port.tdi;
  TMS <= jtag_port.tms;
  UPDATE <= jtag_port.update;
  jtag_port.user_tdo <= TDO;
end model;
