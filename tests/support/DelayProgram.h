// The program of the run-records page of the guide: a main loop that calls a
// delay routine, reads a port and writes what it read. The tests of the
// counts, the timeline, the measure and stepping back share it, so the page's
// figures are the tested ones.
#pragma once

namespace tarvik::testing {

// Steps, 0-based: 0 EINT; then 12 a round of main: CALL, LOAD, SUB/JUMP
// three times, RET, IN, OUT, JUMP.
inline constexpr const char* kDelayProgram =
    "leds    DSOUT $01\n"              // 1
    "keys    DSIN $02, \"keys.txt\"\n"  // 2
    "        EINT\n"                    // 3   $000
    "main:   CALL delay\n"              // 4   $001
    "        IN s1, keys\n"             // 5   $002
    "        OUT s1, leds\n"            // 6   $003
    "        JUMP main\n"               // 7   $004
    "delay:  LOAD s2, 3\n"              // 8   $005
    "spin:   SUB s2, 1\n"               // 9   $006
    "        JUMP NZ, spin\n"           // 10  $007
    "done:   RET\n"                     // 11  $008
    "        ORG $3FF\n"                // 12
    "isr:    RETI ENABLE\n";            // 13  $3FF

}  // namespace tarvik::testing
