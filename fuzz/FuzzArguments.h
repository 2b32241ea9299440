// libFuzzer's file-name arguments made absolute, for fuzz targets that move
// into a scratch folder in LLVMFuzzerInitialize: libFuzzer opens its corpus
// folders and writes crash files by those names after that returns.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::fuzzing {

/// `args` as libFuzzer gets them (the program name first), with every
/// relative corpus folder and every relative name in a flag that takes a path
/// joined to `start`. -artifact_prefix is a prefix, not a folder: "crash/"
/// and "run1-" both stay what they were, seen from `start`. Without an
/// -artifact_prefix or -exact_artifact_path, one pointing at `start` is added.
inline std::vector<std::string> absoluteFuzzerArguments(const std::vector<std::string>& args,
                                                        const std::filesystem::path& start) {
  static constexpr std::string_view kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                                    "-merge_control_file=", "-features_dir="};
  std::vector<std::string> out;
  bool artifacts = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (i == 0) {
      out.push_back(std::move(arg));
      continue;
    }
    if (arg.starts_with("-artifact_prefix=") || arg.starts_with("-exact_artifact_path=")) artifacts = true;
    if (!arg.starts_with("-")) {
      if (std::filesystem::path(arg).is_relative()) arg = (start / arg).string();
    } else {
      for (std::string_view flag : kPathFlags) {
        if (!arg.starts_with(flag)) continue;
        const std::string value = arg.substr(flag.size());
        if (!value.empty() && std::filesystem::path(value).is_relative())
          arg = std::string(flag) + (start / value).string();
        break;
      }
    }
    out.push_back(std::move(arg));
  }
  if (!artifacts) out.push_back("-artifact_prefix=" + (start / "").string());
  return out;
}

/// For LLVMFuzzerInitialize: makes libFuzzer's file-name arguments absolute,
/// then creates a scratch folder named after `prefix` in the system's
/// temporary folder, makes it the current directory and removes it at exit.
inline std::filesystem::path enterScratchFolder(int* argc, char*** argv, const std::string& prefix) {
  static std::vector<std::string> storage;
  static std::vector<char*> args;
  static std::filesystem::path scratch;
  storage = absoluteFuzzerArguments(std::vector<std::string>(*argv, *argv + *argc), std::filesystem::current_path());
  for (std::string& arg : storage) args.push_back(arg.data());
  args.push_back(nullptr);
  *argc = static_cast<int>(storage.size());
  *argv = args.data();

  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  scratch = pattern;
  std::filesystem::current_path(scratch);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  });
  return scratch;
}

}  // namespace tarvik::fuzzing
