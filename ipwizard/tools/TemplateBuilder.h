// Builds a template of system/ from its readable source in templates/.
//
// A source is the template's text, one line per line (written with CR LF),
// with these additions:
//   @comment TEXT   first line only: the comment start of the file's language;
//                   padding lines are TEXT followed by dashes.
//   @# ...          a note for the maintainer, not part of the template.
//   {@N}            in a line: the next byte lands at offset N of the file.
//   {..N}           in a line: the byte before lands at offset N.
//   {_}             in a line: blanks that the next marker needs go here.
// The first marker of a line places the whole line, by padding comment lines
// in front of it; a later marker of the same line pads with blanks where it
// stands (or at the {_} before it). A gap too small for a comment line widens the line before it.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

namespace ipwizard {

struct TemplateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The template bytes built from `source`; `name` is used in error messages.
/// Throws TemplateError when a marker cannot be reached (text already past it).
std::string buildTemplate(const std::string& source, const std::string& name);

/// Every "NAME.in" of `sourceDir` built, keyed by NAME.
std::map<std::string, std::string> buildTemplates(const std::string& sourceDir);

}  // namespace ipwizard
