// Argument parsing and file handling of the command-line source tools.
#include "shell/SourceTool.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "processor/VariantNote.h"
#include "base/TextFile.h"
#include "shell/Formatter.h"
#include "shell/KcpsmImport.h"
#include "shell/KcpsmInclude.h"

namespace tarvik {
namespace {

constexpr int kMaxColumn = 1000;

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::optional<TPicoBlazeVariant> parseVariant(const std::string& text) {
  const std::string v = upperAscii(text);
  if (v == "I" || v == "1") return TPicoBlazeVariant::pbtI;
  if (v == "II" || v == "2") return TPicoBlazeVariant::pbtII;
  if (v == "3") return TPicoBlazeVariant::pbt3;
  if (v == "CR" || v == "4") return TPicoBlazeVariant::pbtC;
  if (v == "6" || v == "5") return TPicoBlazeVariant::pbt6;
  return std::nullopt;
}

std::optional<int> parseColumn(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < 0 || value > kMaxColumn) return std::nullopt;
  return value;
}

std::optional<ColumnStops> parseColumns(std::string_view text) {
  int stops[3];
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',');
    if ((i < 2) != (comma != std::string_view::npos)) return std::nullopt;
    std::optional<int> column = parseColumn(text.substr(0, comma));
    if (!column) return std::nullopt;
    stops[i] = *column;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return ColumnStops{stops[0], stops[1], stops[2]};
}

struct Request {
  std::string formatFile, importFile, outputFile;
  TPicoBlazeVariant variant = TPicoBlazeVariant::pbt3;
  bool variantGiven = false;
  ColumnStops columns;
};

// Fills `request` from the arguments; on a fault returns its description.
std::string parseArguments(const std::vector<std::string>& args, Request& request) {
  bool sawOutput = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (name.rfind("--", 0) == 0) {
      if (size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    const bool takesValue =
        name == "--format" || name == "--import-kcpsm" || name == "-o" || name == "--variant" || name == "--columns";
    if (!takesValue) return "unknown argument '" + args[i] + "'";
    if (!value) {
      if (i + 1 >= args.size()) return "'" + name + "' needs a value";
      value = args[++i];
    }
    if (value->empty()) return "'" + name + "' needs a value";
    if (name == "--format" || name == "--import-kcpsm") {
      if (!request.formatFile.empty() || !request.importFile.empty())
        return "give one of --format and --import-kcpsm, once";
      (name == "--format" ? request.formatFile : request.importFile) = *value;
    } else if (name == "-o") {
      if (sawOutput) return "'-o' given twice";
      sawOutput = true;
      request.outputFile = *value;
    } else if (name == "--variant") {
      std::optional<TPicoBlazeVariant> variant = parseVariant(*value);
      if (!variant) return "unknown variant '" + *value + "' (use I, II, 3, CR, 6 or 1-5)";
      request.variant = *variant;
      request.variantGiven = true;
    } else {
      std::optional<ColumnStops> columns = parseColumns(*value);
      if (!columns) return "bad column stops '" + *value + "' (use A,B,C, each 0-" + std::to_string(kMaxColumn) + ")";
      request.columns = *columns;
    }
  }
  if (request.formatFile.empty() && request.importFile.empty()) return "give --format or --import-kcpsm";
  if (!request.importFile.empty() && request.outputFile.empty()) return "--import-kcpsm needs -o OUT";
  if (!request.formatFile.empty() && sawOutput) return "--format rewrites its file in place and takes no -o";
  return {};
}

}  // namespace

std::string sourceToolUsage() {
  return "usage: tarvik-asm --format FILE [--variant V] [--columns A,B,C]\n"
         "       tarvik-asm --import-kcpsm IN -o OUT [--variant V] [--columns A,B,C]\n"
         "  --variant V      I, II, 3, CR or 6 (or 1-5); default: the source's\n"
         "                   \"; variant: V\" line, else 3; the import reads KCPSM6\n"
         "                   sources for 6, KCPSM3 sources for the others; both\n"
         "                   write the variant line at the top when there is none\n"
         "  --columns A,B,C  column stops of mnemonics, operands, comments; default 20,30,50\n"
         "  \"-\" as FILE, IN or OUT is standard input or output\n";
}

int runSourceTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Request request;
  if (std::string fault = parseArguments(args, request); !fault.empty()) {
    err << "tarvik-asm: " << fault << "\n" << sourceToolUsage();
    return kSourceToolUsage;
  }
  const bool importing = !request.importFile.empty();
  const std::string& input = importing ? request.importFile : request.formatFile;
  if (importing && sameFile(request.outputFile, input)) {
    err << "tarvik-asm: the output \"" << request.outputFile << "\" is the input file; it is not replaced\n";
    return kSourceToolUsage;
  }
  std::vector<std::string> lines;
  std::string error;
  if (!readTextLines(input, lines, error)) {
    err << "tarvik-asm: cannot read \"" << input << "\": " << error << "\n";
    return kSourceToolUsage;
  }
  // The variant as for an assembly: the option, else the source's note, else 3.
  if (const VariantNote note = findVariantNote(lines); note.line >= 0) {
    if (!request.variantGiven)
      request.variant = note.variant;
    else if (note.variant != request.variant)
      err << input << ":" << note.line + 1 << ": warning: the source names variant " << variantNoteName(note.variant)
          << "; --variant " << variantNoteName(request.variant) << " is used\n";
  }
  std::vector<std::string> result;
  if (importing) {
    // With the result on stdout ("-"), what was renamed goes to stderr.
    std::ostream& notes = request.outputFile == "-" ? err : out;
    // KCPSM6 text read as KCPSM3 would come out as lines that fail.
    if (request.variant != TPicoBlazeVariant::pbt6) {
      if (const long line = FirstKcpsm6Line(lines); line >= 0) {
        err << "tarvik-asm: " << input << ":" << line + 1 << ": " << kLooksLikeKcpsm6 << "\n";
        return kSourceToolUsage;
      }
    }
    // KCPSM6 includes whole files: their code comes into the one result.
    std::vector<KcpsmLineOrigin> origins;
    if (request.variant == TPicoBlazeVariant::pbt6) {
      std::vector<std::string> merged;
      const std::string folder =
          input == "-" ? std::string() : std::filesystem::absolute(input).parent_path().string();
      if (!ExpandKcpsm6Includes(lines, folder, merged, origins, error)) {
        err << "tarvik-asm: " << input << ": " << error << "\n";
        return kSourceToolUsage;
      }
      lines = std::move(merged);
    }
    for (const KcpsmRename& r : KcpsmRenames(lines, request.variant)) {
      const bool included = r.line < origins.size() && !origins[r.line].file.empty();
      const size_t line = r.line < origins.size() ? origins[r.line].line : r.line;
      notes << "renamed: " << (included ? origins[r.line].file + ": " : std::string()) << "line " << line + 1 << ": "
            << r.from << " -> " << r.to << "\n";
    }
    result = ImportKcpsm(lines, request.variant, request.columns);
  } else {
    result = Format(lines, request.variant, request.columns);
  }
  result = withVariantNote(std::move(result), request.variant);
  const std::string& target = importing ? request.outputFile : request.formatFile;
  out << std::flush;
  if (std::string failure = writeLinesAtomic(target, result); !failure.empty()) {
    err << "tarvik-asm: " << failure << "\n";
    return kSourceToolUsage;
  }
  return kSourceToolOk;
}

}  // namespace tarvik
