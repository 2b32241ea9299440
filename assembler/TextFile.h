// Whole-file text reading and crash-safe writing, shared by every file the
// system reads or generates.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Reads a text file as lines. CR LF, LF and a lone CR each end one line; a
/// final line end adds no empty line. Returns false and sets `error` to the
/// system's reason (e.g. "No such file or directory") when the file cannot be
/// read; `lines` is then left empty.
bool readTextLines(const std::string& path, std::vector<std::string>& lines, std::string& error);

/// Splits text into lines by the same rule as readTextLines.
std::vector<std::string> splitLines(std::string_view text);

/// Writes bytes to a temporary file in the same folder and renames it over
/// `path`, so a failed write never leaves a half-written file and never
/// touches an existing one. A symbolic link is followed (the file it names is
/// replaced); an existing file without write permission is refused. Returns
/// an empty string on success, otherwise the reason, as
/// "Cannot create file \"PATH\". REASON" and the like.
std::string writeFileAtomic(const std::string& path, std::string_view bytes);

/// Joins lines, each ended by CR LF, and writes them with writeFileAtomic.
std::string writeLinesAtomic(const std::string& path, const std::vector<std::string>& lines);

/// Full path of `name` against the process's current directory (no
/// normalisation beyond joining; an absolute name is returned unchanged).
std::string expandFileName(const std::string& name);

}  // namespace tarvik
