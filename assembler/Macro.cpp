// Macros and repetitions. A definition is `name MACRO p1, p2, ...`, its body, and a line
// `ENDM`; a line whose first word (after an optional label) is the name of a
// macro is replaced by the body with the parameters, as whole words, replaced
// by the arguments. MACRO, ENDM and EXITM are no keywords: `name MACRO`
// without an ENDM below it is no definition, so older sources that use these
// words as names keep assembling as before.
#include "assembler/Macro.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

#include "assembler/Conditional.h"
#include "assembler/StatementLine.h"

namespace tarvik {

namespace {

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

// The ENDR that closes the REPT at `header` within [header + 1, to), with
// the REPT blocks inside paired up; `to` when there is none.
size_t matchingEndr(const std::vector<std::string>& lines, size_t header, size_t to) {
  std::string count, counter;
  int open = 1;
  for (size_t k = header + 1; k < to; ++k) {
    if (isLineOf(lines[k], "ENDR")) {
      if (--open == 0) return k;
    } else if (repeatHeader(lines[k], count, counter)) {
      ++open;
    }
  }
  return to;
}

// One substitution of the lines of an expansion: the parameters of a macro
// by its arguments, or the counter of a REPT by its value; names with the
// local marker become unique per expansion (per round of a REPT).
struct Layer {
  const std::vector<std::string>* names;  // upper case
  const std::vector<std::string>* values;
  size_t id;
};

// Where the lines of a block come from.
struct Where {
  size_t source = 0;      // the use (for a block of the source itself: unused)
  size_t last = 0;        // its last line
  bool ofSource = false;  // a block of the source: line k is source line k
  std::string macro;      // the macro whose body it is; empty for a REPT of the source
  bool repeat = false;    // a REPT of the source
  long lineOffset = 0;    // line k is line k + lineOffset of the macro (or REPT)
  std::string file;       // the include file of the macro
  long fileOffset = 0;    // line k is line k + fileOffset of that file
};

// An EXITM leaves the innermost macro: its expansion collects the EXITM
// lines and the conditions opened so far.
struct MacroFrame {
  std::vector<size_t> exits;
  size_t open = 0;
};

class Expander {
 public:
  Expander(const MacroTable& macros, MacroExpansion& out, const ExpansionContext& context)
      : macros_(macros), out_(out), context_(context) {}

  // Lines [from, to) of `lines`, each substituted by `layers` (innermost last).
  void block(const std::vector<std::string>& lines, size_t from, size_t to, std::vector<Layer>& layers,
             const Where& where, int depth, MacroFrame* frame, const std::vector<bool>* skip = nullptr) {
    for (size_t k = from; k < to; ++k) {
      const MacroOrigin here = originOf(where, k);
      if (skip && (*skip)[k]) {
        push("", here);
        continue;
      }
      const std::string& raw = lines[k];
      std::string count, counter;
      if (repeatHeader(raw, count, counter)) {
        const size_t endr = matchingEndr(lines, k, to);
        if (endr < to) {
          repeat(lines, k, endr, layers, where, here, depth, frame, substitute(count, layers));
          if (where.ofSource)
            for (size_t j = k + 1; j <= endr; ++j) push("", originOf(where, j));
          k = endr;
          continue;
        }
      }
      if (frame && isLineOf(raw, "EXITM")) {
        frame->exits.push_back(out_.lines.size());
        push("", here);
        out_.origin.back().exitm = true;
        out_.origin.back().openConditions = frame->open;
        continue;
      }
      if (frame) {
        const int change = conditionDepthChange(raw);
        if (change > 0) ++frame->open;
        if (change < 0 && frame->open > 0) --frame->open;
      }
      line(layers.empty() ? raw : substitute(raw, layers), here, depth);
    }
  }

 private:
  static MacroOrigin originOf(const Where& where, size_t k) {
    MacroOrigin o;
    if (where.ofSource) {
      o.source = k;
      o.last = k;
      return o;
    }
    o.source = where.source;
    o.last = where.last;
    o.macro = where.macro;
    o.repeat = where.repeat;
    o.macroLine = static_cast<int>(static_cast<long>(k) + where.lineOffset);
    o.file = where.file;
    if (!where.file.empty()) o.fileLine = static_cast<int>(static_cast<long>(k) + where.fileOffset);
    return o;
  }

  // A line that cannot be expanded; a use that fails in every expansion of
  // a recursion is reported once.
  void fail(TErrorWord word, const MacroOrigin& here) {
    push("", here);
    if (!failed_.insert({here.source, word}).second) return;
    MacroError e;
    e.source = here.source;
    e.word = errorWord(word);
    e.macro = here.macro;
    e.macroLine = here.macroLine;
    e.where = here;
    out_.errors.push_back(std::move(e));
  }

  // The REPT at line `header` of `lines`, its body up to `endr`.
  void repeat(const std::vector<std::string>& lines, size_t header, size_t endr, std::vector<Layer>& layers,
              const Where& where, const MacroOrigin& here, int depth, MacroFrame* frame, const std::string& countText) {
    if (full_) return;
    if (depth >= kMacroDepthLimit) return fail(ewNesting, here);
    std::string counter;
    {
      std::string unusedCount;
      repeatHeader(lines[header], unusedCount, counter);
    }
    int32_t count = 0;
    std::string error;
    if (context_.count) {
      count = context_.count(countText, error);
    } else {
      const std::string_view t = skipSpace(countText);
      count = 0;
      size_t n = 0;
      while (n < t.size() && std::isdigit(static_cast<unsigned char>(t[n])) && count <= kRepeatLimit)
        count = count * 10 + (t[n++] - '0');
      if (n == 0 || !endsHere(t.substr(n))) error = errorWord(ewSyntax);
    }
    if (!error.empty()) {
      MacroError e;
      e.source = here.source;
      e.word = error;
      e.macro = here.macro;
      e.macroLine = here.macroLine;
      e.where = here;
      out_.errors.push_back(std::move(e));
      push("", here);
      return;
    }
    if (count < 0) return fail(ewNegative, here);
    const size_t bodyLines = endr - header - 1;
    if (count > kRepeatLimit) return fail(ewSize, here);
    if (static_cast<uint64_t>(count) * bodyLines > kMaxExpandedLines - std::min(kMaxExpandedLines, out_.lines.size())) {
      full_ = true;
      return fail(ewSize, here);
    }
    Where inner = where;
    if (where.ofSource) {
      inner.ofSource = false;
      inner.source = header;
      inner.last = endr;
      inner.repeat = true;
      inner.macro.clear();
      inner.lineOffset = -static_cast<long>(header);
      inner.file.clear();
    }
    const size_t first = out_.lines.size();
    const std::vector<std::string> names{upper(counter)};
    std::vector<std::string> values(1);
    for (int32_t round = 0; round < count; ++round) {
      // REPT inside REPT: the rounds of the inner ones may still fill the memory.
      if (out_.lines.size() >= kMaxExpandedLines) {
        fail(ewSize, here);
        full_ = true;
        break;
      }
      values[0] = std::to_string(round);
      layers.push_back({counter.empty() ? &noNames_ : &names, &values, ++expansions_});
      block(lines, header + 1, endr, layers, inner, depth + 1, frame);
      layers.pop_back();
    }
    // Too many lines: the REPT (and each one around it) expands to nothing,
    // so that the passes do not read the lines made up to the limit.
    if (full_) {
      out_.lines.resize(first);
      out_.origin.resize(first);
      if (frame) std::erase_if(frame->exits, [first](size_t e) { return e >= first; });
    }
    if (out_.lines.size() == first) push("", here);
  }

  // One line at `depth` (0: a line of the source); `here` names the line it
  // comes from.
  void line(const std::string& text, const MacroOrigin& here, int depth) {
    const MacroBody* macro = nullptr;
    std::string_view label, rest;
    findUse(text, macro, label, rest);
    if (!macro) {
      push(text, here);
      return;
    }
    if (depth >= kMacroDepthLimit || out_.lines.size() >= kMaxExpandedLines) return fail(ewNesting, here);
    if (!label.empty()) push(std::string(label) + ":", here);
    const std::vector<std::string> args = splitArguments(rest);
    if (args.size() > macro->params.size()) return fail(ewSyntax, here);
    const size_t first = out_.lines.size();
    MacroFrame frame;
    Where where;
    where.source = here.source;
    where.last = here.last;
    where.macro = macro->name;
    where.lineOffset = 1;
    where.file = macro->file;
    where.fileOffset = static_cast<long>(macro->firstLine) + 1;
    std::vector<Layer> layers{{&macro->params, &args, ++expansions_}};
    block(macro->body, 0, macro->body.size(), layers, where, depth + 1, &frame);
    if (out_.lines.size() == first) push("", here);
    for (size_t e : frame.exits)
      if (e < out_.origin.size()) out_.origin[e].end = out_.lines.size();
  }

  void push(std::string text, const MacroOrigin& here) {
    out_.lines.push_back(std::move(text));
    out_.origin.push_back(here);
    out_.origin.back().exitm = false;
    out_.origin.back().end = 0;
    out_.origin.back().openConditions = 0;
  }

  void findUse(const std::string& text, const MacroBody*& macro, std::string_view& label,
               std::string_view& rest) const {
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

  // The line with every layer applied, the innermost first.
  static std::string substitute(const std::string& text, const std::vector<Layer>& layers) {
    std::string out = text;
    for (size_t n = layers.size(); n-- > 0;) out = substitute(out, layers[n]);
    return out;
  }

  static std::string substitute(const std::string& text, const Layer& layer) {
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
        out += "__M" + std::to_string(layer.id) + "_";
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
          const std::vector<std::string>& names = *layer.names;
          for (size_t p = 0; p < names.size(); ++p) {
            if (names[p] != u) continue;
            out += p < layer.values->size() ? (*layer.values)[p] : std::string();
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

  const MacroTable& macros_;
  MacroExpansion& out_;
  const ExpansionContext& context_;
  size_t expansions_ = 0;
  std::set<std::pair<size_t, TErrorWord>> failed_;
  bool full_ = false;  // the expansion reached kMaxExpandedLines: no REPT expands any more
  const std::vector<std::string> noNames_;
};

// A plain ASCII word character: these tests run on every line of every source.
inline bool asciiWord(char c) {
  const unsigned char l = static_cast<unsigned char>(c | 0x20);
  return (l >= 'a' && l <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool mayDefineMacro(const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p == end || !asciiWord(*p) || (*p >= '0' && *p <= '9')) return false;
  while (p < end && asciiWord(*p)) ++p;
  if (p == end || (*p != ' ' && *p != '\t')) return false;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return end - p >= 5 && (p[0] | 0x20) == 'm' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'c' &&
         (p[3] | 0x20) == 'r' && (p[4] | 0x20) == 'o';
}

bool mayExpand(const std::string& text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (end - p >= 5 && (p[0] | 0x20) == 'r' && (p[1] | 0x20) == 'e' && (p[2] | 0x20) == 'p' &&
      (p[3] | 0x20) == 't' && (p[4] == ' ' || p[4] == '\t'))
    return true;
  return mayDefineMacro(text);
}

bool repeatHeader(std::string_view text, std::string& count, std::string& counter) {
  std::string_view s = skipSpace(text);
  if (!sameWord(takeWord(s), "REPT") || s.empty() || (s.front() != ' ' && s.front() != '\t')) return false;
  s = skipSpace(s);
  if (endsHere(s)) return false;
  // `REPT EQU 5` and the like define a name.
  std::string_view next = s;
  const std::string_view nextWord = takeWord(next);
  if (!nextWord.empty() && stmt::directiveOf(nextWord) >= 0) return false;
  const std::vector<std::string> parts = splitArguments(s);
  if (parts.empty() || parts.size() > 2 || parts[0].empty()) return false;
  counter.clear();
  if (parts.size() == 2) {
    std::string_view c = parts[1];
    const std::string_view word = takeWord(c);
    if (word.empty() || !c.empty()) return false;
    counter = std::string(word);
  }
  count = parts[0];
  return true;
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

void collectMacros(const std::vector<std::string>& lines, const std::string& file, MacroTable& table,
                   std::vector<bool>* definition) {
  for (MacroDefinition& d : findMacroDefinitions(lines)) {
    for (std::string& p : d.params) p = upper(p);
    MacroBody m{d.name, std::move(d.params),
                {lines.begin() + static_cast<std::ptrdiff_t>(d.header) + 1,
                 lines.begin() + static_cast<std::ptrdiff_t>(d.end)},
                file, d.header + 1};
    table.insert_or_assign(upper(d.name), std::move(m));
    if (definition) {
      definition->resize(lines.size(), false);
      for (size_t j = d.header; j <= d.end; ++j) (*definition)[j] = true;
    }
  }
}

bool expandMacros(const std::vector<std::string>& source, MacroExpansion& out, const ExpansionContext& context) {
  // First the definitions: a header counts only with its ENDM below it.
  MacroTable macros;
  if (context.known) macros = *context.known;
  std::vector<bool> definition;
  collectMacros(source, context.file, macros, &definition);
  bool repeats = false;
  for (size_t i = 0; i < source.size() && !repeats; ++i) {
    std::string count, counter;
    repeats = mayExpand(source[i]) && repeatHeader(source[i], count, counter) &&
              matchingEndr(source, i, source.size()) < source.size();
  }
  if (macros.empty() && !repeats) return false;
  definition.resize(source.size(), false);
  out = {};
  out.lines.reserve(source.size());
  out.origin.reserve(source.size());
  Expander expander(macros, out, context);
  std::vector<Layer> layers;
  Where where;
  where.ofSource = true;
  expander.block(source, 0, source.size(), layers, where, 0, nullptr, &definition);
  return true;
}

std::string inMacroSuffix(const MacroOrigin& origin) {
  if (origin.repeat) return " (in REPT, line " + std::to_string(origin.macroLine) + ")";
  if (origin.macro.empty()) return {};
  std::string text = " (in macro " + origin.macro + ", line " + std::to_string(origin.macroLine);
  if (!origin.file.empty()) text += ", " + origin.file + ":" + std::to_string(origin.fileLine);
  return text + ")";
}

}  // namespace tarvik
