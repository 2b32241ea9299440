#include "assembler/IncludeScan.h"

#include <filesystem>

#include "assembler/SynPicoBlaze.h"
#include "base/TextFile.h"

namespace tarvik {
namespace {

bool isError(const std::string& text) { return !text.empty() && text[0] == '?'; }

}  // namespace

bool scanIncludeFile(TSynPicoBlaze& assembler, TPicoBlazeDebugger& debugger, const std::string& path,
                     const std::set<std::string>& namedPaths, std::vector<std::string>& lines,
                     std::string& error, const std::function<void(size_t line, const std::string& text)>& onLine,
                     const std::function<void(size_t line, const std::string& name)>& onNestedInclude) {
  if (!readTextLines(path, lines, error)) return false;
  const std::string sourceFolder = assembler.SourceFolder();
  const std::vector<std::string> includeFolders = assembler.IncludeFolders();
  assembler.SetSearchFolders(std::filesystem::path(path).parent_path().string(), includeFolders);
  std::string text;
  for (size_t j = 0; j < lines.size(); ++j) {
    const size_t sizeBefore = assembler.Includes().size();
    assembler.ScanSymbols(lines[j], static_cast<int>(j), text, debugger);
    if (!isError(text) && lines[j].find('\0') != std::string::npos) text = errorListing(kNulByteError);
    const std::vector<std::string>& includes = assembler.Includes();
    if (onNestedInclude && includes.size() > sizeBefore && !namedPaths.count(assembler.IncludePaths().back()))
      onNestedInclude(j, includes.back());
    onLine(j, text);
  }
  assembler.SetSearchFolders(sourceFolder, includeFolders);
  return true;
}

}  // namespace tarvik
