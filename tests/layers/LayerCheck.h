// The layering of the source tree as data, and the check of every include
// line against it: which folder may include from which, and no circles
// between modules (a module is a header with its source file of the same name).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvik::layers {

/// One row of the layer table: a folder and the folders directly below it
/// that it builds on. What those build on may be included as well.
struct LayerRule {
  std::string folder;
  std::vector<std::string> uses;
};

/// One `#include "..."` line of a project file.
struct IncludeLine {
  std::string file;    ///< relative to the root, with '/' ("views/qt/IOPanels.cpp")
  int line = 0;        ///< 1-based
  std::string target;  ///< the included file relative to the root ("devices/PortModel.h")
};

/// The folders of the product, lowest first, and what each builds on.
const std::vector<LayerRule>& layerTable();

/// The top-level folders whose files the check reads.
const std::vector<std::string>& checkedTops();

/// Every quoted include of the .h and .cpp files below `tops` of `root`
/// that names a file of the tree ("folder/File.h", or "File.h" beside the
/// including file). Includes of anything else (system, Qt, a file that is not
/// there) are left out.
std::vector<IncludeLine> scanIncludes(const std::filesystem::path& root,
                                      const std::vector<std::string>& tops);

/// One message per include that the table does not allow and per folder with
/// sources that the table does not know, each naming the file and the rule.
std::vector<std::string> layerViolations(const std::vector<IncludeLine>& includes,
                                         const std::vector<LayerRule>& table);

/// Modules that reach each other through their includes.
struct Circle {
  std::vector<std::string> modules;  ///< sorted, without extension ("shell/qt/MainForm")
  std::string message;               ///< the modules and one way round, with the include line of each step
};

/// Headers that belong to another module than their name says: the private
/// part of a class whose source files share it, e.g. "assembler/StatementLine"
/// (the per-line state of the statement assembler) in "assembler/SynPicoBlaze".
const std::map<std::string, std::string>& moduleParts();

/// Every group of modules that include each other round a circle; a module
/// named in `parts` counts as the module it belongs to.
std::vector<Circle> moduleCircles(const std::vector<IncludeLine>& includes,
                                  const std::map<std::string, std::string>& parts = {});

}  // namespace tarvik::layers
