// The project's own tree against its layer table: every include line goes
// down the layers, and no modules include each other round a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LayerCheck.h"

namespace tarvik::layers {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TARVIK_SOURCE_DIR;

std::string lines(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& message : messages) text += "\n  " + message;
  return text;
}

TEST(Layers, EveryIncludeFollowsTheLayerTable) {
  ASSERT_TRUE(fs::is_regular_file(kRoot / "processor" / "Variant.h")) << "no source tree at " << kRoot;
  const std::vector<IncludeLine> includes = scanIncludes(kRoot, checkedTops());
  const std::vector<std::string> violations = layerViolations(includes, layerTable());
  EXPECT_TRUE(violations.empty()) << "includes against the layer table:" << lines(violations);
}

TEST(Layers, TheTableHasARowForEveryFolderWithSourcesAndNoOther) {
  std::set<std::string> withSources;
  for (const std::string& top : checkedTops()) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) {
        withSources.insert(entry.path().parent_path().lexically_relative(kRoot).generic_string());
      }
    }
  }
  std::set<std::string> inTable;
  for (const LayerRule& rule : layerTable()) inTable.insert(rule.folder);
  std::vector<std::string> missing, stale;
  std::set_difference(withSources.begin(), withSources.end(), inTable.begin(), inTable.end(),
                      std::back_inserter(missing));
  std::set_difference(inTable.begin(), inTable.end(), withSources.begin(), withSources.end(),
                      std::back_inserter(stale));
  EXPECT_TRUE(missing.empty()) << "folders with sources but no row in the layer table:" << lines(missing);
  EXPECT_TRUE(stale.empty()) << "rows of the layer table for folders without sources:" << lines(stale);
}

// docs/architecture.md shows the layer table: the same rows, each with the
// same folders it builds on ("nothing" for none).
TEST(Layers, TheArchitecturePageShowsTheLayerTable) {
  std::ifstream page(kRoot / "docs" / "architecture.md");
  ASSERT_TRUE(page) << "docs/architecture.md is missing";
  static const std::regex row(R"re(^\| [^|]+ \| `([^`]+)` \| .* \| ([^|]+) \|$)re");
  std::map<std::string, std::set<std::string>> shown;
  for (std::string line; std::getline(page, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    std::set<std::string>& uses = shown[match[1].str()];
    std::stringstream list(match[2].str());
    for (std::string folder; std::getline(list, folder, ',');) {
      folder.erase(0, folder.find_first_not_of(' '));
      folder.erase(folder.find_last_not_of(' ') + 1);
      if (folder != "nothing") uses.insert(folder);
    }
  }
  std::map<std::string, std::set<std::string>> table;
  for (const LayerRule& rule : layerTable()) table[rule.folder] = {rule.uses.begin(), rule.uses.end()};
  for (const auto& [folder, uses] : table) {
    SCOPED_TRACE(folder);
    const auto found = shown.find(folder);
    if (found == shown.end()) {
      ADD_FAILURE() << "docs/architecture.md has no row for " << folder;
      continue;
    }
    EXPECT_EQ(found->second, uses) << "docs/architecture.md says otherwise what " << folder << " builds on";
  }
  for (const auto& [folder, uses] : shown) {
    EXPECT_TRUE(table.count(folder)) << "docs/architecture.md has a row for " << folder << ", the layer table has none";
  }
}

TEST(Layers, NoCirclesBetweenModules) {
  std::vector<std::string> messages;
  for (const Circle& circle : moduleCircles(scanIncludes(kRoot, checkedTops()), moduleParts())) {
    messages.push_back(circle.message);
  }
  EXPECT_TRUE(messages.empty()) << "modules that include each other:" << lines(messages);
}

TEST(Layers, EveryModulePartIsAHeaderOfItsModulesFolder) {
  for (const auto& [part, module] : moduleParts()) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(fs::is_regular_file(kRoot / (part + ".h")));
    EXPECT_FALSE(fs::exists(kRoot / (part + ".cpp"))) << "a part with a source file of its own is a module";
    EXPECT_TRUE(fs::is_regular_file(kRoot / (module + ".h")));
    EXPECT_EQ(fs::path(part).parent_path(), fs::path(module).parent_path());
  }
}

}  // namespace
}  // namespace tarvik::layers
