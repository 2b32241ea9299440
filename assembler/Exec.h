// Starting the command line of an EXEC directive: split as a POSIX shell
// splits a simple command, then run the program directly, without a shell,
// detached from the assembler, in the source's folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "processor/Log.h"

namespace tarvik {

/// Splits `line` into words the way a POSIX shell splits a simple command,
/// without any expansion: blanks and tabs separate words; inside '...'
/// every character stands for itself; inside "..." a backslash keeps only
/// $ ` " \ and a line break literal (other backslashes stay); outside
/// quotes a backslash makes the next character literal. Adjacent quoted and
/// unquoted parts form one word; '' and "" make an empty word. Returns false
/// when a quote is not closed.
bool splitCommandLine(std::string_view line, std::vector<std::string>& words);

/// Starts argv[0] (searched in PATH when it has no "/") with the arguments,
/// in a new session, without waiting for it and without leaving a child
/// behind. Returns 0 on success, otherwise the errno of the failure,
/// including one raised by exec itself (program not found, not executable).
/// The program starts in `folder` when it is not empty.
int startDetached(const std::vector<std::string>& argv, const std::string& folder = {});

/// The system's text for an error code, at most 199 characters.
std::string SystemErrorText(int code);

/// Starts the command line and logs "Executing: 'COMMAND'", or
/// "Can not execute: 'COMMAND'; reason: 'TEXT'" when it cannot be started
/// (an unclosed quote counts as an invalid argument, a blank line as a
/// missing program). Returns true when the program was started.
/// The program starts in `folder` when it is not empty (the folder of the
/// source that holds the EXEC line), else in the current directory.
bool executeCommand(const std::string& command, const LogFn& log, const std::string& folder = {});

}  // namespace tarvik
