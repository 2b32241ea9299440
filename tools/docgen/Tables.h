// Reference pages generated from the processor tables and the list of error
// words, so the user's guide says what the assembler and simulator do.
#pragma once

#include <string>
#include <vector>

#include "processor/Variant.h"

namespace tarvik::docgen {

struct Page {
  std::string name;  // file name inside docs/generated/
  std::string text;
};

/// The instruction table of one variant.
std::string instructionPage(TPicoBlazeVariant v);
/// The variants side by side, with links to their instruction pages.
std::string variantsPage();
/// Every error word, where it occurs and what it means.
std::string errorWordsPage();

/// Every generated page, one per variant of the tables plus the shared ones.
std::vector<Page> generatedPages();

/// The command that rewrites the pages in the tree (for messages).
inline constexpr const char* kRegenerateCommand = "build/tools/tarvik-docgen tables docs/generated";

}  // namespace tarvik::docgen
