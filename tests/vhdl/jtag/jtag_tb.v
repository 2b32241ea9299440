// The Verilog test bench of the JTAG loader ROM (rom_jtag_1024.v): plays an
// SVF file, as tarvik-asm wrote it, through the TAP model into the ROM (the
// chain holds the target alone), then reads every word through the ROM's
// address port and compares it with the WORDS file of the same program,
// loaded with $readmemh. Writes to RESULT_FILE:
//   IDCODE <bad bits>           bits of a TDO check that differed
//   LOADING <1 or 0>            whether proc_reset was high while loading
//   HOLD <1 or 0>               whether the ROM then gave JUMP 000
//   RESET_AFTER <1 or 0>        proc_reset after the file
//   ROM <wrong words>           words that differ from the WORDS file
`timescale 1ns / 1ps
module jtag_tb;
  parameter FAMILY = "SPARTAN6";
  parameter DATA_WIDTH = 18;
  parameter ADDRESS_WIDTH = 16;
  parameter SVF_FILE = "prog.svf";
  parameter WORDS_FILE = "prog.words";
  parameter RESULT_FILE = "result.txt";

  reg clk = 0, tck = 0, tms = 0, tdi = 0;
  wire tdo;
  reg [9:0] address = 0;
  wire [17:0] instruction;
  wire proc_reset;
  always #5 clk = ~clk;

  tap_model port_model (.tck(tck), .tms(tms), .tdi(tdi), .tdo(tdo));
  prog #(.FAMILY(FAMILY), .DATA_WIDTH(DATA_WIDTH), .ADDRESS_WIDTH(ADDRESS_WIDTH)) program_rom (
      .address(address), .instruction(instruction), .clk(clk), .proc_reset(proc_reset));

  integer bad_tdo = 0, loading = 0, held = 0, in_reset = 0;
  reg seen;

  // One TCK cycle; TDO is sampled before the rising edge.
  task clock(input tms_value, input tdi_value);
    begin
      tms = tms_value;
      tdi = tdi_value;
      #40 seen = tdo;
      tck = 1;
      #40 tck = 0;
      if (proc_reset === 1'b1) begin
        loading = 1;
        if (instruction === 18'h34000) held = 1;
      end
    end
  endtask

  // SIR or SDR from Run-Test/Idle, back to Run-Test/Idle.
  task scan(input ir, input integer length, input [63:0] data, input check, input [63:0] expect,
            input [63:0] mask);
    integer b;
    begin
      if (in_reset) begin clock(0, 0); in_reset = 0; end
      clock(1, 0);              // Select-DR-Scan
      if (ir) clock(1, 0);      // Select-IR-Scan
      clock(0, 0);              // Capture
      clock(0, 0);              // Shift
      for (b = 0; b < length; b = b + 1) begin
        clock(b == length - 1, data[b]);  // to Exit1 with the last bit
        if (check && mask[b] && seen !== expect[b]) bad_tdo = bad_tdo + 1;
      end
      clock(1, 0);              // Update
      clock(0, 0);              // Run-Test/Idle
    end
  endtask

  reg [17:0] expected [0:1023];
  reg [8 * 256:1] line;
  reg [8 * 16:1] command, word1, word2;
  reg [63:0] v_tdi, v_smask, v_tdo, v_mask;
  integer svf, result, length, fields, a, wrong, i;
  initial begin
    svf = $fopen(SVF_FILE, "r");
    if (svf == 0) begin $display("cannot open %0s", SVF_FILE); $finish; end
    while ($fgets(line, svf)) begin
      command = 0;
      fields = $sscanf(line, "%s", command);
      if (fields < 1 || command[8 * 2:1] == "//" || command == "//") begin
      end else if (command == "STATE") begin
        fields = $sscanf(line, "%s %s %s", command, word1, word2);
        if (word1 == "RESET") begin
          for (i = 0; i < 5; i = i + 1) clock(1, 0);
          in_reset = 1;
        end
        if (word1 == "IDLE" || (fields == 3 && word2 == "IDLE")) begin
          if (in_reset) begin clock(0, 0); in_reset = 0; end
        end
      end else if (command == "SIR" || command == "SDR") begin
        fields = $sscanf(line, "%s %d TDI (%h) SMASK (%h) TDO (%h) MASK (%h)", command, length, v_tdi, v_smask,
                         v_tdo, v_mask);
        if (fields < 3) begin $display("cannot read: %0s", line); $finish; end
        scan(command == "SIR", length, v_tdi, fields >= 5, v_tdo, fields >= 6 ? v_mask : ~64'h0);
      end else if (command == "HIR" || command == "HDR" || command == "TIR" || command == "TDR") begin
        fields = $sscanf(line, "%s %d", command, length);
        if (length != 0) begin $display("the bench's chain holds the target alone"); $finish; end
      end else if (command == "TRST" || command == "TRST OFF;" || command == "ENDIR" || command == "ENDDR") begin
      end else begin
        $display("unknown command: %0s", line);
        $finish;
      end
    end
    $fclose(svf);

    result = $fopen(RESULT_FILE, "w");
    $fdisplay(result, "IDCODE %0d", bad_tdo);
    $fdisplay(result, "LOADING %0d", loading);
    $fdisplay(result, "HOLD %0d", held);
    repeat (8) @(posedge clk);
    $fdisplay(result, "RESET_AFTER %0d", proc_reset === 1'b1);

    $readmemh(WORDS_FILE, expected);
    wrong = 0;
    for (a = 0; a < 1024; a = a + 1) begin
      address = a;
      @(posedge clk);
      @(posedge clk);
      #1;
      if (instruction !== expected[a]) begin
        if (wrong < 5) $display("ROM word %0d is %h, the file has %h", a, instruction, expected[a]);
        wrong = wrong + 1;
      end
    end
    $fdisplay(result, "ROM %0d", wrong);
    $fclose(result);
    $finish;
  end
endmodule
