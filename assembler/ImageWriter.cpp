// The write step shared by the memory-image writers.
#include "assembler/ImageWriter.h"

#include "base/TextFile.h"

namespace tarvik {

bool writeImageLines(const std::string& path, const std::vector<std::string>& lines, const LogFn& log) {
  std::string error = writeLinesAtomic(path, lines);
  if (error.empty()) return true;
  logLine(log, "Failure: " + error);
  return false;
}

}  // namespace tarvik
