// Every word of the list of error words has a hover explanation, so a word
// added to the list cannot reach the editor unexplained.
#include <gtest/gtest.h>

#include "assembler/ErrorWords.h"
#include "assembler/SynPicoBlaze.h"
#include "shell/ProgramIndex.h"

namespace tarvik {
namespace {

TEST(ErrorWordHoverTest, EveryListedWordIsExplained) {
  for (const ErrorWordInfo& e : ErrorWords) {
    std::string word = e.word;
    // Words that carry a value show it in place of %s.
    if (const size_t at = word.find("%s"); at != std::string::npos) word.replace(at, 2, "12x");
    if (word == " > $") word += "3FF";
    const std::string shown = errorListing(word).substr(1);
    SCOPED_TRACE(shown);
    EXPECT_FALSE(errorExplanation(shown).empty());
  }
}

}  // namespace
}  // namespace tarvik
