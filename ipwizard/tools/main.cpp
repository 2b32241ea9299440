// ipwizard-templates SOURCE_DIR OUT_DIR: rebuilds the shipped templates
// (ipwizard/system/) from their readable sources (ipwizard/templates/).
#include <fstream>
#include <iostream>

#include "ipwizard/tools/TemplateBuilder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ipwizard-templates SOURCE_DIR OUT_DIR\n";
    return 2;
  }
  try {
    for (const auto& [name, bytes] : ipwizard::buildTemplates(argv[1])) {
      std::ofstream out(std::string(argv[2]) + "/" + name, std::ios::binary);
      out << bytes;
      if (!out) {
        std::cerr << "cannot write " << argv[2] << "/" << name << "\n";
        return 1;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
