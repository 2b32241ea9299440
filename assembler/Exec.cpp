// EXEC: shell-like splitting and detached program start with exec-failure
// detection through a close-on-exec pipe.
#include "assembler/Exec.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvik {

bool splitCommandLine(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  bool inWord = false;  // a word has begun (it may still be empty: "")
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
    } else if (c == '\'') {
      size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      word.append(line, i + 1, close - i - 1);
      inWord = true;
      i = close + 1;
    } else if (c == '"') {
      inWord = true;
      ++i;
      for (;;) {
        if (i >= n) return false;
        char d = line[i];
        if (d == '"') {
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < n && std::strchr("$`\"\\\n", line[i + 1]) != nullptr) {
          if (line[i + 1] != '\n') word += line[i + 1];  // escaped line break joins lines
          i += 2;
        } else {
          word += d;
          ++i;
        }
      }
    } else if (c == '\\') {
      inWord = true;
      if (i + 1 < n) {
        if (line[i + 1] != '\n') word += line[i + 1];
        i += 2;
      } else {
        word += c;  // a backslash at the very end stands for itself
        ++i;
      }
    } else {
      word += c;
      inWord = true;
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return true;
}

namespace {

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void reportAndExit(int fd, int code) {
  ssize_t ignored = ::write(fd, &code, sizeof code);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

int startDetached(const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty()) return ENOENT;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;

  // Two forks: the intermediate child exits at once, so the program is
  // adopted by init and never becomes a zombie of ours.
  pid_t middle = ::fork();
  if (middle < 0) {
    int error = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return error;
  }
  if (middle == 0) {
    ::close(pipeFds[0]);
    pid_t program = ::fork();
    if (program < 0) reportAndExit(pipeFds[1], errno);
    if (program > 0) ::_exit(0);
    ::setsid();
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) reportAndExit(pipeFds[1], errno);
    ::execvp(args[0], args.data());
    reportAndExit(pipeFds[1], errno);
  }
  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without data when exec succeeded.
  int code = 0;
  ssize_t got;
  do {
    got = ::read(pipeFds[0], &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  if (got == static_cast<ssize_t>(sizeof code)) return code != 0 ? code : ECHILD;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return ECHILD;
  return 0;
}

std::string SystemErrorText(int code) {
  std::string text = std::strerror(code);
  if (text.size() > 199) text.resize(199);
  return text;
}

bool executeCommand(const std::string& command, const LogFn& log, const std::string& folder) {
  std::vector<std::string> words;
  int error = splitCommandLine(command, words) ? startDetached(words, folder) : EINVAL;
  if (error != 0) {
    logLine(log, "Can not execute: '" + command + "'; reason: '" + SystemErrorText(error) + "'");
    return false;
  }
  logLine(log, "Executing: '" + command + "'");
  return true;
}

}  // namespace tarvik
