// The formatter's line rule: one pass over the scanner's tokens, appending
// each token's canonical spelling to the output.
#include "shell/Formatter.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "assembler/BlockWords.h"
#include "assembler/Macro.h"
#include "assembler/Evaluator.h"
#include "assembler/Keywords.h"
#include "assembler/SymbolTable.h"

namespace tarvik {
namespace {

char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void padTo(std::string& out, int column) {
  if (column > 0 && out.size() < static_cast<size_t>(column)) out.append(column - out.size(), ' ');
}

bool endsWithBlank(const std::string& out) { return !out.empty() && out.back() == ' '; }

std::string_view dropLeadingBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpaceChar(static_cast<unsigned char>(text[i]))) ++i;
  return text.substr(i);
}

// Register names: "s" and one hex digit, or "s", a digit of the variant's
// register-digit set and a hex digit. pbtII has 32 registers written with two
// digits (s00..s1F); the others 16 written with one (s0..sF).
void appendIdentifier(std::string& out, std::string_view token, bool twoDigitRegisters, const FormatContext* context) {
  if (context && !context->params.empty() &&
      std::find(context->params.begin(), context->params.end(), upperCase(token)) != context->params.end()) {
    out += token;
    return;
  }
  const bool sPrefix = !token.empty() && (token[0] == 's' || token[0] == 'S');
  if (sPrefix && token.size() == 3 && isHexDigit(static_cast<unsigned char>(token[2])) &&
      (token[1] == '0' || (twoDigitRegisters && token[1] == '1'))) {
    out += 's';
    if (twoDigitRegisters) out += upperChar(token[1]);
    out += upperChar(token[2]);
    return;
  }
  if (sPrefix && token.size() == 2 && isHexDigit(static_cast<unsigned char>(token[1]))) {
    out += twoDigitRegisters ? "s0" : "s";
    out += upperChar(token[1]);
    return;
  }
  const std::string upper = upperCase(token);
  if (upper == "C" || upper == "Z" || upper == "NZ" || upper == "NC" || upper == "ENABLE")
    out += upper;
  else
    out += token;
}

// "$" numbers in upper-case hex, decimal numbers without leading zeros, as the
// assembler reads them; what it cannot read is left for it to report.
void appendNumber(std::string& out, const TSynHighLighterIDE& scanner) {
  const std::string_view token = scanner.GetToken();
  if (token.empty() || (token[0] != '$' && !isDecDigit(static_cast<unsigned char>(token[0])))) {
    out += token;
    return;
  }
  int32_t value = 0;
  try {
    value = ReadNumber(scanner).value;
  } catch (const std::runtime_error&) {  // the conversion error of an unreadable number
    out += token;
    return;
  }
  char buffer[16];
  if (token[0] == '$')
    std::snprintf(buffer, sizeof buffer, "$%02X", static_cast<unsigned>(value));
  else
    std::snprintf(buffer, sizeof buffer, "%d", value);
  out += buffer;
}

// A character literal is written as quote, its character, quote. One whose
// third character is not the closing quote is an error for the assembler and
// stays as written rather than losing characters.
void appendChar(std::string& out, std::string_view token) {
  if (token.size() <= 2) {
    out += "''";
  } else if (token[2] == '\'') {
    out += '\'';
    out += token[1];
    out += '\'';
  } else {
    out += token;
  }
}

void appendTrailingComment(std::string& out, std::string_view token, const ColumnStops& columns) {
  padTo(out, columns.Column3);
  std::string_view rest = token.substr(1);
  if (!rest.empty() && rest[0] == ';') {
    out += ';';
    out += rest;
  } else {
    out += "; ";
    out += dropLeadingBlanks(rest);
  }
}

// The scanner ends the line at a NUL byte (`end`, an offset into `text`);
// the bytes from there on are kept as written, so formatting a file never
// drops them.
void keepAfterNul(std::string& out, std::string_view text, size_t end) {
  if (end < text.size() && text[end] == '\0') out += text.substr(end);
}

}  // namespace

std::string FormatLine(TSynHighLighterIDE& scanner, std::string_view text, int lineNumber,
                       TPicoBlazeVariant variant, const ColumnStops& columns, const FormatContext* context) {
  const bool twoDigitRegisters = variant == TPicoBlazeVariant::pbtII;
  std::string out;
  // Picoblaze 6 reads more keywords; on the others the words are names.
  scanner.SetExtensionKeywords(variant == TPicoBlazeVariant::pbt6);
  scanner.SetLine(text, lineNumber);
  if (scanner.GetTokenKind() == tkSpace) scanner.NextNonSpace();

  if (scanner.GetTokenKind() == tkComment) {
    out = "; ";
    out += dropLeadingBlanks(scanner.GetToken().substr(1));
    keepAfterNul(out, text, scanner.GetTokenPos() + scanner.GetToken().size());
    return out;
  }

  // Whether blanks stood between the previous token and this one, and what
  // the previous one was: two words the scanner does not take as keywords
  // ("DEFJUMP start" for a variant without DEFJUMP, a misspelt "FOO s0")
  // keep a blank between them, or the line would come to mean another thing.
  bool blankBefore = false;
  TTokenKind previous = tkNull;
  // IF, ELSE, ENDM, ... and the name of a macro at its use stand in the
  // mnemonic column, as mnemonics and directives do; `placed` is where.
  size_t placed = std::string_view::npos, placedLength = 0;
  bool blockWord = false;
  if (blockWordOfLine(text, placed, placedLength)) {
    blockWord = true;  // MACRO in upper or lower case is a directive token, never placed here
  } else if (context && !context->macros.empty()) {
    size_t column = 0;
    const std::string_view word = macroUseWord(text, column);
    if (!word.empty() && std::binary_search(context->macros.begin(), context->macros.end(), upperCase(word)))
      placed = column;
    else
      placed = std::string_view::npos;
  } else {
    placed = std::string_view::npos;
  }
  auto isWordLike = [](TTokenKind kind) {
    return kind == tkIdentifier || kind == tkNumber || kind == tkString || kind == tkChar || kind == tkUnknown ||
           kind == tkSymbol;
  };
  while (!scanner.GetEol()) {
    const std::string_view token = scanner.GetToken();
    const TTokenKind kind = scanner.GetTokenKind();
    if (blankBefore && isWordLike(kind) && isWordLike(previous) && !endsWithBlank(out)) out += ' ';
    if (kind == tkIdentifier && static_cast<size_t>(scanner.GetTokenPos()) == placed) {
      placed = std::string_view::npos;
      if (!out.empty() && !endsWithBlank(out)) out += ' ';
      padTo(out, columns.Column1);
      out += blockWord ? upperCase(token) : std::string(token);
      scanner.NextNonSpace();
      if (scanner.GetEol() || scanner.GetTokenKind() == tkComment) continue;
      out += ' ';
      padTo(out, columns.Column2);
      previous = tkSpace;
      blankBefore = false;
      continue;
    }
    switch (kind) {
      case tkComment:
        appendTrailingComment(out, token, columns);
        break;
      case tkDirective:
      case tkKey:
        if (!out.empty() && !endsWithBlank(out)) out += ' ';
        padTo(out, columns.Column1);
        out += upperCase(token);
        out += ' ';
        padTo(out, columns.Column2);
        break;
      case tkIdentifier: appendIdentifier(out, token, twoDigitRegisters, context); break;
      case tkNumber: appendNumber(out, scanner); break;
      case tkString: out += token; break;
      case tkChar: appendChar(out, token); break;
      case tkColon: out += ": "; break;
      case tkComma: out += ", "; break;
      case tkMultiply: out += " * "; break;
      case tkDivide: out += " / "; break;
      case tkOr: out += " | "; break;
      case tkXor: out += " ^ "; break;
      case tkAnd: out += " & "; break;
      case tkNot: out += "~ "; break;
      case tkOpen: out += "( "; break;
      case tkClose: out += " )"; break;
      case tkPlus: out += endsWithBlank(out) ? "+ " : " + "; break;
      case tkMinus: out += endsWithBlank(out) ? "- " : " - "; break;
      case tkSpace:  // never current here: every advance skips blanks
        break;
      default:  // tkUnknown, and tkSymbol, which the scanner never produces
        // The dot of a macro's local name (".wait") stays as it is.
        if (token != ".") out += '?';
        out += token;
        break;
    }
    previous = kind;
    const size_t end = static_cast<size_t>(scanner.GetTokenPos()) + token.size();
    scanner.NextNonSpace();
    blankBefore = static_cast<size_t>(scanner.GetTokenPos()) > end;
  }
  keepAfterNul(out, text, static_cast<size_t>(scanner.GetTokenPos()));
  return out;
}

std::string FormatLine(std::string_view text, int lineNumber, TPicoBlazeVariant variant,
                       const ColumnStops& columns) {
  TPicoBlazeScanner scanner;
  return FormatLine(scanner, text, lineNumber, variant, columns);
}

std::vector<std::string> Format(const std::vector<std::string>& lines, TPicoBlazeVariant variant,
                                const ColumnStops& columns) {
  TPicoBlazeScanner scanner;
  std::vector<std::string> result;
  result.reserve(lines.size());
  const std::vector<MacroDefinition> definitions = findMacroDefinitions(lines);
  FormatContext context;
  for (const MacroDefinition& d : definitions) context.macros.push_back(upperCase(d.name));
  std::sort(context.macros.begin(), context.macros.end());
  size_t next = 0;  // the next definition at or after the line
  for (size_t i = 0; i < lines.size(); ++i) {
    while (next < definitions.size() && definitions[next].end < i) ++next;
    context.params.clear();
    if (next < definitions.size() && definitions[next].header <= i)
      for (const std::string& p : definitions[next].params) context.params.push_back(upperCase(p));
    result.push_back(FormatLine(scanner, lines[i], static_cast<int>(i) + 1, variant, columns,
                                definitions.empty() ? nullptr : &context));
  }
  return result;
}

}  // namespace tarvik
