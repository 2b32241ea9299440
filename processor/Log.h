// The one way the core reports to the user: a line for the log pane.
#pragma once

#include <functional>
#include <string>

namespace tarvik {

/// Appends one line to the log. The IDE's main window, the command-line tools
/// and the tests each supply their own; an empty LogFn discards the line.
using LogFn = std::function<void(const std::string& line)>;

inline void logLine(const LogFn& log, const std::string& line) {
  if (log) log(line);
}

}  // namespace tarvik
