#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <queue>
#include <regex>
#include <set>

namespace tarvik::layers {
namespace {

namespace fs = std::filesystem;

std::string folderOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

std::string moduleOf(const std::string& file) {
  const size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text.empty() ? "nothing" : text;
}

// The folders `folder` may include from: itself and everything below it
// through the table's "uses", nearest first.
std::vector<std::string> reachable(const std::string& folder,
                                   const std::map<std::string, const LayerRule*>& rows) {
  std::vector<std::string> order;
  std::set<std::string> seen{folder};
  std::queue<std::string> next;
  next.push(folder);
  while (!next.empty()) {
    const auto row = rows.find(next.front());
    next.pop();
    if (row == rows.end()) continue;
    for (const std::string& used : row->second->uses) {
      if (seen.insert(used).second) {
        order.push_back(used);
        next.push(used);
      }
    }
  }
  return order;
}

}  // namespace

const std::vector<LayerRule>& layerTable() {
  static const std::vector<LayerRule> table = {
      // The core, no Qt.
      {"processor", {}},
      {"base", {}},
      {"settings", {"processor", "base"}},
      {"simulator", {"processor", "base"}},
      {"devices", {"simulator", "base"}},
      {"assembler", {"processor", "base", "simulator", "settings"}},
      {"shell", {"assembler", "devices"}},
      // The Qt layer: each folder over its core folder and the Qt folders below it.
      {"base/qt", {"base"}},
      {"settings/qt", {"settings"}},
      {"settings/qt/dialogs", {"settings/qt", "base/qt"}},
      {"assembler/qt", {"assembler", "base/qt"}},
      {"views/qt", {"devices", "base/qt"}},
      {"shell/qt/dialogs", {"shell", "assembler/qt", "settings/qt/dialogs"}},
      {"shell/qt", {"shell", "shell/qt/dialogs", "views/qt", "assembler/qt", "settings/qt"}},
      // Programs.
      {"shell/qt/app", {"shell/qt"}},
      {"shell/qt/screenshot", {"shell/qt"}},
      {"cli/common", {"assembler"}},
      {"cli/tarvik-asm", {"cli/common", "shell", "settings/qt"}},
      {"cli/tarvik-sim", {"cli/common", "assembler", "devices", "settings/qt"}},
      {"cli/lsp", {"shell"}},
      {"cli/tarvik-lsp", {"cli/lsp", "settings/qt"}},
      {"tools/docgen", {"assembler"}},
      // The VHDL project generator: nothing of the IDE but the generic widgets.
      {"ipwizard/engine", {}},
      {"ipwizard/qt", {"ipwizard/engine", "base/qt"}},
      {"ipwizard/app", {"ipwizard/qt"}},
  };
  return table;
}

const std::vector<std::string>& checkedTops() {
  static const std::vector<std::string> tops = {"processor", "base",  "settings", "simulator",
                                                "devices",   "views", "assembler", "shell",
                                                "cli",       "tools", "ipwizard"};
  return tops;
}

std::vector<IncludeLine> scanIncludes(const fs::path& root, const std::vector<std::string>& tops) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<IncludeLine> found;
  for (const std::string& top : tops) {
    if (!fs::is_directory(root / top)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
      const std::string file = path.lexically_relative(root).generic_string();
      std::ifstream in(path);
      std::string text;
      for (int number = 1; std::getline(in, text); ++number) {
        std::smatch match;
        if (!std::regex_search(text, match, include)) continue;
        const std::string name = match[1].str();
        // As the compiler looks: beside the including file first, then from the root.
        const std::string folder = folderOf(file);
        std::string target;
        const std::string beside = folder.empty() ? name : folder + "/" + name;
        if (fs::is_regular_file(root / beside)) {
          target = fs::path(beside).lexically_normal().generic_string();
        } else if (fs::is_regular_file(root / name)) {
          target = fs::path(name).lexically_normal().generic_string();
        } else {
          continue;
        }
        found.push_back({file, number, target});
      }
    }
  }
  return found;
}

std::vector<std::string> layerViolations(const std::vector<IncludeLine>& includes,
                                         const std::vector<LayerRule>& table) {
  std::map<std::string, const LayerRule*> rows;
  for (const LayerRule& rule : table) rows[rule.folder] = &rule;
  std::vector<std::string> messages;
  std::set<std::string> unknown;
  for (const IncludeLine& include : includes) {
    const std::string from = folderOf(include.file);
    const std::string to = folderOf(include.target);
    if (!rows.count(from)) {
      if (unknown.insert(from).second) {
        messages.push_back(include.file + ": folder " + from +
                           " has no row in the layer table (add it with what it builds on)");
      }
      continue;
    }
    if (from == to) continue;
    const std::vector<std::string> allowed = reachable(from, rows);
    if (std::find(allowed.begin(), allowed.end(), to) != allowed.end()) continue;
    messages.push_back(include.file + ":" + std::to_string(include.line) + " includes " +
                       include.target + ": " + from + " may include only from itself and " +
                       joined(allowed) + " (rule " + from + " -> " + to +
                       " is not in the layer table)");
  }
  return messages;
}

const std::map<std::string, std::string>& moduleParts() {
  static const std::map<std::string, std::string> parts = {
      {"assembler/StatementLine", "assembler/SynPicoBlaze"},
  };
  return parts;
}

std::vector<Circle> moduleCircles(const std::vector<IncludeLine>& includes,
                                  const std::map<std::string, std::string>& parts) {
  const auto moduleOfFile = [&parts](const std::string& file) {
    const std::string module = moduleOf(file);
    const auto part = parts.find(module);
    return part == parts.end() ? module : part->second;
  };
  // module -> module it includes -> the first include line that does it
  std::map<std::string, std::map<std::string, const IncludeLine*>> edges;
  for (const IncludeLine& include : includes) {
    const std::string from = moduleOfFile(include.file);
    const std::string to = moduleOfFile(include.target);
    edges[to];
    if (from != to) edges[from].emplace(to, &include);
  }

  // Tarjan's strongly connected components.
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> groups;
  int counter = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& node) {
    index[node] = low[node] = counter++;
    stack.push_back(node);
    onStack.insert(node);
    for (const auto& [next, line] : edges[node]) {
      if (!index.count(next)) {
        visit(next);
        low[node] = std::min(low[node], low[next]);
      } else if (onStack.count(next)) {
        low[node] = std::min(low[node], index[next]);
      }
    }
    if (low[node] != index[node]) return;
    std::vector<std::string> group;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      onStack.erase(member);
      group.push_back(member);
    } while (member != node);
    if (group.size() > 1) groups.push_back(group);
  };
  for (const auto& [node, targets] : edges) {
    if (!index.count(node)) visit(node);
  }

  std::vector<Circle> circles;
  for (std::vector<std::string>& group : groups) {
    std::sort(group.begin(), group.end());
    const std::set<std::string> members(group.begin(), group.end());
    // The shortest way from the first module back to itself inside the group.
    const std::string& start = group.front();
    std::map<std::string, std::string> cameFrom;
    std::queue<std::string> next;
    next.push(start);
    bool closed = false;
    std::string last;
    while (!next.empty() && !closed) {
      const std::string node = next.front();
      next.pop();
      for (const auto& [to, line] : edges[node]) {
        if (!members.count(to)) continue;
        if (to == start) {
          last = node;
          closed = true;
          break;
        }
        if (!cameFrom.count(to)) {
          cameFrom[to] = node;
          next.push(to);
        }
      }
    }
    std::vector<std::string> path{start};
    for (std::string node = last; node != start; node = cameFrom[node]) path.insert(path.begin() + 1, node);
    path.push_back(start);
    std::string message = "circle between modules " + joined(group) + ":";
    for (size_t i = 0; i < path.size(); ++i) message += (i ? " -> " : " ") + path[i];
    message += " (";
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      const IncludeLine* line = edges[path[i]][path[i + 1]];
      if (i) message += "; ";
      message += line->file + ":" + std::to_string(line->line) + " includes " + line->target;
    }
    message += ")";
    circles.push_back({group, message});
  }
  std::sort(circles.begin(), circles.end(),
            [](const Circle& a, const Circle& b) { return a.modules < b.modules; });
  return circles;
}

}  // namespace tarvik::layers
