// Fills a scanner's keyword table from the instruction slots and directives.
#include "assembler/Keywords.h"

#include "processor/InstructionSet.h"

namespace tarvik {
namespace {

std::string withCase(std::string_view name, bool upper) {
  std::string s(name);
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

static_assert(TSynHighLighterIDE::kKeywordCapacity == 2 * (kAllSlotCount + kAllDirectiveCount));

void addPicoBlazeKeywords(TSynHighLighterIDE& scanner) {
  // Stored names go in as they are; AddKeyword drops the operand marker "_".
  for (bool upper : {true, false})
    for (int slot = 0; slot < kSlotCount; ++slot) scanner.AddKeyword(withCase(MnemonicNames[slot], upper), tkKey);
  for (bool upper : {true, false})
    for (int d = 0; d < kDirectiveCount; ++d) scanner.AddKeyword(withCase(DirectiveNames[d], upper), tkDirective);
  // The Picoblaze 6 set, matched only while the scanner has it switched on.
  for (bool upper : {true, false})
    for (int slot = kSlotCount; slot < kAllSlotCount; ++slot)
      scanner.AddExtensionKeyword(withCase(MnemonicNames[slot], upper), tkKey);
  for (bool upper : {true, false})
    for (int d = kDirectiveCount; d < kAllDirectiveCount; ++d)
      scanner.AddExtensionKeyword(withCase(DirectiveNames[d], upper), tkDirective);
}

}  // namespace tarvik
