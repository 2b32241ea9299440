// The Verilog form of tap_model.vhd for the loader's Verilog test bench: the
// TAP controller of IEEE 1149.1 with its instruction register, BYPASS and
// IDCODE, and the boundary-scan primitives as the design sees them. The
// primitives reach the TAP through the instance jtag_tb.port_model, as the
// real ones are wired to the part's pins and not to the design.
`timescale 1ns / 1ps
module tap_model #(
    parameter IR_LENGTH = 6,
    parameter [IR_LENGTH - 1:0] IDCODE_OP = 6'b001001,
    parameter [IR_LENGTH - 1:0] USER1_OP = 6'b000010,
    parameter [31:0] ID = 32'h01414093) (
    input  wire tck, tms, tdi,
    output reg  tdo);

  localparam TLR = 0, IDLE = 1, SEL_DR = 2, CAP_DR = 3, SH_DR = 4, EX1_DR = 5, PAU_DR = 6, EX2_DR = 7,
             UPD_DR = 8, SEL_IR = 9, CAP_IR = 10, SH_IR = 11, EX1_IR = 12, PAU_IR = 13, EX2_IR = 14, UPD_IR = 15;
  reg [3:0] state = TLR;
  reg [IR_LENGTH - 1:0] ir = IDCODE_OP, ir_shift = 0;
  reg [31:0] dr_shift = 0;
  // The control outputs of the primitives, changed on the falling edge.
  reg capture = 0, shift = 0, update = 0, reset = 0, runtest = 0;
  wire user1 = ir == USER1_OP;
  wire user_tdo;  // the design's, through its primitive

  always @(posedge tck) begin
    case (state)
      TLR: state <= tms ? TLR : IDLE;
      IDLE: state <= tms ? SEL_DR : IDLE;
      SEL_DR: state <= tms ? SEL_IR : CAP_DR;
      CAP_DR: state <= tms ? EX1_DR : SH_DR;
      SH_DR: state <= tms ? EX1_DR : SH_DR;
      EX1_DR: state <= tms ? UPD_DR : PAU_DR;
      PAU_DR: state <= tms ? EX2_DR : PAU_DR;
      EX2_DR: state <= tms ? UPD_DR : SH_DR;
      UPD_DR: state <= tms ? SEL_DR : IDLE;
      SEL_IR: state <= tms ? TLR : CAP_IR;
      CAP_IR: state <= tms ? EX1_IR : SH_IR;
      SH_IR: state <= tms ? EX1_IR : SH_IR;
      EX1_IR: state <= tms ? UPD_IR : PAU_IR;
      PAU_IR: state <= tms ? EX2_IR : PAU_IR;
      EX2_IR: state <= tms ? UPD_IR : SH_IR;
      UPD_IR: state <= tms ? SEL_DR : IDLE;
    endcase
    case (state)
      CAP_IR: ir_shift <= 1;
      SH_IR: ir_shift <= {tdi, ir_shift[IR_LENGTH - 1:1]};
      CAP_DR: dr_shift <= ir == IDCODE_OP ? ID : 0;
      SH_DR: dr_shift <= ir == IDCODE_OP ? {tdi, dr_shift[31:1]} : {dr_shift[31:1], tdi};
      default: ;
    endcase
  end

  always @(negedge tck) begin
    if (state == TLR) ir <= IDCODE_OP;
    else if (state == UPD_IR) ir <= ir_shift;
    tdo <= state == SH_IR ? ir_shift[0] : state == SH_DR ? (user1 ? user_tdo : dr_shift[0]) : 1'bz;
    capture <= state == CAP_DR;
    shift <= state == SH_DR;
    update <= state == UPD_DR;
    reset <= state == TLR;
    runtest <= state == IDLE;
  end
endmodule

// DRCK follows TCK while USER1 is selected and the state is Capture-DR or
// Shift-DR, and stays high otherwise.
module BSCAN_SPARTAN3 (
    output wire CAPTURE, DRCK1, DRCK2, RESET, SEL1, SEL2, SHIFT, TDI, UPDATE,
    input  wire TDO1, TDO2);
  assign CAPTURE = jtag_tb.port_model.capture;
  assign DRCK1 = jtag_tb.port_model.user1 && (jtag_tb.port_model.capture || jtag_tb.port_model.shift)
                 ? jtag_tb.port_model.tck : 1'b1;
  assign DRCK2 = 1'b1;
  assign RESET = jtag_tb.port_model.reset;
  assign SEL1 = jtag_tb.port_model.user1;
  assign SEL2 = 1'b0;
  assign SHIFT = jtag_tb.port_model.shift;
  assign TDI = jtag_tb.port_model.tdi;
  assign UPDATE = jtag_tb.port_model.update;
  assign jtag_tb.port_model.user_tdo = TDO1;
endmodule

module BSCAN_SPARTAN6 #(parameter JTAG_CHAIN = 1) (
    output wire CAPTURE, DRCK, RESET, RUNTEST, SEL, SHIFT, TCK, TDI, TMS, UPDATE,
    input  wire TDO);
  assign CAPTURE = jtag_tb.port_model.capture;
  assign DRCK = jtag_tb.port_model.user1 && (jtag_tb.port_model.capture || jtag_tb.port_model.shift)
                ? jtag_tb.port_model.tck : 1'b1;
  assign RESET = jtag_tb.port_model.reset;
  assign RUNTEST = jtag_tb.port_model.runtest;
  assign SEL = jtag_tb.port_model.user1;
  assign SHIFT = jtag_tb.port_model.shift;
  assign TCK = jtag_tb.port_model.tck;
  assign TDI = jtag_tb.port_model.tdi;
  assign TMS = jtag_tb.port_model.tms;
  assign UPDATE = jtag_tb.port_model.update;
  assign jtag_tb.port_model.user_tdo = TDO;
endmodule

module BSCANE2 #(parameter JTAG_CHAIN = 1) (
    output wire CAPTURE, DRCK, RESET, RUNTEST, SEL, SHIFT, TCK, TDI, TMS, UPDATE,
    input  wire TDO);
  assign CAPTURE = jtag_tb.port_model.capture;
  assign DRCK = jtag_tb.port_model.user1 && (jtag_tb.port_model.capture || jtag_tb.port_model.shift)
                ? jtag_tb.port_model.tck : 1'b1;
  assign RESET = jtag_tb.port_model.reset;
  assign RUNTEST = jtag_tb.port_model.runtest;
  assign SEL = jtag_tb.port_model.user1;
  assign SHIFT = jtag_tb.port_model.shift;
  assign TCK = jtag_tb.port_model.tck;
  assign TDI = jtag_tb.port_model.tdi;
  assign TMS = jtag_tb.port_model.tms;
  assign UPDATE = jtag_tb.port_model.update;
  assign jtag_tb.port_model.user_tdo = TDO;
endmodule
