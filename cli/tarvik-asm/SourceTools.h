// Entry of tarvik-asm's source tools (--format, --import-kcpsm), called by
// main when one of those options is on the command line.
#pragma once

namespace tarvik {

/// Runs the formatter or the KCPSM import on files as the arguments say
/// (see shell/SourceTool.h); argv[0] is the program name. Returns the exit
/// status: 0 done, 2 bad arguments or a file that cannot be read or written
/// (with a message on stderr).
int runSourceTool(int argc, char** argv);

}  // namespace tarvik
