// tarvik-asm's source tools: the arguments go to the shell's source tool,
// its reports to stdout and stderr.
#include "cli/tarvik-asm/SourceTools.h"

#include <iostream>
#include <string>
#include <vector>

#include "shell/SourceTool.h"

namespace tarvik {

int runSourceTool(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return runSourceTool(args, std::cout, std::cerr);
}

}  // namespace tarvik
