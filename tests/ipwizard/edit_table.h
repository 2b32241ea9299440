// The edits of a generation as the file format lists them, typed in again
// for the tests: what each peripheral writes when ticked and overwrites
// when not. The tests build the expected files from this table and the
// templates, so every byte of a generated file is checked.
#pragma once

#include <string>
#include <vector>

#include "ipwizard/engine/Generator.h"

namespace ipwizard::testing {

struct Edit {
  std::string file;
  long from, to;     // bytes from..to inclusive
  std::string what;  // a field ("A", "B", "C", "Edit1".."Edit6") or a mark character
  bool onlyWithoutLcd = false;
};

inline Edit at(const std::string& file, long offset, const std::string& field) { return {file, offset, offset, field}; }
inline Edit mark(const std::string& file, long offset, const std::string& ch) { return {file, offset, offset, ch}; }
inline Edit dashes(const std::string& file, long offset) { return {file, offset, offset + 1, "-"}; }
inline Edit over(const std::string& file, long from, long to, const std::string& ch) { return {file, from, to, ch}; }

struct Peripheral {
  std::string name;
  bool Request::*ticked;
  std::vector<std::string> files;  // final names in projekt/ when ticked
  std::vector<Edit> tickedEdits, clearedEdits;
};

inline const std::vector<Peripheral>& peripherals() {
  const std::string S = "Spartan.txt", P = "Pico.txt", U = "Spartan.ucf.txt";
  static const std::vector<Peripheral> table = {
      {"UART",
       &Request::uart,
       {"UART_block.vhd", "UART_Basic_Rx.vhd", "UART_Basic_Tx.vhd"},
       {at("UART_block.txt", 642, "A"), at("UART_block.txt", 734, "B"), at("UART_block.txt", 772, "C"),
        at("UART_block.txt", 3264, "A"), at("UART_block.txt", 3299, "B"), at("UART_block.txt", 2618, "C"),
        at("UART_block.txt", 475, "Edit1"), at("UART_block.txt", 574, "Edit2"), at("UART_Basic_Rx.txt", 266, "A"),
        at("UART_Basic_Rx.txt", 300, "B"), at("UART_Basic_Tx.txt", 608, "A"), at(S, 1470, "A"), at(S, 1564, "B"),
        at(S, 6795, "A"), at(S, 6845, "B"), at(S, 1303, "Edit1"), at(S, 1402, "Edit2"), at(S, 6413, "Edit1"),
        at(S, 6481, "Edit2"), at(P, 734, "Edit1"), at(P, 814, "Edit2")},
       {mark(P, 1916, ";"), mark(P, 1981, ";"), mark(P, 2082, " "), mark(P, 2083, " "), mark(P, 2474, ";"),
        over(P, 4366, 4653, ";"), Edit{S, 253, 253, " ", true}, dashes(S, 300), dashes(S, 385),
        over(S, 1223, 3179, "-"), dashes(S, 6351), dashes(S, 6419), dashes(S, 6756), dashes(S, 6806),
        over(S, 7587, 8165, "-"), dashes(S, 9842), dashes(S, 9880), dashes(S, 9910), dashes(S, 9932),
        dashes(S, 9966), dashes(S, 9996), over(U, 47, 88, "#")}},
      {"LCD",
       &Request::lcd,
       {"LCD.vhd"},
       {at("LCD.txt", 349, "Edit3"), at("LCD.txt", 444, "Edit4"), at(S, 3899, "Edit3"), at(S, 4004, "Edit4"),
        at(S, 6549, "Edit3"), at(S, 6617, "Edit4"), at(P, 897, "Edit3"), at(P, 977, "Edit4")},
       {over(P, 1490, 1782, ";"), over(P, 5152, 9349, ";"), over(P, 10904, 12612, ";"), mark(P, 2507, ";"),
        mark(P, 2558, ";"), mark(P, 2581, ";"), mark(P, 2605, ";"), dashes(S, 422), over(S, 485, 1007, "-"),
        dashes(S, 6487), dashes(S, 6555), over(S, 3820, 5208, "-"), over(S, 8507, 9085, "-"),
        over(U, 181, 408, "#")}},
      {"Interrupt",
       &Request::interrupt,
       {"Int_cont.vhd"},
       {at("Int_cont.txt", 252, "Edit5"), at(S, 5369, "Edit5"), at(S, 6685, "Edit5"), at(P, 1098, "Edit5")},
       {mark(P, 1489, ";"),   mark(P, 1785, ";"),   mark(P, 12799, ";"), mark(P, 12835, ";"),
        mark(P, 12868, ";"),  mark(P, 12898, ";"),  mark(P, 12932, ";"), mark(P, 12959, ";"),
        mark(P, 13000, ";"),  mark(P, 13069, ";"),  mark(P, 13134, ";"), mark(P, 13234, ";"),
        mark(P, 13309, ";"),  mark(P, 13425, ";"),  mark(P, 13627, ";"), mark(P, 13674, ";"),
        dashes(S, 6623),      dashes(S, 10013),     dashes(S, 10050),    dashes(S, 10075),
        over(S, 5286, 5987, "-"), over(S, 9090, 9430, "-")}},
      {"ROM",
       &Request::rom,
       {"rom_top.vhd", "MEM.COE"},
       {at("rom_top.txt", 379, "Edit6"), at(S, 6075, "Edit6"), at(S, 6750, "Edit6"), at(P, 1158, "Edit6")},
       {mark(P, 2229, ";"), mark(P, 2285, ";"), mark(P, 2360, ";"), over(P, 2741, 4351, ";"),
        over(P, 4733, 5130, ";"), over(P, 9434, 10814, ";"), dashes(S, 6691), over(S, 5993, 6274, "-"),
        over(S, 9436, 9618, "-"), dashes(S, 10094), dashes(S, 10123), dashes(S, 10151),
        over(S, 10491, 10685, "-")}},
  };
  return table;
}

/// The UART constants worked out by hand for the baud rates the tests use.
struct Baud {
  std::string rate, a, b, c;
};
inline const std::vector<Baud>& bauds() {
  static const std::vector<Baud> table = {{"9600", "2604", "162", "5208"}, {"57600", "434", "27", "868"}};
  return table;
}

inline bool isField(const std::string& what) { return what.size() > 1 || what == "A" || what == "B" || what == "C"; }

/// The text a field gets for `request`.
inline std::string fieldValue(const Request& request, const std::string& field) {
  for (const Baud& b : bauds())
    if (b.rate == request.baud) {
      if (field == "A") return b.a;
      if (field == "B") return b.b;
      if (field == "C") return b.c;
    }
  if (field == "Edit1") return request.uartData;
  if (field == "Edit2") return request.uartStatus;
  if (field == "Edit3") return request.lcdData;
  if (field == "Edit4") return request.lcdControl;
  if (field == "Edit5") return request.interruptPort;
  if (field == "Edit6") return request.romPort;
  return "?";
}

/// `templ` (the bytes of working copy `file`) with every edit of `request`.
inline std::string expectedBytes(const std::string& file, std::string templ, const Request& request) {
  for (const Peripheral& p : peripherals()) {
    const bool ticked = request.*p.ticked;
    for (const Edit& e : ticked ? p.tickedEdits : p.clearedEdits) {
      if (e.file != file || (e.onlyWithoutLcd && request.lcd)) continue;
      if (isField(e.what))
        templ.replace(static_cast<size_t>(e.from), fieldValue(request, e.what).size(), fieldValue(request, e.what));
      else
        for (long i = e.from; i <= e.to; ++i) templ[static_cast<size_t>(i)] = e.what[0];
    }
  }
  return templ;
}

}  // namespace ipwizard::testing
