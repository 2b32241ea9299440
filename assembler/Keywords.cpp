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

void addPicoBlazeKeywords(TSynHighLighterIDE& scanner) {
  // Stored names go in as they are; AddKeyword drops the operand marker "_".
  for (bool upper : {true, false})
    for (std::string_view name : MnemonicNames) scanner.AddKeyword(withCase(name, upper), tkKey);
  for (bool upper : {true, false})
    for (std::string_view name : DirectiveNames) scanner.AddKeyword(withCase(name, upper), tkDirective);
}

}  // namespace tarvik
