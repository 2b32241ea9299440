// Conversion of sources written for the KCPSM assemblers into this system's
// assembly syntax: KCPSM directives and mnemonics become ours, bare hex
// constants become numbers we read the same way, and the result is formatted.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "processor/Variant.h"
#include "shell/Formatter.h"

namespace tarvik {

/// Splits a trimmed KCPSM line into tokens. Separators are the comma, the
/// blank and every other control character (KCPSM sources indent with tabs
/// and put tabs after commas); runs of separators are skipped. A ";" starts
/// a comment token that takes the rest of the line, also in the middle of a
/// token ("00;note" is "00" and ";note"). A line that ends with a separator
/// gets a final empty token (a trailing comma leaves an empty operand).
std::vector<std::string> SplitKcpsmLine(std::string_view line);

/// Reads a token as KCPSM writes constants: bare hexadecimal digits, any
/// case, at most 32 bits. -1 for anything else (also for values from
/// $80000000 up, which do not fit a signed 32-bit value).
long long ReadKcpsmHex(std::string_view token);

/// The names our assembler knows before any line of a program for
/// `variant` (upper case): mnemonics, directives, registers, conditions and
/// interrupt options. Picoblaze 6 has more of them.
const std::unordered_set<std::string>& KcpsmReservedNames(TPicoBlazeVariant variant);

/// A definition whose name had to change, for reports.
struct KcpsmRename {
  size_t line = 0;  // 0-based line of the definition
  std::string from, to;
};

/// The names a KCPSM source defines (labels, CONSTANT names, NAMEREG aliases)
/// that cannot stay as written in this syntax, and what they become:
///  - a name that is one of our reserved words in any letter case (a
///    mnemonic, directive, register, condition or interrupt option), since
///    our symbol table ignores case ("load:", "SUB:", NAMEREG s4, c);
///  - a name that differs only in letter case from one defined before it
///    (KCPSM names are case-sensitive, ours are not: character_a and
///    character_A);
///  - an alias that a later NAMEREG binds again (NAMEREG s6, x ... NAMEREG
///    s3, x): from that line on, x means the new register, as in KCPSM;
///  - a further NAMEREG alias of a register that has one (NAMEREG x, y, or
///    NAMEREG sX, y after an alias of sX): our assembler takes one EQU alias
///    per register ("Reg Name"), so y stands for the first alias's name and
///    its NAMEREG line becomes a comment; so does NAMEREG x, sX, which gives
///    the register its own name back;
///  - a name that begins with a digit (KCPSM allows "1char_to_value:"; we
///    would scan a number), which gains a "_" in front.
/// The new name is the old one with "_" appended until it clashes with no
/// reserved word and no name of the source. The first spelling of a name
/// keeps it. Names defined twice in any other way are left for the
/// assembler to report.
class KcpsmNames {
 public:
  static KcpsmNames Collect(const std::vector<std::string>& lines);

  /// The names of a KCPSM6 source, by the same rules, with more names
  /// reserved (the Picoblaze 6 mnemonics and directives) and two more kinds
  /// of rename: a label that begins with "." belongs to the latest label
  /// before it that does not ("write_string" and ".loop" make the name
  /// "write_string.loop", which uses under that label also mean), and every
  /// "." or "&", which our names cannot hold, becomes "_"
  /// ("write_string_loop"). A CONSTANT name of one to three hex digits is no
  /// name: KCPSM6 refuses it, and the line is left for the assembler.
  static KcpsmNames CollectKcpsm6(const std::vector<std::string>& lines);

  /// One name a source defines, in source order.
  struct Definition {
    size_t line;
    std::string name;  // what uses refer to; a local label with its label in front
    bool namereg;
    std::string registerToken;  // NAMEREG's first operand
    std::string written;        // as the source writes it, for the report
  };
  /// The renaming over `definitions`, with the names in `reserved` (upper
  /// case) taken. With `identifiersOnly`, "." and "&" become "_".
  static KcpsmNames Build(const std::vector<Definition>& definitions, const std::unordered_set<std::string>& reserved,
                          bool identifiersOnly);

  /// What `name` (exact spelling) stands for on 0-based line `line`: the
  /// binding in force there (the first one for a use before any binding), or
  /// `name` itself when the source does not define it or it keeps its name.
  std::string_view resolve(std::string_view name, size_t line) const;

  const std::vector<KcpsmRename>& renames() const { return Renames_; }

  /// True when the source defines `name` (exact spelling) as a label, a
  /// CONSTANT or a NAMEREG alias anywhere.
  bool defines(std::string_view name) const { return Bindings_.count(std::string(name)) != 0; }

  /// True for a NAMEREG line that defines nothing here (see above).
  bool dropped(size_t line) const { return Dropped_.count(line) != 0; }

 private:
  struct Binding {
    size_t line;
    std::string name;
  };
  std::unordered_map<std::string, std::vector<Binding>> Bindings_;
  std::vector<KcpsmRename> Renames_;
  std::unordered_set<size_t> Dropped_;
};

/// Converts one KCPSM line into this syntax (the text before formatting).
/// An empty line stays empty; otherwise the line is trimmed and rebuilt:
///  - a leading "name:" is kept as the label; an instruction glued to it
///    ("next:COMPARE s2, 01") is converted as if a blank followed the colon;
///  - CONSTANT name, kk becomes "name EQU kk"; NAMEREG sX, name becomes
///    "name EQU sX"; ADDRESS aaa becomes "ORG aaa"; ENABLE INTERRUPT becomes
///    EINT; ADDCY, SUBCY, INPUT, OUTPUT, RETURN, RETURNI, DISABLE and COMPARE
///    are renamed. KCPSM keywords are recognised in any letter case and
///    written in upper case;
///  - the second operand of an instruction, the CONSTANT value and the
///    ADDRESS operand, written as bare hex, become decimal below 100 and "$"
///    hex up to 255 (1023 for ADDRESS); larger values, names and registers
///    are copied unchanged;
///  - the code address of JUMP and CALL (first operand, or second after a
///    condition), written as bare hex up to 3FF, is converted the same way
///    unless the source defines a name spelled like it: KCPSM reads it as
///    hex, so copying it would change the target;
///  - the register that INPUT, OUTPUT, FETCH and STORE take in parentheses
///    as their second operand is written without them ("(s1)" becomes s1);
///  - a directive without the operands it needs (a NAMEREG with one name, a
///    lone CONSTANT, ADDRESS or ENABLE) is kept as written, joined with
///    single blanks, for the assembler to report.
/// With `names`, defined names are replaced by what they stand for on line
/// `line` (conditions and interrupt options are never renamed).
std::string ConvertKcpsmLine(std::string_view text, const KcpsmNames* names = nullptr, size_t line = 0);

/// Every line converted, with the names of the whole source collected first.
std::vector<std::string> ConvertKcpsm(const std::vector<std::string>& lines);

/// A KCPSM6 source converted for Picoblaze 6 (the text before formatting),
/// with the names of KcpsmNames::CollectKcpsm6. Every line becomes one line,
/// except that LOAD&RETURN and OUTPUTK with a STRING or TABLE name become one
/// LDRET or OUTK per byte (the line's label and comment stay on the first);
/// STRING and TABLE lines become comments (one that defines nothing is kept). Numbers become ours: bare hex,
/// "0x" hex, n'd, b'b, "c", ~v (eight bits), name'upper (name / 256),
/// name'lower (name & 255), the predefined constants NUL..ST and the time
/// stamps of `now` (local time). KCPSM6 mnemonics and directives map onto
/// ours (LOAD&RETURN LDRET, OUTPUTK OUTK, TESTCY TESTC, COMPARECY COMPC,
/// JUMP@/CALL@ (sX, sY) JUMPR/CALLR sX, sY, INCLUDE INCL, DEFAULT_JUMP
/// DEFJUMP, ...). A line it cannot read is kept as written for the assembler
/// to report.
std::vector<std::string> ConvertKcpsm6(const std::vector<std::string>& lines, std::time_t now);

/// The names a source for `variant` had to change: KCPSM6 rules for
/// Picoblaze 6, KCPSM3 rules for the others.
/// The first line (0-based) of a source that only KCPSM6 reads: a KCPSM6
/// mnemonic or directive (LOAD&RETURN, OUTPUTK, REGBANK, HWBUILD, STAR,
/// TESTCY, COMPARECY, JUMP@, CALL@, STRING, TABLE, DEFAULT_JUMP, INCLUDE)
/// or a local label (".loop:"); -1 when there is none. An import of such a
/// text as KCPSM3 would turn it into lines that fail.
long FirstKcpsm6Line(const std::vector<std::string>& lines);

/// The message for it: "looks like KCPSM6 source: use --variant 6".
inline constexpr const char* kLooksLikeKcpsm6 = "looks like KCPSM6 source: use --variant 6";

std::vector<KcpsmRename> KcpsmRenames(const std::vector<std::string>& lines, TPicoBlazeVariant variant);

/// The import: every line converted, then the whole text formatted for
/// `variant` with `columns`. For every variant but Picoblaze 6 the number of
/// lines never changes; Picoblaze 6 reads KCPSM6 sources (ConvertKcpsm6, at
/// the current time).
std::vector<std::string> ImportKcpsm(const std::vector<std::string>& lines, TPicoBlazeVariant variant,
                                     const ColumnStops& columns);

}  // namespace tarvik
