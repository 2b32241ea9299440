// Manual pages made from a program's --help text, so their option lists are
// the ones the program prints.
#pragma once

#include <string>
#include <vector>

namespace tarvik::docgen {

/// One option of a help text: "--out PORT[=LOG]" and its description.
struct HelpOption {
  std::string term;
  std::string description;
};

/// A help text split into the parts a manual page shows.
struct HelpText {
  std::vector<std::string> synopsis;     // after "Usage:", one line per form
  std::vector<std::string> description;  // paragraphs
  std::vector<std::vector<std::string>> optionGroups;  // per group: its intro paragraph lines, may be empty
  std::vector<std::vector<HelpOption>> options;        // per group
  std::vector<std::string> optionNotes;  // indented lines that follow an option list
  std::vector<std::string> exitStatus;   // paragraphs beginning "Exit status:"
};

/// Reads a help text laid out as the tools print it: "Usage:" lines, then
/// paragraphs; a block of lines beginning "  -" is an option list, the
/// description at a run of two blanks, continuation lines indented further.
HelpText parseHelp(const std::string& text);

/// The option names (words beginning with "-") of every option term.
std::vector<std::string> optionNames(const HelpText& help);

/// The page of one program: name, section 1, its one-line summary and the
/// parts of the help text, plus the sections kept for that program below.
std::string manPage(const std::string& program, const std::string& version, const HelpText& help);

/// Programs a page is made for.
std::vector<std::string> manPrograms();

/// Runs `program --help` and returns its standard output; empty on failure.
std::string helpOutput(const std::string& program);

}  // namespace tarvik::docgen
