// Shared by the ipwizard tests: a scratch copy of the template folder, and
// running GHDL in a folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "ipwizard/engine/Generator.h"
#include "support/Files.h"
#include "support/ScratchDir.h"

namespace ipwizard::testing {

namespace fs = std::filesystem;
using tarvik::testing::ScratchDir;
using tarvik::testing::slurp;
using tarvik::testing::spit;

/// The processor files that the template set takes from vhdl/.
inline const std::vector<std::string>& processorFiles() {
  static const std::vector<std::string> names = {"kcpsm3.vhd", "embedded_kcpsm3.vhd", "ROM_blank.vhd", "ROM_jtag.vhd"};
  return names;
}

/// True when the build put the processor file `name` into its system folder.
inline bool haveProcessorFile(const std::string& name) {
  return fs::is_regular_file(fs::path(IPWIZARD_SYSTEM_DIR) / name);
}

/// A scratch folder holding system/, a copy of the built template set. A
/// processor file the build does not have yet is stood in for by a line of
/// text, so the generation itself can be tested; the tests that need the
/// real file say so and leave it out.
class ProjectDir {
 public:
  explicit ProjectDir(const std::string& tag) : dir_(tag) {
    fs::create_directories(system());
    for (const auto& entry : fs::directory_iterator(IPWIZARD_SYSTEM_DIR))
      fs::copy_file(entry.path(), system() / entry.path().filename());
    for (const std::string& name : processorFiles())
      if (!fs::exists(system() / name)) spit(system() / name, "-- stands in for " + name + "\n");
  }
  fs::path root() const { return dir_.path(); }
  fs::path system() const { return dir_.path() / "system"; }
  fs::path project() const { return dir_.path() / "projekt"; }
  std::string projectFile(const std::string& name) const { return slurp(project() / name); }
  std::string systemFile(const std::string& name) const { return slurp(system() / name); }

  /// Names of the files in projekt/, sorted.
  /// The project's files, without the generator's hidden record of its
  /// last Pico.psm.
  std::vector<std::string> projectNames() const {
    std::vector<std::string> names;
    if (fs::is_directory(project()))
      for (const auto& entry : fs::directory_iterator(project()))
        if (entry.path().filename() != ipwizard::kGeneratedRecord) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  ScratchDir dir_;
};

inline bool ghdlInstalled() { return std::system("command -v ghdl > /dev/null 2>&1") == 0; }

/// Runs `command` in `dir`; returns its exit status, `output` gets what it printed.
inline int runIn(const fs::path& dir, const std::string& command, std::string& output) {
  const fs::path log = dir / "command.log";
  const std::string line = "cd '" + dir.string() + "' && " + command + " > '" + log.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  output = slurp(log);
  fs::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace ipwizard::testing
