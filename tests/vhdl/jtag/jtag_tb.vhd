-- Test bench of the JTAG loader ROM: plays an SVF file, as tarvik-asm wrote
-- it, through the TAP model into the ROM (the chain holds the target alone),
-- then reads the ROM through its address port and compares every word with
-- the WORDS file of the same program, then lets kcpsm3 run from a reset and
-- writes its port writes to `result_file`:
--   IDCODE <bad bits>           bits of a TDO check that differed
--   LOADING <1 or 0>            whether proc_reset was high while loading
--   HOLD <1 or 0>               whether the ROM then gave JUMP 000 at address 0
--   RESET_AFTER <1 or 0>        proc_reset after the file
--   ROM <wrong words>           words that differ from the WORDS file
--   OUT <port> <value>          every port write, in hex
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use std.textio.all;

entity jtag_tb is
  generic (
    svf_file      : string := "prog.svf";
    words_file    : string := "prog.words";
    result_file   : string := "result.txt";
    family        : string := "SPARTAN6";
    data_width    : positive := 18;
    address_width : positive := 16;
    run_cycles    : natural := 2000);
end jtag_tb;

architecture bench of jtag_tb is
  constant clk_half : time := 5 ns;
  constant tck_half : time := 40 ns;

  signal clk            : std_logic := '0';
  signal tck, tms, tdi  : std_logic := '0';
  signal tdo            : std_logic;
  signal cpu_address    : std_logic_vector(9 downto 0);
  signal check_address  : std_logic_vector(9 downto 0) := (others => '0');
  signal rom_address    : std_logic_vector(9 downto 0);
  signal checking       : boolean := false;
  signal instruction    : std_logic_vector(17 downto 0);
  signal proc_reset     : std_logic;
  signal hold           : std_logic := '1';
  signal cpu_reset      : std_logic;
  signal port_id        : std_logic_vector(7 downto 0);
  signal out_port       : std_logic_vector(7 downto 0);
  signal write_strobe   : std_logic;
  signal read_strobe    : std_logic;
  signal interrupt_ack  : std_logic;
  signal done           : boolean := false;

  component prog
    generic (family : string; data_width, address_width : positive);
    port (
      address     : in  std_logic_vector(9 downto 0);
      instruction : out std_logic_vector(17 downto 0);
      clk         : in  std_logic;
      proc_reset  : out std_logic);
  end component;

  function hex_image(v : std_logic_vector) return string is
    constant digits : string(1 to 16) := "0123456789ABCDEF";
    constant n : std_logic_vector(v'length - 1 downto 0) := v;
    variable s : string(1 to v'length / 4);
  begin
    for i in s'range loop
      s(i) := digits(to_integer(unsigned(n(n'left - 4 * (i - 1) downto n'left - 4 * (i - 1) - 3))) + 1);
    end loop;
    return s;
  end function;
begin
  clk <= not clk after clk_half when not done else clk;

  port_model : entity work.tap_model port map (tck => tck, tms => tms, tdi => tdi, tdo => tdo);

  rom_address <= check_address when checking else cpu_address;
  program : prog
    generic map (family => family, data_width => data_width, address_width => address_width)
    port map (address => rom_address, instruction => instruction, proc_reset => proc_reset, clk => clk);

  cpu_reset <= hold or proc_reset;
  processor : entity work.kcpsm3
    port map (
      address => cpu_address, instruction => instruction, port_id => port_id, write_strobe => write_strobe,
      out_port => out_port, read_strobe => read_strobe, in_port => (others => '0'), interrupt => '0',
      interrupt_ack => interrupt_ack, reset => cpu_reset, clk => clk);

  run : process
    file svf         : text open read_mode is svf_file;
    file words       : text open read_mode is words_file;
    file result      : text open write_mode is result_file;
    variable l, r    : line;
    variable in_reset : boolean := false;
    variable loading  : std_logic := '0';
    variable held     : std_logic := '0';
    variable bad_tdo  : natural := 0;
    variable wrong    : natural := 0;

    -- One TCK cycle; TDO is sampled before the rising edge.
    procedure clock(tms_value, tdi_value : std_logic; seen : out std_logic) is
    begin
      tms <= tms_value;
      tdi <= tdi_value;
      wait for tck_half;
      seen := tdo;
      tck <= '1';
      wait for tck_half;
      tck <= '0';
      if proc_reset = '1' then
        loading := '1';
        if instruction = "11" & X"4000" then
          held := '1';
        end if;
      end if;
    end procedure;

    procedure clock(tms_value : std_logic) is
      variable seen : std_logic;
    begin
      clock(tms_value, '0', seen);
    end procedure;

    -- The next word of a line: letters, digits, or one of ( ) ;
    procedure next_token(variable s : inout line; variable token : inout line) is
      variable c : character;
      variable good : boolean;
    begin
      token := new string'("");
      loop
        exit when s'length = 0;
        c := s(s'left);
        exit when c /= ' ' and c /= HT and c /= CR;
        read(s, c, good);
      end loop;
      if s'length = 0 then
        return;
      end if;
      c := s(s'left);
      if c = '(' or c = ')' or c = ';' then
        read(s, c, good);
        token := new string'((1 => c));
        return;
      end if;
      while s'length > 0 loop
        c := s(s'left);
        exit when c = ' ' or c = HT or c = CR or c = '(' or c = ')' or c = ';';
        read(s, c, good);
        write(token, c);
      end loop;
    end procedure;

    function hex_value(c : character) return natural is
    begin
      case c is
        when '0' to '9' => return character'pos(c) - character'pos('0');
        when 'A' to 'F' => return character'pos(c) - character'pos('A') + 10;
        when 'a' to 'f' => return character'pos(c) - character'pos('a') + 10;
        when others => report "not a hex digit: " & c severity failure; return 0;
      end case;
    end function;

    -- "( hex )" after a keyword: the bits, bit 0 rightmost.
    subtype bits_type is std_logic_vector(0 to 1023);
    procedure hex_bits(variable s : inout line; variable bits : out bits_type) is
      variable token : line;
      variable v : natural;
      variable at : natural := 0;
    begin
      bits := (others => '0');
      next_token(s, token);
      assert token.all = "(" report "( expected" severity failure;
      next_token(s, token);
      for i in token.all'reverse_range loop
        v := hex_value(token(i));
        for b in 0 to 3 loop
          if (v / 2 ** b) mod 2 = 1 then bits(at + b) := '1'; end if;
        end loop;
        at := at + 4;
      end loop;
      next_token(s, token);
      assert token.all = ")" report ") expected" severity failure;
    end procedure;

    -- SIR or SDR from Run-Test/Idle, back to Run-Test/Idle.
    procedure scan(ir : boolean; length : natural; variable s : inout line) is
      variable token : line;
      variable data, expect, mask, ignored : bits_type := (others => '0');
      variable check : boolean := false;
      variable seen : std_logic;
    begin
      mask := (others => '1');
      loop
        next_token(s, token);
        exit when token.all = ";" or token.all = "";
        if token.all = "TDI" then hex_bits(s, data);
        elsif token.all = "TDO" then hex_bits(s, expect); check := true;
        elsif token.all = "MASK" then hex_bits(s, mask);
        elsif token.all = "SMASK" then hex_bits(s, ignored);
        else report "unknown word in a scan: " & token.all severity failure;
        end if;
      end loop;
      if in_reset then clock('0'); in_reset := false; end if;
      clock('1');                        -- Select-DR-Scan
      if ir then clock('1'); end if;     -- Select-IR-Scan
      clock('0');                        -- Capture
      clock('0');                        -- Shift
      for b in 0 to length - 1 loop
        if b = length - 1 then clock('1', data(b), seen); else clock('0', data(b), seen); end if;  -- to Exit1 at the end
        if check and mask(b) = '1' and seen /= expect(b) then bad_tdo := bad_tdo + 1; end if;
      end loop;
      clock('1');                        -- Update
      clock('0');                        -- Run-Test/Idle
    end procedure;

    variable token  : line;
    variable length : integer;
    variable good   : boolean;
    variable word   : std_logic_vector(19 downto 0);
  begin
    -- Play the file.
    while not endfile(svf) loop
      readline(svf, l);
      next_token(l, token);
      next when token.all = "" or (token'length >= 2 and token(token'left to token'left + 1) = "//");
      if token.all = "STATE" then
        loop
          next_token(l, token);
          exit when token.all = ";" or token.all = "";
          if token.all = "RESET" then
            for i in 1 to 5 loop clock('1'); end loop;
            in_reset := true;
          elsif token.all = "IDLE" then
            if in_reset then clock('0'); in_reset := false; end if;
          else
            report "unknown state " & token.all severity failure;
          end if;
        end loop;
      elsif token.all = "SIR" or token.all = "SDR" then
        read(l, length, good);
        assert good report "a scan without its length" severity failure;
        scan(token.all = "SIR", length, l);
      elsif token.all = "HIR" or token.all = "HDR" or token.all = "TIR" or token.all = "TDR" then
        read(l, length, good);
        assert good and length = 0 report "the bench's chain holds the target alone" severity failure;
      elsif token.all = "TRST" or token.all = "ENDIR" or token.all = "ENDDR" then
        null;  -- no TRST pin; scans end in Run-Test/Idle
      else
        report "unknown command " & token.all severity failure;
      end if;
    end loop;
    write(r, string'("IDCODE "));
    write(r, bad_tdo);
    writeline(result, r);
    write(r, string'("LOADING "));
    write(r, std_logic'image(loading)(2));
    writeline(result, r);
    write(r, string'("HOLD "));
    write(r, std_logic'image(held)(2));
    writeline(result, r);
    -- The clk side takes the last word and lets go of the reset.
    for i in 1 to 8 loop wait until rising_edge(clk); end loop;
    write(r, string'("RESET_AFTER "));
    write(r, std_logic'image(proc_reset)(2));
    writeline(result, r);

    -- Every word of the ROM against the WORDS file.
    checking <= true;
    for a in 0 to 1023 loop
      check_address <= std_logic_vector(to_unsigned(a, 10));
      wait until rising_edge(clk);
      wait until rising_edge(clk);
      wait for 1 ns;
      readline(words, l);
      assert l'length >= 5 report "WORDS file ends at " & integer'image(a) severity failure;
      for d in 0 to 4 loop
        word(19 - 4 * d downto 16 - 4 * d) := std_logic_vector(to_unsigned(hex_value(l(l'left + d)), 4));
      end loop;
      if instruction /= word(17 downto 0) then
        if wrong < 5 then
          report "ROM word " & integer'image(a) & " is " & hex_image("00" & instruction) & ", the file has "
                 & hex_image(word);
        end if;
        wrong := wrong + 1;
      end if;
    end loop;
    assert endfile(words) report "the WORDS file has more than 1024 words" severity failure;
    write(r, string'("ROM "));
    write(r, wrong);
    writeline(result, r);
    checking <= false;

    -- The processor from a reset.
    wait until rising_edge(clk);
    hold <= '0';
    for i in 1 to run_cycles loop
      wait until rising_edge(clk);
      if write_strobe = '1' then
        write(r, string'("OUT "));
        write(r, hex_image(port_id));
        write(r, ' ');
        write(r, hex_image(out_port));
        writeline(result, r);
      end if;
    end loop;
    done <= true;
    wait;
  end process;
end bench;

-- The primitives of the ROM are components (synthesis puts the part's own
-- in their place); here they are the models of tap_model.vhd.
configuration jtag_tb_models of jtag_tb is
  for bench
    for program : prog
      use entity work.prog(rom);
      for rom
        for spartan3
          for bscan : BSCAN_SPARTAN3 use entity work.BSCAN_SPARTAN3(model); end for;
        end for;
        for spartan6
          for bscan : BSCAN_SPARTAN6 use entity work.BSCAN_SPARTAN6(model); end for;
        end for;
        for series7
          for bscan : BSCANE2 use entity work.BSCANE2(model); end for;
        end for;
      end for;
    end for;
  end for;
end configuration;
