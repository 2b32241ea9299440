// A long run in the IDE: 10^8 instructions of a port-writing program while a
// timer pauses, resets, steps and leaves simulation in turn (2 * 10^7 in the
// sanitizer build, which runs it about twenty times slower). Nothing may
// crash or leak, and the program must be where the commands left it.
#include "SimulationFixture.h"

// The sanitizer build runs the simulator about twenty times slower; there
// the run is shorter, with the same mix of commands.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_SOAK_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_SOAK_SANITIZED 1
#endif

namespace tarvik::testing {
namespace {

#ifdef TARVIK_SOAK_SANITIZED
constexpr int64_t kTarget = 20'000'000;
#else
constexpr int64_t kTarget = 100'000'000;
#endif

TEST_F(SimulationTest, LongRunWithCommandsFromATimer)
{
    openSources({{"soak.psm",
                  "leds  DSOUT $80\n"
                  "sw    DSIN $01\n"
                  "start: LOAD s0, 0\n"
                  "loop:  ADD s0, 1\n"
                  "       OUT s0, leds\n"
                  "       IN s1, sw\n"
                  "       JUMP loop\n"}});
    key(Qt::Key_F12);
    ASSERT_EQ(active()->GetMode(), 1);
    constexpr int kMaxRounds = 5000;  // bounds the test whatever the speed
    int64_t executed = 0;
    int round = 0;
    for (; executed < kTarget && round < kMaxRounds; ++round) {
        // Each round runs until its timer fires one of four commands.
        const int what = round % 4;
        int64_t before = simulator().InstructionCount;
        int64_t atCommand = before;
        runWhile(40, [&] {
            atCommand = simulator().InstructionCount;
            switch (what) {
            case 0: commands().actPause->trigger(); break;
            case 1: commands().actReset->trigger(); break;
            case 2: commands().actPause->trigger(); break;
            case 3: commands().actSimulate->trigger(); break;  // back to editing
            }
        });
        ASSERT_GE(atCommand, before);
        executed += atCommand - before;
        switch (what) {
        case 0:
            ASSERT_EQ(simulator().State, dsPaused);
            break;
        case 1:
            ASSERT_EQ(simulator().State, dsPaused);
            ASSERT_EQ(simulator().PC, 0);
            break;
        case 2: {
            int64_t count = simulator().InstructionCount;
            key(Qt::Key_F7);
            ASSERT_EQ(simulator().InstructionCount, count + 1);
            break;
        }
        case 3:
            ASSERT_EQ(active()->GetMode(), 0);
            ASSERT_FALSE(simulation().FrameIOPanels->isVisible());
            key(Qt::Key_F12);
            ASSERT_EQ(active()->GetMode(), 1);
            break;
        }
    }
    EXPECT_GE(executed, kTarget) << "after " << round << " rounds";
    // Stepped to just past the OUT, the LEDs show the counter.
    for (int i = 0; i < 4 && simulator().PC != 3; ++i)
        key(Qt::Key_F7);
    ASSERT_EQ(simulator().PC, 3);
    EXPECT_EQ(simulation().FrameIOPanels->outputPanel(0x80)->port().value(), simulator().GetRegister(0) & 0xFF);
}

} // namespace
} // namespace tarvik::testing
