// The sample program of the Format page's preview: a comment header, three
// register names, two output ports, a main loop and a recursive subroutine
// that sums all numbers up to a value. Written loosely on purpose, so the
// formatter's columns show at once.
#pragma once

#include <string_view>

namespace tarvik {

inline constexpr std::string_view kPreviewProgram =
    ";=============================================\n"
    "; Settings preview: sums of 1 + 2 + ... + n\n"
    "; The main loop hands each n to a recursive\n"
    "; subroutine and shows the sum on two ports.\n"
    ";=============================================\n"
    "value equ s0 ; the number to sum up to\n"
    "total equ s1 ; the running sum\n"
    "steps equ s2 ; loop counter\n"
    "\n"
    "result dsout $00 ; the sum\n"
    "counter dsout $01 ; the n it belongs to\n"
    "\n"
    "org $000\n"
    "main: load steps, 12 ; the sum of 1..12 still fits a byte\n"
    "loop: load value, steps\n"
    "load total, 0\n"
    "call sum_up\n"
    "out total, result\n"
    "out steps, counter\n"
    "sub steps, 1\n"
    "jump nz, loop\n"
    "jump main\n"
    "\n"
    "; sum_up: total := total + value + (value - 1) + ... + 1\n"
    "sum_up: add value, 0 ; zero ends the recursion\n"
    "ret z\n"
    "add total, value\n"
    "sub value, 1\n"
    "call sum_up ;; one stack level per number\n"
    "ret\n";

}  // namespace tarvik
