// The PicoBlaze keyword set of the scanner, derived from the instruction
// slot table and the directive table (nothing is re-typed here).
#pragma once

#include <string>
#include <string_view>

#include "assembler/Scanner.h"

namespace tarvik {

/// Name of the language the PicoBlaze scanner highlights.
inline constexpr std::string_view kPicoBlazeLanguageName = "Tarvik assembly language";

/// Appends the PicoBlaze keywords to the scanner's table, in this order:
/// the upper-case form of each of the 32 mnemonic slot names (tkKey), their
/// lower-case forms (tkKey), the upper-case form of each of the 19 directive
/// names (tkDirective), their lower-case forms (tkDirective); then the same
/// for the slots and directives only Picoblaze 6 has, as extension keywords
/// (matched only while the scanner's extension set is on). Does not empty
/// the table first: an InitKeywords override calls the base InitKeywords,
/// then this. Mixed-case spellings ("Load") stay identifiers.
void addPicoBlazeKeywords(TSynHighLighterIDE& scanner);

/// A scanner with the PicoBlaze keywords and no assembler: for the
/// formatter, the importer, the editor's lexer adapter and tests.
/// TSynPicoBlaze (the scanner plus the assembler) fills its table the same way.
class TPicoBlazeScanner : public TSynHighLighterIDE {
 public:
  TPicoBlazeScanner() { TPicoBlazeScanner::InitKeywords(); }
  std::string GetLanguageName() const override { return std::string(kPicoBlazeLanguageName); }
  void InitKeywords() override {
    TSynHighLighterIDE::InitKeywords();
    addPicoBlazeKeywords(*this);
  }
};

}  // namespace tarvik
