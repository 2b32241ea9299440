// The SVF player of the tests: OpenOCD with its dummy adapter and a chain of
// TAPs declared, and the check that a played file ran every command with
// only the IDCODE check failing (no absent chip can pass it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik::testing_support::svf {

inline std::string findOpenocd() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path candidate = std::filesystem::path(dir) / "openocd";
    if (std::filesystem::exists(candidate)) return candidate.string();
  }
  return {};
}

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What the player printed from the start of the SVF run on.
inline std::string play(const std::string& openocd, const std::string& svfFile, const std::vector<int>& irLengths) {
  std::string command = "timeout 60 " + shellQuoted(openocd);
  auto option = [&](const std::string& text) { command += " -c " + shellQuoted(text); };
  option("gdb_port disabled");
  option("tcl_port disabled");
  option("telnet_port disabled");
  option("adapter driver dummy");
  option("adapter speed 1000");
  option("transport select jtag");
  for (size_t i = 0; i < irLengths.size(); ++i)
    option("jtag newtap chip" + std::to_string(i) + " tap -irlen " + std::to_string(irLengths[i]) +
           " -expected-id 0 -ircapture 0 -irmask 0");
  option("init");
  option("svf " + svfFile + " -quiet -ignore_error");
  option("shutdown");
  command += " 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ::pclose(pipe);
  }
  size_t start = output.find("svf processing file");
  return start == std::string::npos ? "(no SVF run)\n" + output : output.substr(start);
}

struct SvfFacts {
  int commands = 0;     // lines that are not comments
  int idcodeLine = 0;   // 1-based line of the IDCODE data scan
  uint64_t id = 0;      // the TDO it expects
};

inline SvfFacts factsOf(const std::string& text) {
  SvfFacts facts;
  std::istringstream in(text);
  std::smatch match;
  static const std::regex kIdcodeScan(R"(^SDR 32 TDI \(00000000\) SMASK \(FFFFFFFF\) TDO \(([0-9A-F]{8})\))");
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.rfind("//", 0) != 0) ++facts.commands;
    if (std::regex_search(line, match, kIdcodeScan)) {
      facts.idcodeLine = number;
      facts.id = std::stoull(match[1].str(), nullptr, 16);
    }
  }
  return facts;
}

inline void expectOnlyTheIdcodeCheckFails(const std::string& svfText, const std::string& played) {
  SCOPED_TRACE(played);
  SvfFacts facts = factsOf(svfText);
  ASSERT_GT(facts.idcodeLine, 0);
  EXPECT_EQ(played.find("fail to parse"), std::string::npos);
  EXPECT_EQ(played.find("fail to run"), std::string::npos);

  std::vector<std::string> errors;
  std::istringstream in(played);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Error:", 0) == 0) errors.push_back(line);
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_EQ(errors[0], "Error: tdo check error at line " + std::to_string(facts.idcodeLine));
  std::smatch want, mask;
  ASSERT_TRUE(std::regex_search(errors[2], want, std::regex(R"(WANT = 0x([0-9a-fA-F]+))")));
  ASSERT_TRUE(std::regex_search(errors[3], mask, std::regex(R"(MASK = 0x([0-9a-fA-F]+))")));
  // The player reports the whole scan with the BYPASS bits around the
  // target's 32 bits; those sit at some shift and are masked out.
  uint64_t wanted = std::stoull(want[1].str(), nullptr, 16);
  uint64_t masked = std::stoull(mask[1].str(), nullptr, 16);
  bool found = false;
  for (int shift = 0; shift < 32 && !found; ++shift)
    found = masked == (uint64_t{0xFFFFFFFF} << shift) && wanted == (facts.id << shift);
  EXPECT_TRUE(found) << "the failing check is not the IDCODE check";
  EXPECT_NE(played.find("svf file programmed unsuccessfully for " + std::to_string(facts.commands) +
                        " commands with 1 errors"),
            std::string::npos);
}

}  // namespace tarvik::testing_support::svf
