// Help text to roff. Only the layout of the tools' own help texts is read;
// what a page adds beyond the help text (its summary line, environment,
// files, see also) is kept per program below and holds no options.
#include "tools/docgen/ManPage.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <sstream>

namespace tarvik::docgen {
namespace {

struct Extra {
  std::string summary;
  std::string environment;  // roff paragraphs or empty
  std::string files;
  std::string seeAlso;
  std::string sections;  // whole roff sections after OPTIONS, or empty
  std::string examples;  // roff paragraphs, or empty
};

// Where every page sends the reader for more.
const char* const kGuideFiles =
    ".TP\n.I /usr/share/doc/tarvik-ide/guide/\n"
    "The user's guide (Markdown pages; \\fBHelp\\fR in the IDE shows them), also below the prefix of\n"
    "another install (\\fI~/.local/share/doc/tarvik-ide/guide/\\fR).\n"
    ".TP\n.I /usr/share/doc/tarvik-ide/examples/\nExample programs for every processor variant.\n";

// What tarvik-sim --json prints, key by key.
const char* const kSimJson =
    ".SH JSON OUTPUT\n"
    "With \\fB\\-\\-json\\fR the final state is one JSON object on one line of standard output:\n"
    ".TP\n.B stop\n"
    "why the run ended: \\(lqsteps\\(rq (the step limit), \\(lqbreak\\(rq, \\(lqstopped\\(rq (a log that could not be\n"
    "written), or the failed step's text, such as \\(lq?Stack overflow\\(rq or \\(lq?IO not mapped\\(rq\n"
    ".TP\n.B reset\n"
    "true after an I/O fault: the state shown is the one at the fault, as the log line names it, and the\n"
    "processor was reset after it (absent otherwise)\n"
    ".TP\n.B steps\ncalls of the step, interrupt steps included\n"
    ".TP\n.BR pc \", \" sp\nthe program counter and the number of occupied stack entries (\\-1 after a return from an\n"
    "empty stack)\n"
    ".TP\n.B stack\nthe occupied return addresses, oldest first\n"
    ".TP\n.BR zero \", \" carry \", \" interrupt_enable\nthe flags, true or false\n"
    ".TP\n.B registers\nevery register by number: 16 (Picoblaze I, 3), 8 (CR), 32 (II), and 32 on Picoblaze 6 (bank\n"
    "A, then bank B)\n"
    ".TP\n.B bank\nPicoblaze 6 only: the active bank, \\(lqA\\(rq or \\(lqB\\(rq\n"
    ".TP\n.B instructions\ninstructions completed since the last processor reset\n"
    ".TP\n.B outputs\nevery write to an output port, in order, as {\\(dqport\\(dq:n,\\(dqvalue\\(dq:n}; with\n"
    "\\fB\\-\\-output\\-counts\\fR \\fBoutput_counts\\fR stands in its place, {\\(dqport\\(dq:n,\\(dqwrites\\(dq:n} per port written\n"
    ".TP\n.B scratchpad\nPicoblaze 3 (64 values) and Picoblaze 6 (its scratch pad size) only: every cell\n"
    ".PP\nWhen the source does not assemble, the object is\n"
    "{\\(dqstop\\(dq:\\(dqassembly\\(dq,\\(dqerrors\\(dq:[...]}, each error with \\fBfile\\fR, \\fBline\\fR,\n"
    "\\fBerror\\fR (the error word and what it means) and \\fBsource\\fR (the line).\n";

const std::map<std::string, Extra>& extras() {
  static const std::map<std::string, Extra> table = {
      {"tarvik-asm",
       {"assemble a PicoBlaze source and write its memory images",
        ".TP\n.B TARVIK_SETTINGS\nAn INI file read instead of the user's settings, for the JTAG chain of SVF output.\n",
        std::string(".TP\n.I ~/.config/Orvane/TarvikIDE.ini\nThe user's settings, shared with the IDE.\n") + kGuideFiles,
        ".BR tarvik-sim (1),\n.BR TarvikIDE (1),\n.BR ipwizard (1)\n", "",
        ".PP\nAssemble a program and write the files its directives ask for:\n.PP\n.RS\n.B tarvik-asm counter.psm\n.RE\n"
        ".PP\nThe same for Picoblaze 6, with the listing on standard output:\n.PP\n.RS\n"
        ".B tarvik-asm \\-\\-variant 6 \\-\\-listing \\- counter.psm\n.RE\n"
        ".PP\nLine up the columns of a source in place:\n.PP\n.RS\n.B tarvik-asm \\-\\-format counter.psm\n.RE\n"
        ".PP\nConvert a KCPSM3 program:\n.PP\n.RS\n.B tarvik-asm \\-\\-import\\-kcpsm old.psm \\-o new.psm\n.RE\n"}},
      {"tarvik-sim",
       {"run a PicoBlaze program without a window",
        ".TP\n.B TARVIK_SETTINGS\nAn INI file read instead of the user's settings.\n", kGuideFiles,
        ".BR tarvik-asm (1),\n.BR TarvikIDE (1)\n", kSimJson,
        ".PP\nRun a program for at most 5000 steps and print its final state as JSON:\n.PP\n.RS\n"
        ".B tarvik-sim \\-\\-max-steps 5000 \\-\\-json counter.psm\n.RE\n"
        ".PP\nRun an imported KCPSM3 program whose ports are not declared:\n.PP\n.RS\n"
        ".B tarvik-sim \\-\\-open\\-ports new.psm\n.RE\n"}},
      {"tarvik-lsp",
       {"language server for PicoBlaze sources in any editor",
        ".TP\n.B TARVIK_SETTINGS\nAn INI file read instead of the user's settings, for the formatter's column stops.\n",
        ".TP\n.I ~/.config/Orvane/TarvikIDE.ini\nThe user's settings, shared with the IDE.\n"
        ".TP\n.I .tarvik\nIn a source's folder or above it: \\fBvariant =\\fR and \\fBinclude =\\fR lines.\n"
        + std::string(kGuideFiles),
        ".BR tarvik-asm (1),\n.BR TarvikIDE (1)\n", "",
        ".PP\nAn editor starts the server as a program that speaks on its standard input and output:\n.PP\n.RS\n"
        ".B tarvik-lsp\n.RE\n"}},
      {"ipwizard",
       {"write a VHDL project for a Picoblaze 3 system", "",
        ".TP\n.I system/\nThe templates, in the current folder or beside the program.\n"
        ".TP\n.I projekt/\nThe project written into the current folder.\n" + std::string(kGuideFiles),
        ".BR tarvik-asm (1),\n.BR TarvikIDE (1)\n", "",
        ".PP\nA system with a UART at ports 01 and 02, written without the window:\n.PP\n.RS\n"
        ".B ipwizard \\-\\-batch \\-\\-uart 9600 \\-\\-uart-data 01 \\-\\-uart-status 02\n.RE\n"}},
      {"TarvikIDE",
       {"development environment for the PicoBlaze processors",
        ".TP\n.B TARVIK_SETTINGS\nAn INI file used instead of the user's settings.\n",
        ".TP\n.I ~/.config/Orvane/TarvikIDE.ini\nThe user's settings.\n"
        ".TP\n.I ~/.config/Orvane/TarvikIDE.recovery/\nCopies of pages with unsaved changes, offered after a crash.\n"
        + std::string(kGuideFiles),
        ".BR tarvik-asm (1),\n.BR tarvik-sim (1),\n.BR ipwizard (1)\n", "",
        ".PP\nOpen two sources:\n.PP\n.RS\n.B TarvikIDE counter.psm uart.psm\n.RE\n"
        ".PP\nStart with settings of its own (a portable install):\n.PP\n.RS\n"
        ".B TARVIK_SETTINGS=$HOME/tarvik.ini TarvikIDE\n.RE\n"}},
  };
  return table;
}

int indentOf(const std::string& line) {
  size_t n = line.find_first_not_of(' ');
  return n == std::string::npos ? static_cast<int>(line.size()) : static_cast<int>(n);
}

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

bool isOptionLine(const std::string& line) {
  return line.size() > 3 && line.compare(0, 3, "  -") == 0;
}

/// Text for roff: backslashes and minus signs escaped, no control word at a line start.
std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

/// "--out PORT[=LOG]": option words bold, the rest italic.
std::string termRoff(const std::string& term) {
  std::istringstream in(term);
  std::string word, out;
  while (in >> word) {
    if (!out.empty()) out += ' ';
    out += (word[0] == '-' ? "\\fB" : "\\fI") + roff(word) + "\\fR";
  }
  return out;
}

}  // namespace

HelpText parseHelp(const std::string& text) {
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  HelpText help;
  size_t i = 0;
  // Usage lines: "Usage: " then forms aligned under the first one; a line
  // that does not start with the program's name continues the form above.
  if (i < lines.size() && lines[i].rfind("Usage: ", 0) == 0) {
    const std::string first = lines[i].substr(7);
    const std::string program = first.substr(0, first.find(' '));
    help.synopsis.push_back(first);
    for (++i; i < lines.size() && !trim(lines[i]).empty() && indentOf(lines[i]) > 0; ++i) {
      std::string form = trim(lines[i]);
      for (size_t gap; (gap = form.find("  ")) != std::string::npos;) form.erase(gap, 1);
      if (form.rfind(program, 0) == 0) help.synopsis.push_back(form);
      else help.synopsis.back() += " " + form;
    }
  }
  std::string paragraph;
  auto endParagraph = [&] {
    if (paragraph.empty()) return;
    if (paragraph.rfind("Exit status:", 0) == 0) help.exitStatus.push_back(paragraph);
    else help.description.push_back(paragraph);
    paragraph.clear();
  };
  for (; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (trim(line).empty()) {
      endParagraph();
      continue;
    }
    if (isOptionLine(line)) {
      // The paragraph just above, ending in ":", introduces the list.
      std::vector<std::string> intro;
      if (!paragraph.empty() && paragraph.back() == ':') {
        if (paragraph != "Options:") intro.push_back(paragraph);
        paragraph.clear();
      }
      endParagraph();
      std::vector<HelpOption> group;
      for (; i < lines.size() && !trim(lines[i]).empty(); ++i) {
        const std::string& l = lines[i];
        if (isOptionLine(l)) {
          std::string body = l.substr(2);
          size_t gap = body.find("  ");
          HelpOption option;
          option.term = trim(body.substr(0, gap));
          if (gap != std::string::npos) option.description = trim(body.substr(gap));
          group.push_back(option);
        } else if (indentOf(l) > 2 && !group.empty()) {
          std::string& d = group.back().description;
          d += (d.empty() ? "" : " ") + trim(l);
        } else if (indentOf(l) > 0) {
          help.optionNotes.push_back(trim(l));
        } else {
          break;
        }
      }
      help.optionGroups.push_back(intro);
      help.options.push_back(group);
      if (i < lines.size() && !trim(lines[i]).empty()) --i;  // a paragraph right after the list
      continue;
    }
    if (trim(line).rfind("Exit status:", 0) == 0) endParagraph();
    paragraph += (paragraph.empty() ? "" : " ") + trim(line);
  }
  endParagraph();
  return help;
}

std::vector<std::string> optionNames(const HelpText& help) {
  std::vector<std::string> names;
  for (const auto& group : help.options) {
    for (const HelpOption& option : group) {
      std::istringstream in(option.term);
      std::string word;
      while (in >> word)
        if (word[0] == '-') names.push_back(word.substr(0, word.find_first_of("=[")));
    }
  }
  return names;
}

std::vector<std::string> manPrograms() {
  std::vector<std::string> names;
  for (const auto& [name, extra] : extras()) names.push_back(name);
  return names;
}

std::string manPage(const std::string& program, const std::string& version, const HelpText& help) {
  const auto found = extras().find(program);
  const Extra extra = found == extras().end() ? Extra{} : found->second;
  std::string upper = program;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string out;
  out += ".\\\" Made by tarvik-docgen from the output of \"" + program + " --help\".\n";
  out += ".TH " + upper + " 1 \"\" \"Tarvik IDE " + version + "\" \"User Commands\"\n";
  out += ".SH NAME\n" + roff(program) + " \\- " + extra.summary + "\n";
  out += ".SH SYNOPSIS\n";
  for (size_t i = 0; i < help.synopsis.size(); ++i) {
    if (i) out += ".br\n";
    out += roff(help.synopsis[i]) + "\n";
  }
  if (!help.description.empty()) {
    out += ".SH DESCRIPTION\n";
    for (size_t i = 0; i < help.description.size(); ++i) out += (i ? ".PP\n" : "") + roff(help.description[i]) + "\n";
  }
  if (!help.options.empty()) {
    out += ".SH OPTIONS\n";
    for (size_t g = 0; g < help.options.size(); ++g) {
      for (const std::string& intro : help.optionGroups[g]) out += ".PP\n" + roff(intro) + "\n";
      for (const HelpOption& option : help.options[g])
        out += ".TP\n" + termRoff(option.term) + "\n" + roff(option.description) + "\n";
    }
    for (const std::string& note : help.optionNotes) out += ".PP\n" + roff(note) + "\n";
  }
  out += extra.sections;
  if (!help.exitStatus.empty()) {
    out += ".SH EXIT STATUS\n";
    for (size_t i = 0; i < help.exitStatus.size(); ++i) {
      std::string p = help.exitStatus[i];
      if (p.rfind("Exit status:", 0) == 0) p = trim(p.substr(12));
      out += (i ? ".PP\n" : "") + roff(p) + "\n";
    }
  }
  if (!extra.environment.empty()) out += ".SH ENVIRONMENT\n" + extra.environment;
  if (!extra.files.empty()) out += ".SH FILES\n" + extra.files;
  if (!extra.examples.empty()) out += ".SH EXAMPLES\n" + extra.examples;
  if (!extra.seeAlso.empty()) out += ".SH SEE ALSO\n" + extra.seeAlso;
  return out;
}

std::string helpOutput(const std::string& program) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "";
  }
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0) out.append(buf, static_cast<size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

}  // namespace tarvik::docgen
