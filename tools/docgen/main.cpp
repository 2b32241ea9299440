// tarvik-docgen: writes the generated reference pages of the user's guide
// and the manual pages of the programs.
//
//   tarvik-docgen tables DIR              the instruction and error-word pages
//   tarvik-docgen man NAME PROGRAM FILE   the page of NAME from "PROGRAM --help"
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/docgen/ManPage.h"
#include "tools/docgen/Tables.h"

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

int usage() {
  std::cerr << "Usage: tarvik-docgen tables DIR\n"
               "       tarvik-docgen man NAME PROGRAM FILE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvik::docgen;
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "tables" && argc == 3) {
    const std::filesystem::path dir = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const Page& page : generatedPages()) {
      if (!writeFile(dir / page.name, page.text)) {
        std::cerr << "tarvik-docgen: cannot write " << (dir / page.name).string() << "\n";
        return 1;
      }
    }
    return 0;
  }
  if (command == "man" && argc == 5) {
    const std::string help = helpOutput(argv[3]);
    if (help.empty()) {
      std::cerr << "tarvik-docgen: '" << argv[3] << " --help' printed nothing or failed\n";
      return 1;
    }
    if (!writeFile(argv[4], manPage(argv[2], TARVIK_VERSION, parseHelp(help)))) {
      std::cerr << "tarvik-docgen: cannot write " << argv[4] << "\n";
      return 1;
    }
    return 0;
  }
  return usage();
}
