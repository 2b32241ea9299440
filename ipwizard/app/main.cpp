// ipwizard: the window, or with --batch the same generation without one.
#include <QApplication>
#include <QDir>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ipwizard/engine/Batch.h"
#include "ipwizard/qt/MainWindow.h"

namespace {

// The folder of the running program, with links resolved, for finding the
// templates installed beside it.
std::filesystem::path programDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before the window system is touched: it works without a display.
  if (args == std::vector<std::string>{"--version"}) {
    std::cout << "ipwizard " << TARVIK_VERSION << "\n";
    return 0;
  }
  if (ipwizard::wantsBatch(args))
    return ipwizard::runBatch(args, std::filesystem::current_path(), programDir(argv[0]), std::cout, std::cerr);
  QApplication app(argc, argv);
  ipwizard::MainWindow window(std::filesystem::current_path(), programDir(argv[0]));
  window.show();
  return app.exec();
}
