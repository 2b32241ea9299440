// File URIs and the per-folder .tarvik settings.
#include "cli/lsp/Workspace.h"

#include <gtest/gtest.h>

#include "support/ScratchDir.h"

namespace tarvik::lsp {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

TEST(Workspace, FileUrisAndPaths) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/u/a.psm", "/home/u/a.psm"},
      {"file://localhost/home/u/a.psm", "/home/u/a.psm"},
      {"FILE:///x%20y/%C3%A4%25.psm", "/x y/\xC3\xA4%.psm"},
      {"file:///a/b.psm?x#y", "/a/b.psm"},
      {"file://server/share/a.psm", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(pathOfUri(c.uri), c.path);
  }
  const std::string odd = "/x y/\xC3\xA4%#?.psm";
  EXPECT_EQ(uriOfPath(odd), "file:///x%20y/%C3%A4%25%23%3F.psm");
  EXPECT_EQ(pathOfUri(uriOfPath(odd)), odd);
}

TEST(Workspace, VariantNames) {
  EXPECT_EQ(variantByName("I"), TPicoBlazeVariant::pbtI);
  EXPECT_EQ(variantByName(" ii "), TPicoBlazeVariant::pbtII);
  EXPECT_EQ(variantByName("3"), TPicoBlazeVariant::pbt3);
  EXPECT_EQ(variantByName("cr"), TPicoBlazeVariant::pbtC);
  EXPECT_EQ(variantByName("4"), TPicoBlazeVariant::pbtC);
  EXPECT_EQ(variantByName("6"), TPicoBlazeVariant::pbt6);
  EXPECT_EQ(variantByName("5"), TPicoBlazeVariant::pbt6);
  for (const char* bad : {"", "0", "7", "III", "pbt3", "3x"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(variantByName(bad), TPicoBlazeVariant::none);
  }
}

TEST(Workspace, FolderSettingsText) {
  const FolderSettings s = parseFolderSettings(
      "# project settings\r\n; also a comment\n\nvariant = 6\nVARIANT=banana\ninclude = lib\ninclude=/abs/inc\n"
      "include =\ncolour = red\nno equals sign\n",
      "/p/q");
  EXPECT_EQ(s.variant, TPicoBlazeVariant::pbt6);  // a later unknown value leaves it
  EXPECT_EQ(s.includeFolders, (std::vector<std::string>{"/p/q/lib", "/abs/inc"}));
}

TEST(Workspace, TheNearestTarvikFileCounts) {
  ScratchDir dir("lsp_folder");
  fs::create_directories(dir.path() / "a" / "b" / "c");
  dir.write(".tarvik", "variant = I\n");
  dir.write("a/b/.tarvik", "variant = CR\ninclude = ../shared\n");
  const FolderSettings deep = findFolderSettings((dir.path() / "a" / "b" / "c").string());
  EXPECT_EQ(deep.file, (dir.path() / "a" / "b" / ".tarvik").string());
  EXPECT_EQ(deep.variant, TPicoBlazeVariant::pbtC);
  EXPECT_EQ(deep.includeFolders, (std::vector<std::string>{(dir.path() / "a" / "shared").string()}));
  EXPECT_EQ(findFolderSettings((dir.path() / "a").string()).variant, TPicoBlazeVariant::pbtI);
  // A .tarvik that is a folder is no settings file; the one above counts.
  fs::create_directories(dir.path() / "a" / ".tarvik");
  EXPECT_EQ(findFolderSettings((dir.path() / "a").string()).variant, TPicoBlazeVariant::pbtI);
  EXPECT_EQ(findFolderSettings("").file, "");
}

}  // namespace
}  // namespace tarvik::lsp
