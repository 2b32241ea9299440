// Where a document lives: file URIs and paths, and the per-folder ".tarvik"
// file that names the processor variant and include folders of the sources
// below it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "processor/Variant.h"

namespace tarvik::lsp {

/// The local path of a "file:" URI ("file:///a%20b/x.psm" -> "/a b/x.psm";
/// a host other than "localhost" or empty is not local). nullopt for any
/// other scheme or a malformed escape.
std::optional<std::string> pathOfUri(std::string_view uri);

/// The "file:" URI of an absolute path, with every byte outside the
/// unreserved characters and "/" escaped.
std::string uriOfPath(std::string_view path);

/// A variant by the names the source note uses (I, II, 3, CR, 6) or the
/// numbers 1 to 5, any case; none for anything else.
TPicoBlazeVariant variantByName(std::string_view name);

/// The settings of a ".tarvik" file: lines "variant = 6" and "include = DIR"
/// (repeatable; relative to the file's folder), "#" or ";" comment lines,
/// blank lines. Unknown keys and unreadable values are ignored.
struct FolderSettings {
  std::string file;  // the .tarvik file read; empty when none was found
  TPicoBlazeVariant variant = TPicoBlazeVariant::none;
  std::vector<std::string> includeFolders;
};

/// The settings from the text of a .tarvik file in `folder`.
FolderSettings parseFolderSettings(std::string_view text, const std::string& folder);

/// The nearest ".tarvik" in `folder` or a folder above it, read; empty
/// settings when there is none or it cannot be read.
FolderSettings findFolderSettings(const std::string& folder);

}  // namespace tarvik::lsp
