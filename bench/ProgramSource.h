// A 10,000-line program for Picoblaze 3 shared by the index benchmarks:
// map directives, constants, one instruction per program word with a label
// every eighth, comments, and a line that fails now and then.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tarvik::bench {

inline constexpr int kProgramLines = 10000;

/// Every `errorEvery`-th comment line becomes a faulty line ("Syntax" in
/// phase 1, "Colon" in phase 2; 0: none). Faulty lines take no program word,
/// so the rest assembles as before.
inline std::vector<std::string> tenThousandLineProgram(int errorEvery) {
  auto format = [](const char* pattern, int a, int b = 0) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return std::string(buffer);
  };
  std::vector<std::string> lines;
  lines.reserve(kProgramLines);
  lines.push_back("; generated benchmark program");
  for (int port = 0; port < 0x80; ++port) lines.push_back(format("out%03d DSOUT $%02X", port, port));
  for (int port = 0x80; port < 0xC0; ++port) lines.push_back(format("in%03d DSIN $%02X", port, port));
  const int romSize = 1024;
  const int comments = 1500;
  const int equs = kProgramLines - static_cast<int>(lines.size()) - romSize - comments;
  for (int i = 0; i < equs; ++i) lines.push_back(format("k%04d EQU $%02X ; constant", i, i & 0xFF));
  int comment = 0;
  for (int a = 0; a < romSize; ++a) {
    if (a % 8 == 0) lines.push_back(format("L%04d: LOAD s%X, ", a, a % 16) + format("k%04d", a % equs));
    switch (a % 8) {
      case 0: break;
      case 1: lines.push_back(format("  ADD s%X, s%X", a % 16, (a + 1) % 16)); break;
      case 2: lines.push_back(format("  XOR s%X, $5A", a % 16)); break;
      case 3: lines.push_back(format("  OUT s%X, out%03d", a % 16, a % 0x80)); break;
      case 4: lines.push_back(format("  IN s%X, in%03d", a % 16, 0x80 + a % 0x40)); break;
      case 5: lines.push_back(format("  SR0 s%X", a % 16)); break;
      case 6: lines.push_back(format("  JUMP NZ, L%04d", (a / 8) * 8)); break;
      case 7: lines.push_back(format("  CALL L%04d", ((a / 8 + 1) * 8) % romSize)); break;
    }
    if (a % 2 == 1 && static_cast<int>(lines.size()) < kProgramLines) {
      ++comment;
      lines.push_back(errorEvery > 0 && comment % errorEvery == 0 ? format("  oops%d s0", comment)
                                                                  : format("; comment %d", comment));
    }
  }
  while (static_cast<int>(lines.size()) < kProgramLines) lines.push_back("; comment after the program");
  return lines;
}

}  // namespace tarvik::bench
