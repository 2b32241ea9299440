// The assembler's symbol table: names with their packed value words.
// Case-insensitive (names are stored in upper case), rejecting duplicates.
#pragma once

#include "assembler/ErrorWords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The message of the error raised when a name is added twice.
inline constexpr std::string_view kDuplicateMessage = errorWord(ewDuplicate);

/// Upper case of the ASCII letters; every other byte is kept.
std::string upperCase(std::string_view text);

/// Symbols of one assembly. Lookup and insertion are O(1) on average (an
/// open-addressed index over the entries, keyed by the upper-case name), so
/// that a source with thousands of labels stays fast; a listing in name
/// order is produced on demand by Sorted(). Lookups never allocate.
class SymbolTable {
 public:
  struct Entry {
    std::string Name;  // upper case
    uint32_t Word;     // packed value word (Evaluator.h)
  };

  /// Adds `name` (stored upper case). Returns false, and changes nothing,
  /// when the name is present in any letter case.
  bool tryAdd(std::string_view name, uint32_t word);
  /// As tryAdd, but a duplicate raises EConvertError(kDuplicateMessage), which
  /// the per-line error handling reports as "?Duplicate".
  void add(std::string_view name, uint32_t word);
  /// The value word of `name` in any letter case, or nothing.
  std::optional<uint32_t> find(std::string_view name) const;
  bool contains(std::string_view name) const { return find(name).has_value(); }

  void clear();
  size_t size() const { return Entries_.size(); }
  bool empty() const { return Entries_.empty(); }

  /// Entries in insertion order.
  const std::vector<Entry>& entries() const { return Entries_; }
  /// Entries sorted by name (byte order of the upper-case names, which is
  /// the case-insensitive order of the names as written).
  std::vector<const Entry*> Sorted() const;

 private:
  static uint32_t hashOf(std::string_view name);  // case-insensitive
  int slotOf(std::string_view name, uint32_t hash) const;
  void grow();

  std::vector<Entry> Entries_;
  std::vector<uint32_t> Hashes_;  // hash of each entry, parallel to Entries_
  std::vector<int32_t> Index_;    // power-of-two open-addressed table of entry numbers, -1 free
};

}  // namespace tarvik
