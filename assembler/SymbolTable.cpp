// Symbol table: entries in insertion order, found through an open-addressed
// index keyed by the case-folded name.
#include "assembler/SymbolTable.h"

#include <algorithm>

#include <cerrno>
#include "processor/Errors.h"

namespace tarvik {
namespace {

constexpr unsigned char upperOf(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Compares a stored (upper-case) name with a name in any letter case.
bool sameName(std::string_view stored, std::string_view name) {
  if (stored.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (static_cast<unsigned char>(stored[i]) != upperOf(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

std::string upperCase(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(upperOf(static_cast<unsigned char>(c)));
  return s;
}

uint32_t SymbolTable::hashOf(std::string_view name) {
  // FNV-1a over the upper-case bytes.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= upperOf(c);
    h *= 16777619u;
  }
  return h;
}

// The index slot holding `name`, or the free slot where it would go.
int SymbolTable::slotOf(std::string_view name, uint32_t hash) const {
  const uint32_t mask = static_cast<uint32_t>(Index_.size() - 1);
  for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
    const int32_t e = Index_[i];
    if (e < 0 || (Hashes_[e] == hash && sameName(Entries_[e].Name, name))) return static_cast<int>(i);
  }
}

void SymbolTable::grow() {
  const size_t size = Index_.empty() ? 64 : Index_.size() * 2;
  Index_.assign(size, -1);
  const uint32_t mask = static_cast<uint32_t>(size - 1);
  for (size_t e = 0; e < Entries_.size(); ++e) {
    uint32_t i = Hashes_[e] & mask;
    while (Index_[i] >= 0) i = (i + 1) & mask;
    Index_[i] = static_cast<int32_t>(e);
  }
}

bool SymbolTable::tryAdd(std::string_view name, uint32_t word) {
  // Keep the load factor at or below one half.
  if ((Entries_.size() + 1) * 2 > Index_.size()) grow();
  const uint32_t hash = hashOf(name);
  const int slot = slotOf(name, hash);
  if (Index_[slot] >= 0) return false;
  Index_[slot] = static_cast<int32_t>(Entries_.size());
  Entries_.push_back(Entry{upperCase(name), word});
  Hashes_.push_back(hash);
  return true;
}

void SymbolTable::add(std::string_view name, uint32_t word) {
  if (!tryAdd(name, word)) throw EConvertError(std::string(kDuplicateMessage));
}

std::optional<uint32_t> SymbolTable::find(std::string_view name) const {
  if (Index_.empty()) return std::nullopt;
  const int32_t e = Index_[slotOf(name, hashOf(name))];
  if (e < 0) return std::nullopt;
  return Entries_[e].Word;
}

void SymbolTable::clear() {
  Entries_.clear();
  Hashes_.clear();
  Index_.clear();
}

std::vector<const SymbolTable::Entry*> SymbolTable::Sorted() const {
  std::vector<const Entry*> sorted;
  sorted.reserve(Entries_.size());
  for (const Entry& e : Entries_) sorted.push_back(&e);
  std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->Name < b->Name; });
  return sorted;
}

}  // namespace tarvik
