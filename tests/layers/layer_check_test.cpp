// The layer check on small trees: what it lets through, what it refuses, and
// that its messages name the file, the line and the rule.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LayerCheck.h"
#include "support/ScratchDir.h"

namespace tarvik::layers {
namespace {

using Files = std::map<std::string, std::string>;

const std::vector<LayerRule> kTable = {
    {"processor", {}},
    {"simulator", {"processor"}},
    {"devices", {"simulator"}},
    {"assembler", {"processor"}},
    {"assembler/qt", {"assembler"}},
};

std::vector<IncludeLine> scan(const testing::ScratchDir& dir, const Files& files) {
  for (const auto& [name, text] : files) {
    std::filesystem::create_directories((dir.path() / name).parent_path());
    dir.write(name, text);
  }
  return scanIncludes(dir.path(), {"processor", "simulator", "devices", "assembler", "extra"});
}

TEST(LayerCheck, IncludesAgainstTheTable) {
  struct Row {
    const char* what;
    Files files;
    std::vector<std::string> messages;
  } rows[] = {
      {"own folder, a folder used, a folder below one used",
       {{"processor/Op.h", ""},
        {"simulator/Step.h", "#include \"processor/Op.h\"\n"},
        {"devices/Port.h", "#pragma once\n#include \"Bus.h\"\n"},
        {"devices/Bus.h", ""},
        {"devices/Port.cpp", "#include \"devices/Port.h\"\n#include \"simulator/Step.h\"\n"
                             "  #  include \"processor/Op.h\"\n"}},
       {}},
      {"system headers, Qt and files that are not in the tree are not the tree's business",
       {{"devices/Port.cpp", "#include <vector>\n#include \"QWidget\"\n#include \"shell/Gone.h\"\n"}},
       {}},
      {"an upward include",
       {{"assembler/Scan.h", ""}, {"devices/Port.cpp", "// ports\n\n#include \"assembler/Scan.h\"\n"}},
       {"devices/Port.cpp:3 includes assembler/Scan.h: devices may include only from itself and "
        "simulator, processor (rule devices -> assembler is not in the layer table)"}},
      {"a sideways include between folders of one layer",
       {{"simulator/Step.h", ""}, {"assembler/Asm.cpp", "#include \"simulator/Step.h\"\n"}},
       {"assembler/Asm.cpp:1 includes simulator/Step.h: assembler may include only from itself and "
        "processor (rule assembler -> simulator is not in the layer table)"}},
      {"a core folder reaching into its own qt/ folder, spelled from beside the file",
       {{"assembler/qt/Lexer.h", ""}, {"assembler/Asm.cpp", "#include \"qt/Lexer.h\"\n"}},
       {"assembler/Asm.cpp:1 includes assembler/qt/Lexer.h: assembler may include only from itself "
        "and processor (rule assembler -> assembler/qt is not in the layer table)"}},
      {"a commented-out include is no include",
       {{"assembler/Scan.h", ""}, {"devices/Port.cpp", "// #include \"assembler/Scan.h\"\n"}},
       {}},
      {"a folder the table does not know, reported once",
       {{"processor/Op.h", ""}, {"extra/A.cpp", "#include \"processor/Op.h\"\n#include \"processor/Op.h\"\n"}},
       {"extra/A.cpp: folder extra has no row in the layer table (add it with what it builds on)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::ScratchDir dir("layers");
    EXPECT_EQ(layerViolations(scan(dir, row.files), kTable), row.messages);
  }
}

TEST(LayerCheck, CirclesBetweenModules) {
  struct Row {
    const char* what;
    Files files;
    std::vector<std::string> messages;
  } rows[] = {
      {"a chain and a module including its own header are no circle",
       {{"devices/A.h", "#include \"devices/B.h\"\n"},
        {"devices/A.cpp", "#include \"devices/A.h\"\n"},
        {"devices/B.h", "#include \"devices/C.h\"\n"},
        {"devices/C.h", ""}},
       {}},
      {"two headers including each other",
       {{"devices/A.h", "#include \"devices/B.h\"\n"}, {"devices/B.h", "#include \"A.h\"\n"}},
       {"circle between modules devices/A, devices/B: devices/A -> devices/B -> devices/A (devices/A.h:1 includes "
        "devices/B.h; devices/B.h:1 includes devices/A.h)"}},
      {"a source file closing the circle through its header's module",
       {{"devices/Window.h", "#include \"devices/Panel.h\"\n"},
        {"devices/Panel.h", ""},
        {"devices/Panel.cpp", "#include \"devices/Panel.h\"\n#include \"devices/Sim.h\"\n"},
        {"devices/Sim.h", ""},
        {"devices/Sim.cpp", "#include \"devices/Sim.h\"\n\n#include \"devices/Window.h\"\n"}},
       {"circle between modules devices/Panel, devices/Sim, devices/Window: "
        "devices/Panel -> devices/Sim -> devices/Window -> devices/Panel "
        "(devices/Panel.cpp:2 includes devices/Sim.h; devices/Sim.cpp:3 includes devices/Window.h; "
        "devices/Window.h:1 includes devices/Panel.h)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    testing::ScratchDir dir("circles");
    std::vector<std::string> messages;
    for (const Circle& circle : moduleCircles(scan(dir, row.files))) messages.push_back(circle.message);
    EXPECT_EQ(messages, row.messages);
  }
}

TEST(LayerCheck, APrivatePartOfAClassIsNoCircleWithIt) {
  testing::ScratchDir dir("circles");
  const std::vector<IncludeLine> includes =
      scan(dir, {{"assembler/Asm.h", "struct Asm { struct Line; };\n"},
                 {"assembler/AsmLine.h", "#include \"assembler/Asm.h\"\nstruct Asm::Line {};\n"},
                 {"assembler/Asm.cpp", "#include \"assembler/AsmLine.h\"\n"},
                 {"assembler/Pass.cpp", "#include \"assembler/AsmLine.h\"\n"}});
  ASSERT_EQ(moduleCircles(includes).size(), 1u);
  EXPECT_EQ(moduleCircles(includes).front().modules, (std::vector<std::string>{"assembler/Asm", "assembler/AsmLine"}));
  EXPECT_TRUE(moduleCircles(includes, {{"assembler/AsmLine", "assembler/Asm"}}).empty());
  // The part is no licence for its module's other partners.
  const std::vector<IncludeLine> more =
      scan(dir, {{"assembler/Scan.h", "#include \"assembler/AsmLine.h\"\n"},
                 {"assembler/Asm.cpp", "#include \"assembler/AsmLine.h\"\n#include \"assembler/Scan.h\"\n"}});
  ASSERT_EQ(moduleCircles(more, {{"assembler/AsmLine", "assembler/Asm"}}).size(), 1u);
  EXPECT_EQ(moduleCircles(more, {{"assembler/AsmLine", "assembler/Asm"}}).front().modules,
            (std::vector<std::string>{"assembler/Asm", "assembler/Scan"}));
}

TEST(LayerCheck, SeparateCirclesAreReportedApart) {
  testing::ScratchDir dir("circles");
  const std::vector<Circle> circles = moduleCircles(scan(
      dir, {{"devices/A.h", "#include \"devices/B.h\"\n"},
            {"devices/B.h", "#include \"devices/A.h\"\n"},
            {"assembler/X.h", "#include \"assembler/Y.h\"\n"},
            {"assembler/Y.h", ""},
            {"assembler/Y.cpp", "#include \"assembler/Z.h\"\n"},
            {"assembler/Z.h", "#include \"assembler/X.h\"\n"}}));
  ASSERT_EQ(circles.size(), 2u);
  EXPECT_EQ(circles[0].modules, (std::vector<std::string>{"assembler/X", "assembler/Y", "assembler/Z"}));
  EXPECT_EQ(circles[1].modules, (std::vector<std::string>{"devices/A", "devices/B"}));
}

}  // namespace
}  // namespace tarvik::layers
