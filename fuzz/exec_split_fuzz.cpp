// Arbitrary EXEC command lines through the splitter: a line that splits
// gives words which, quoted again as a shell would take them, split back
// into the same words. Nothing is ever started.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/Exec.h"

namespace {

// Each word in single quotes, a quote in it as '\''.
std::string quoted(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (char c : word) {
      if (c == '\'')
        line += "'\\''";
      else
        line += c;
    }
    line += '\'';
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  if (!tarvik::splitCommandLine(line, words)) return 0;
  std::vector<std::string> again;
  if (!tarvik::splitCommandLine(quoted(words), again) || again != words) std::abort();
  return 0;
}
