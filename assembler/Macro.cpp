// Macros. A definition is `name MACRO p1, p2, ...`, its body, and a line
// `ENDM`; a line whose first word (after an optional label) is the name of a
// macro is replaced by the body with the parameters, as whole words, replaced
// by the arguments. MACRO, ENDM and EXITM are no keywords: `name MACRO`
// without an ENDM below it is no definition, so older sources that use these
// words as names keep assembling as before.
#include "assembler/Macro.h"

#include <cctype>
#include <map>
#include <optional>

#include "assembler/Conditional.h"
#include "assembler/StatementLine.h"

namespace tarvik {

namespace {

constexpr size_t kMaxExpandedLines = size_t{1} << 20;

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string_view skipSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The identifier at the front of `s` (empty when none), and `s` moves past it.
std::string_view takeWord(std::string_view& s) {
  if (s.empty() || !isWordStart(s.front())) return {};
  size_t n = 1;
  while (n < s.size() && isWordChar(s[n])) ++n;
  const std::string_view word = s.substr(0, n);
  s.remove_prefix(n);
  return word;
}

bool endsHere(std::string_view rest) {
  rest = skipSpace(rest);
  return rest.empty() || rest.front() == ';';
}

// A line that is just `word` (and maybe a comment).
bool isLineOf(std::string_view text, std::string_view word) {
  std::string_view s = skipSpace(text);
  return sameWord(takeWord(s), word) && endsHere(s);
}

struct Macro {
  std::string name;  // as written
  std::vector<std::string> params;  // upper case
  std::vector<std::string> body;
};

struct Header {
  std::string name;
  std::vector<std::string> params;
};

// `name MACRO p1, p2` (parameters optional), else nothing.
std::optional<Header> definitionHeader(std::string_view text) {
  std::string_view s = skipSpace(text);
  const std::string_view name = takeWord(s);
  if (name.empty() || s.empty() || (s.front() != ' ' && s.front() != '\t')) return std::nullopt;
  s = skipSpace(s);
  if (!sameWord(takeWord(s), "MACRO")) return std::nullopt;
  if (!s.empty() && s.front() != ' ' && s.front() != '\t' && s.front() != ';') return std::nullopt;
  Header h{std::string(name), {}};
  s = skipSpace(s);
  if (endsHere(s)) return h;
  for (;;) {
    const std::string_view p = takeWord(s);
    if (p.empty()) return std::nullopt;
    h.params.emplace_back(p);
    s = skipSpace(s);
    if (endsHere(s)) return h;
    if (s.front() != ',') return std::nullopt;
    s = skipSpace(s.substr(1));
  }
}

// The arguments of a use: split at the commas outside quotes and
// parentheses, each trimmed; stops at a comment.
std::vector<std::string> splitArguments(std::string_view s) {
  std::vector<std::string> args;
  s = skipSpace(s);
  if (endsHere(s)) return args;
  std::string current;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ';' && depth == 0) break;
    if (c == '"' || c == '\'') {
      const size_t close = s.find(c, i + 1);
      const size_t stop = close == std::string_view::npos ? s.size() : close + 1;
      current.append(s.substr(i, stop - i));
      i = stop - 1;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      args.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  args.push_back(current);
  for (std::string& a : args) {
    const size_t b = a.find_first_not_of(" \t");
    const size_t e = a.find_last_not_of(" \t");
    a = b == std::string::npos ? std::string() : a.substr(b, e - b + 1);
  }
  return args;
}

class Expander {
 public:
  Expander(std::map<std::string, Macro> macros, MacroExpansion& out) : macros_(std::move(macros)), out_(out) {}

  // One line at `depth` (0: a line of the source); `in` / `inLine` name the
  // macro line it comes from.
  void line(const std::string& text, size_t source, int depth, const std::string& in, int inLine) {
    const Macro* macro = nullptr;
    std::string_view label, rest;
    findUse(text, macro, label, rest);
    if (!macro) {
      push(text, source, in, inLine);
      return;
    }
    if (depth >= kMacroDepthLimit || out_.lines.size() >= kMaxExpandedLines) {
      out_.errors.push_back({source, errorWord(ewNesting), in, inLine});
      push("", source, in, inLine);
      return;
    }
    if (!label.empty()) push(std::string(label) + ":", source, in, inLine);
    const std::vector<std::string> args = splitArguments(rest);
    if (args.size() > macro->params.size()) {
      out_.errors.push_back({source, errorWord(ewSyntax), in, inLine});
      push("", source, in, inLine);
      return;
    }
    const size_t id = ++expansions_;
    const size_t first = out_.lines.size();
    std::vector<size_t> exits;
    size_t open = 0;
    for (size_t n = 0; n < macro->body.size(); ++n) {
      const std::string& b = macro->body[n];
      const int bodyLine = static_cast<int>(n) + 1;
      if (isLineOf(b, "EXITM")) {
        exits.push_back(out_.lines.size());
        push("", source, macro->name, bodyLine);
        out_.origin.back().exitm = true;
        out_.origin.back().openConditions = open;
        continue;
      }
      const int change = conditionDepthChange(b);
      if (change > 0) ++open;
      if (change < 0 && open > 0) --open;
      line(substitute(b, *macro, args, id), source, depth + 1, macro->name, bodyLine);
    }
    if (out_.lines.size() == first) push("", source, in, inLine);
    for (size_t e : exits) out_.origin[e].end = out_.lines.size();
  }

 private:
  void push(std::string text, size_t source, const std::string& in, int inLine) {
    out_.lines.push_back(std::move(text));
    MacroOrigin o;
    o.source = source;
    o.macro = in;
    o.macroLine = inLine;
    out_.origin.push_back(std::move(o));
  }

  void findUse(const std::string& text, const Macro*& macro, std::string_view& label, std::string_view& rest) const {
    size_t column = 0;
    const std::string_view word = macroUseWord(text, column);
    if (word.empty()) return;
    const auto it = macros_.find(upper(word));
    if (it == macros_.end()) return;
    const std::string_view before = std::string_view(text).substr(0, column);
    std::string_view s = skipSpace(before);
    label = takeWord(s);
    macro = &it->second;
    rest = std::string_view(text).substr(column + word.size());
  }

  // The body line with parameters replaced and local names made unique.
  static std::string substitute(const std::string& text, const Macro& macro, const std::vector<std::string>& args,
                                size_t id) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == ';') {
        out.append(text, i, std::string::npos);
        break;
      }
      if (c == '"' || c == '\'') {
        const size_t close = text.find(c, i + 1);
        const size_t stop = close == std::string::npos ? text.size() : close + 1;
        out.append(text, i, stop - i);
        i = stop;
        continue;
      }
      const bool afterWord = i > 0 && (isWordChar(text[i - 1]) || text[i - 1] == '$' || text[i - 1] == '#' ||
                                       text[i - 1] == '%' || text[i - 1] == kLocalMarker);
      if (c == kLocalMarker && !afterWord && i + 1 < text.size() && isWordStart(text[i + 1])) {
        out += "__M" + std::to_string(id) + "_";
        ++i;
        continue;
      }
      if (isWordChar(c)) {
        size_t n = i;
        while (n < text.size() && isWordChar(text[n])) ++n;
        const std::string_view word(text.data() + i, n - i);
        bool replaced = false;
        if (!afterWord && isWordStart(c)) {
          const std::string u = upper(word);
          for (size_t p = 0; p < macro.params.size(); ++p) {
            if (macro.params[p] != u) continue;
            out += p < args.size() ? args[p] : std::string();
            replaced = true;
            break;
          }
        }
        if (!replaced) out.append(word);
        i = n;
        continue;
      }
      out += c;
      ++i;
    }
    return out;
  }

  std::map<std::string, Macro> macros_;
  MacroExpansion& out_;
  size_t expansions_ = 0;
};

// Whether the second word of the line may be MACRO: every line of every
// source passes here, and most are let go within their first word.
}  // namespace

bool mayDefineMacro(const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  // Plain ASCII tests: this runs on every line of every source.
  auto word = [](char c) {
    const unsigned char l = static_cast<unsigned char>(c | 0x20);
    return (l >= 'a' && l <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  if (p == end || !word(*p) || (*p >= '0' && *p <= '9')) return false;
  while (p < end && word(*p)) ++p;
  if (p == end || (*p != ' ' && *p != '\t')) return false;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return end - p >= 5 && (p[0] | 0x20) == 'm' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'c' &&
         (p[3] | 0x20) == 'r' && (p[4] | 0x20) == 'o';
}

std::string_view macroUseWord(std::string_view text, size_t& column) {
  std::string_view s = skipSpace(text);
  std::string_view word = takeWord(s);
  if (word.empty()) return {};
  std::string_view after = skipSpace(s);
  if (!after.empty() && after.front() == ':') {
    s = skipSpace(after.substr(1));
    word = takeWord(s);
    if (word.empty()) return {};
  }
  if (!s.empty() && s.front() != ' ' && s.front() != '\t' && s.front() != ';') return {};
  // `name EQU 5` defines a name, whatever macro shares it.
  std::string_view next = skipSpace(s);
  const std::string_view nextWord = takeWord(next);
  if (!nextWord.empty() && stmt::directiveOf(nextWord) >= 0) return {};
  column = static_cast<size_t>(word.data() - text.data());
  return word;
}

std::vector<MacroDefinition> findMacroDefinitions(const std::vector<std::string>& source) {
  std::vector<MacroDefinition> found;
  for (size_t i = 0; i < source.size(); ++i) {
    if (!mayDefineMacro(source[i])) continue;
    std::optional<Header> h = definitionHeader(source[i]);
    if (!h) continue;
    size_t end = i + 1;
    while (end < source.size() && !isLineOf(source[end], "ENDM")) ++end;
    if (end == source.size()) continue;
    const size_t column = source[i].find_first_not_of(" \t");
    found.push_back({std::move(h->name), std::move(h->params), i, end, column});
    i = end;
  }
  return found;
}

bool expandMacros(const std::vector<std::string>& source, MacroExpansion& out) {
  // First the definitions: a header counts only with its ENDM below it.
  std::map<std::string, Macro> macros;
  std::vector<bool> definition;
  for (MacroDefinition& d : findMacroDefinitions(source)) {
    for (std::string& p : d.params) p = upper(p);
    Macro m{d.name, std::move(d.params), {source.begin() + static_cast<std::ptrdiff_t>(d.header) + 1,
                                          source.begin() + static_cast<std::ptrdiff_t>(d.end)}};
    macros.insert_or_assign(upper(d.name), std::move(m));
    definition.resize(source.size(), false);
    for (size_t j = d.header; j <= d.end; ++j) definition[j] = true;
  }
  if (macros.empty()) return false;
  out = {};
  out.lines.reserve(source.size());
  out.origin.reserve(source.size());
  Expander expander(std::move(macros), out);
  for (size_t i = 0; i < source.size(); ++i) {
    if (definition[i]) {
      out.lines.emplace_back();
      out.origin.push_back({i, {}, 0, false, 0, 0});
      continue;
    }
    expander.line(source[i], i, 0, {}, 0);
  }
  return true;
}

std::string inMacroSuffix(const MacroOrigin& origin) {
  if (origin.macro.empty()) return {};
  return " (in macro " + origin.macro + ", line " + std::to_string(origin.macroLine) + ")";
}

}  // namespace tarvik
