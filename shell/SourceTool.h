// The formatter and the KCPSM import for batch use: the argument handling
// and file work behind "tarvik-asm --format" and "tarvik-asm --import-kcpsm".
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tarvik {

/// Exit statuses of the source tools.
inline constexpr int kSourceToolOk = 0;
inline constexpr int kSourceToolUsage = 2;  // bad arguments, unreadable or unwritable file

/// Runs one source tool. `args` are the arguments after the program name:
///   --format FILE                  rewrites FILE in the formatter's layout
///   --import-kcpsm IN -o OUT       writes IN, converted from KCPSM syntax, to OUT
/// with, for either,
///   --variant I|II|3|CR|6 (or 1-5) the processor variant, default the source's
///                                  "; variant:" note, else 3 (Picoblaze 3); the
///                                  import reads KCPSM6 syntax for 6; the
///                                  result carries the note when it had none
///   --columns A,B,C                the three column stops, each 0-1000, default 20,30,50
/// An option's value may also follow "=" ("--variant=II").
/// Files are read with any line end (CR, LF, CR LF) and written with CR LF
/// through a temporary file renamed into place, so a failed write leaves the
/// target as it was. The import lists every name it had to rename on `out`,
/// one line each: "renamed: line N: OLD -> NEW".
/// Returns kSourceToolOk, or kSourceToolUsage after writing a message that
/// begins with "tarvik-asm: " to `err` (with the usage text for bad arguments).
int runSourceTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The usage text of the source tools (several lines, ending with a line end).
std::string sourceToolUsage();

}  // namespace tarvik
