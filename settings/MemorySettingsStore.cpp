// The in-memory settings store: a tree of keys, each with its values.
#include "settings/MemorySettingsStore.h"

namespace tarvik {

// Keeps settings in a tree of nodes under one root, where each node owns its values and its child
// keys. Reads, deletions and listings walk the tree with find, which creates nothing and yields
// null for a missing level, while createKey and writeValue go through make, which adds the levels
// that are missing. A path without levels stands for the root itself.
MemorySettingsStore::MemorySettingsStore() = default;
MemorySettingsStore::~MemorySettingsStore() = default;

namespace {

// The node of a key path below `root`, or null; shared by the const and the
// mutable lookup.
template <class N>
N* findIn(N& root, std::string_view key) {
  N* node = &root;
  for (const std::string& level : splitKeyPath(key)) {
    auto it = node->keys.find(level);
    if (it == node->keys.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

}  // namespace

const MemorySettingsStore::Node* MemorySettingsStore::find(std::string_view key) const { return findIn(root_, key); }
MemorySettingsStore::Node* MemorySettingsStore::find(std::string_view key) { return findIn(root_, key); }

MemorySettingsStore::Node& MemorySettingsStore::make(std::string_view key) {
  Node* node = &root_;
  for (const std::string& level : splitKeyPath(key)) {
    // Indexing inserts a null pointer for a new level, which has to be filled at once because
    // findIn follows the pointers it finds unchecked.
    std::unique_ptr<Node>& child = node->keys[level];
    if (!child) child = std::make_unique<Node>();
    node = child.get();
  }
  return *node;
}

bool MemorySettingsStore::keyExists(std::string_view key) const { return find(key) != nullptr; }

void MemorySettingsStore::createKey(std::string_view key) { make(key); }

bool MemorySettingsStore::deleteKey(std::string_view key) {
  std::vector<std::string> levels = splitKeyPath(key);
  // The root has no parent to erase it from, so it is emptied and stays usable.
  if (levels.empty()) {
    bool had = !root_.keys.empty() || !root_.values.empty();
    root_.keys.clear();
    root_.values.clear();
    return had;
  }
  std::string last = levels.back();
  levels.pop_back();
  Node* parent = find(joinKeyPath(levels));
  // Erasing the entry frees the whole subtree, since each node owns its children. A missing parent
  // gives false.
  return parent && parent->keys.erase(last) > 0;
}

std::vector<std::string> MemorySettingsStore::subKeyNames(std::string_view key) const {
  // Names come in the map's text order, so "10" is listed before "2".
  std::vector<std::string> names;
  if (const Node* node = find(key))
    for (const auto& [name, child] : node->keys) names.push_back(name);
  return names;
}

std::vector<std::string> MemorySettingsStore::valueNames(std::string_view key) const {
  std::vector<std::string> names;
  if (const Node* node = find(key))
    for (const auto& [name, value] : node->values) names.push_back(name);
  return names;
}

std::optional<SettingsValue> MemorySettingsStore::readValue(std::string_view key, std::string_view name) const {
  const Node* node = find(key);
  if (!node) return std::nullopt;
  auto it = node->values.find(name);
  if (it == node->values.end()) return std::nullopt;
  return it->second;
}

void MemorySettingsStore::writeValue(std::string_view key, std::string_view name, const SettingsValue& value) {
  // Checked before make runs, so a refused write leaves no new key behind.
  if (name.empty()) throw ESettings("Invalid value name");
  make(key).values.insert_or_assign(std::string(name), value);
}

bool MemorySettingsStore::deleteValue(std::string_view key, std::string_view name) {
  Node* node = find(key);
  if (!node) return false;
  auto it = node->values.find(name);
  if (it == node->values.end()) return false;
  node->values.erase(it);
  return true;
}

}  // namespace tarvik
