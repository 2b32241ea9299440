// Phase 1 over an include file, the one way both the assembler driver and
// the editor's program index read include files.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tarvik {

class TPicoBlazeDebugger;
class TSynPicoBlaze;

/// Reads the include file at `path` into `lines` and takes every line
/// through the symbol pass of `assembler`, with relative names taken from
/// the file's own folder (the search folders are as before afterwards). A
/// NUL byte is an error of its line, as include files have no second pass to
/// find it. `onLine` gets each line's index and its pass text ("?" and the
/// error word for a faulty line). An INCL inside the file adds its file to
/// the assembler's list without reading it; `onNestedInclude` gets the line
/// index and the name as written for each such file not in `namedPaths` (the
/// paths the source itself names). False, with the reason in `error`, when
/// the file cannot be read.
bool scanIncludeFile(TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger, const std::string& path,
                     const std::set<std::string>& namedPaths, std::vector<std::string>& lines,
                     std::string& error, const std::function<void(size_t line, const std::string& text)>& onLine,
                     const std::function<void(size_t line, const std::string& name)>& onNestedInclude = {});

}  // namespace tarvik
