// The sample program of the Format preview is a real program: formatted as
// the preview shows it for a variant, it assembles for that variant and, run,
// writes each n from 12 down to 1 together with the sum 1 + ... + n its
// recursive subroutine computed.
#include <gtest/gtest.h>

#include <sstream>

#include "assembler/Assembly.h"
#include "assembler/SynPicoBlaze.h"
#include "settings/MemorySettingsStore.h"
#include "shell/qt/dialogs/PreviewProgram.h"
#include "shell/Formatter.h"
#include "simulator/Debugger.h"

namespace tarvik {
namespace {

std::vector<std::string> previewLines()
{
    std::vector<std::string> lines;
    std::istringstream in{std::string(kPreviewProgram)};
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(PreviewProgram, AssemblesOnEveryVariantAndSumsByRecursion)
{
    for (TPicoBlazeVariant variant : {TPicoBlazeVariant::pbtI, TPicoBlazeVariant::pbtII, TPicoBlazeVariant::pbt3,
                                      TPicoBlazeVariant::pbtC}) {
        SCOPED_TRACE(static_cast<int>(variant));
        TSynPicoBlaze assembler;
        std::unique_ptr<TPicoBlazeDebugger> debugger = CreateDebugger(variant);
        MemorySettingsStore settings;
        std::vector<std::string> listing, log;
        ASSERT_TRUE(Assemble(assembler, Format(previewLines(), variant, ColumnStops{}), listing, *debugger,
                             [&log](const std::string& line) { log.push_back(line); }, settings))
            << ::testing::PrintToString(log);
        if (variant == TPicoBlazeVariant::pbtC)
            continue;  // its call stack is too short for the deepest sum
        std::vector<std::pair<int, int>> writes;
        debugger->OnWrite = [&writes](int address, int value, TMapKind) { writes.push_back({address, value}); };
        for (int step = 0; step < 5000 && writes.size() < 24; ++step)
            ASSERT_TRUE(debugger->Step()) << "step " << step;
        ASSERT_EQ(writes.size(), 24u);
        for (int n = 12, i = 0; n >= 1; --n, i += 2) {
            EXPECT_EQ(writes[size_t(i)], std::make_pair(0, n * (n + 1) / 2)) << "n " << n;
            EXPECT_EQ(writes[size_t(i) + 1], std::make_pair(1, n));
        }
    }
}

} // namespace
} // namespace tarvik
