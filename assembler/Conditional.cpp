// Conditional assembly: IF / ELSEIF / ELSE / ENDIF and IFDEF / IFNDEF.
// The words are no keywords: a line is a condition line only when it begins
// with one of them as a whole word that is neither a label ("if:") nor the
// name of a directive ("IF EQU 5"), so older sources that use these names
// keep assembling.
#include "assembler/Conditional.h"

#include "assembler/StatementLine.h"

#include <cctype>
#include <string_view>

#include "assembler/Evaluator.h"

namespace tarvik {

using namespace stmt;

namespace {

enum TConditionWord { cwNone, cwIf, cwElseIf, cwElse, cwEndIf, cwIfDef, cwIfNDef };

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string_view skipSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

[[gnu::always_inline]] inline TConditionWord conditionWord(std::string_view text) {
  text = skipSpace(text);
  // Every line passes here: most are let go at their first letter.
  if (text.empty() || ((text[0] | 0x20) != 'i' && (text[0] | 0x20) != 'e')) return cwNone;
  size_t n = 0;
  while (n < text.size() && n <= 6 && isNameChar(text[n])) ++n;
  const std::string_view word = text.substr(0, n);
  TConditionWord found = cwNone;
  switch (n) {
    case 2: found = sameWord(word, "IF") ? cwIf : cwNone; break;
    case 4: found = sameWord(word, "ELSE") ? cwElse : cwNone; break;
    case 5: found = sameWord(word, "ENDIF") ? cwEndIf : sameWord(word, "IFDEF") ? cwIfDef : cwNone; break;
    case 6: found = sameWord(word, "ELSEIF") ? cwElseIf : sameWord(word, "IFNDEF") ? cwIfNDef : cwNone; break;
    default: return cwNone;
  }
  if (found == cwNone) return cwNone;
  const std::string_view rest = skipSpace(text.substr(n));
  const bool ends = rest.empty() || rest.front() == ';';
  if (!rest.empty() && rest.front() == ':') return cwNone;  // a label
  size_t m = 0;
  while (m < rest.size() && isNameChar(rest[m])) ++m;
  if (m > 0 && directiveOf(rest.substr(0, m)) >= 0) return cwNone;  // a name the directive defines
  if (found == cwElse || found == cwEndIf) return ends ? found : cwNone;
  return ends ? cwNone : found;
}

}  // namespace

bool isConditionLine(std::string_view text) { return conditionWord(text) != cwNone; }

int conditionDepthChange(std::string_view text) {
  switch (conditionWord(text)) {
    case cwIf:
    case cwIfDef:
    case cwIfNDef: return 1;
    case cwEndIf: return -1;
    default: return 0;
  }
}

bool TSynPicoBlaze::conditionalLine(int pass, TLine& line, const std::string& text) {
  TAssemblyState& s = State_;
  if (line.Index < 1) {
    s.Conditions.clear();
    if (pass == apAssemble) s.NextConditionRecord = 0;
  }
  const TConditionWord word = conditionWord(text);
  const bool active = s.Conditions.empty() || s.Conditions.back().active;
  if (word == cwNone) {
    if (active) return false;
    line.Result.clear();  // a line of a branch not taken
    return true;
  }
  line.Result.assign(pass == apSymbols ? 1 : 0, ' ');

  // The record of this line: pass 1 appends it, pass 2 finds it.
  TAssemblyState::ConditionRecord* record = nullptr;
  if (pass == apSymbols) {
    s.ConditionRecords.push_back({line.Index, false, false, false, false});
    record = &s.ConditionRecords.back();
  } else if (s.NextConditionRecord < s.ConditionRecords.size() &&
             s.ConditionRecords[s.NextConditionRecord].line == line.Index) {
    record = &s.ConditionRecords[s.NextConditionRecord++];
  }
  const size_t recordIndex = pass == apSymbols ? s.ConditionRecords.size() - 1 : 0;

  // Moves past the word to its operand.
  auto toOperand = [&] {
    while (GetTokenKind() == tkSpace) Next();
    Next();
    NextNonSpace();
  };
  auto endOfLine = [&] {
    if (GetTokenKind() == tkSpace) NextNonSpace();
    if (GetTokenKind() != tkNull && GetTokenKind() != tkComment) fail(kSyntax);
  };
  // The condition of IF / ELSEIF / IFDEF / IFNDEF. Pass 1 decides with the
  // names defined so far; pass 2 keeps that decision and fails an IF or
  // ELSEIF whose expression now gives another (a name defined below it).
  auto condition = [&]() -> bool {
    bool value = false, undefined = false;
    toOperand();
    if (word == cwIfDef || word == cwIfNDef) {
      if (GetTokenKind() != tkIdentifier) fail(kSyntax);
      const bool defined = s.Symbols.contains(GetToken());
      Next();
      endOfLine();
      value = word == cwIfDef ? defined : !defined;
      // "Defined" means defined above: a definition below, such as the one
      // an IFNDEF guards, leaves pass 1's decision as it is.
      if (pass == apAssemble && record) return record->value;
    } else {
      try {
        const TValue v = Evaluate(*this, s.Symbols);
        if (v.kind == skRegister || v.kind == skCondition || v.kind == skOption) fail(errorWord(ewValue));
        endOfLine();
        value = v.value != 0;
      } catch (const EConvertError& e) {
        if (std::string_view(e.what()) != errorWord(ewUndefined)) throw;
        undefined = true;
      }
    }
    if (pass == apSymbols) {
      record->evaluated = true;
      record->undefined = undefined;
      record->value = value && !undefined;
      return record->value;
    }
    if (!record) {
      if (undefined) fail(errorWord(ewUndefined));
      return value;
    }
    if (record->undefined) fail(undefined ? errorWord(ewUndefined) : errorWord(ewLater));
    if (record->value != value) fail(errorWord(ewLater));
    return record->value;
  };

  switch (word) {
    case cwIf:
    case cwIfDef:
    case cwIfNDef: {
      TAssemblyState::ConditionFrame frame;
      frame.outerActive = active;
      frame.record = recordIndex;
      s.Conditions.push_back(frame);  // first, so that the ENDIF pairs up even when the line fails
      if (pass == apAssemble && record && !record->closed) fail(errorWord(ewNesting));
      const bool value = active && condition();
      s.Conditions.back().active = value;
      s.Conditions.back().taken = value;
      break;
    }
    case cwElseIf: {
      if (s.Conditions.empty() || s.Conditions.back().sawElse) fail(errorWord(ewNesting));
      TAssemblyState::ConditionFrame& frame = s.Conditions.back();
      frame.active = false;
      if (!frame.taken && frame.outerActive) {
        const bool value = condition();
        TAssemblyState::ConditionFrame& again = s.Conditions.back();
        again.active = value;
        again.taken = value;
      }
      break;
    }
    case cwElse: {
      if (s.Conditions.empty() || s.Conditions.back().sawElse) fail(errorWord(ewNesting));
      TAssemblyState::ConditionFrame& frame = s.Conditions.back();
      frame.active = frame.outerActive && !frame.taken;
      frame.taken = true;
      frame.sawElse = true;
      break;
    }
    case cwEndIf: {
      if (s.Conditions.empty()) fail(errorWord(ewNesting));
      if (pass == apSymbols && s.Conditions.back().record < s.ConditionRecords.size())
        s.ConditionRecords[s.Conditions.back().record].closed = true;
      s.Conditions.pop_back();
      break;
    }
    case cwNone:
      break;
  }
  while (GetTokenKind() != tkNull) Next();
  return true;
}

}  // namespace tarvik
