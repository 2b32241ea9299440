// An event handler that resets the processor or clears the program while IN,
// OUT, FETCH or STORE runs: the step ends with the processor as the handler
// left it, through a single Step and inside the batches of a run.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "Program.h"

namespace tarvik {
namespace {

using test::kAllVariants;
using test::loadWords;
using test::variantName;
using test::Words;

enum class HandlerAction { Reset, Clear };

TEST(AccessResetTest, ResetOrClearByTheHandlerEndsTheStep) {
  const int slots[] = {slIn, slOut, slFetch, slStore};
  for (TPicoBlazeVariant v : kAllVariants) {
    for (int slot : slots) {
      if (!variantHasSlot(v, slot)) continue;
      for (HandlerAction action : {HandlerAction::Reset, HandlerAction::Clear}) {
        // The first access goes through the full step, the third through the
        // decoded word of a run.
        for (int atCall : {1, 3}) {
          for (bool run : {false, true}) {
            SCOPED_TRACE(std::string(variantName(v)) + " " + std::string(MnemonicNames[slot]) +
                         (action == HandlerAction::Reset ? " reset" : " clear") + " at access " +
                         std::to_string(atCall) + (run ? " in a run" : " by single steps"));
            const Words w{v};
            std::unique_ptr<TPicoBlazeDebugger> d = CreateDebugger(v);
            // 0: LOAD s1, 7   1: ADD s2, 1   2: the access with s0 at port or cell 5   3: JUMP 1
            loadWords(*d, {w.aluK(slLoad, 1, 7), w.aluK(slAdd, 2, 1), w.portK(slot, 0, 5), w.jump(0, 1)});
            TMemMapItem port;
            port.Kind = mkInOut;
            d->SetMapItem(5, port);
            int calls = 0, idles = 0;
            auto act = [&] {
              if (++calls != atCall) return;
              if (action == HandlerAction::Reset) d->ResetProgram();
              else d->ClearProgram();
            };
            d->OnRead = [&](int, TMapKind) {
              act();
              return 0x140 + calls;  // reduced to 0x40 + calls
            };
            d->OnWrite = [&](int, int, TMapKind) { act(); };
            // Only a run that fails to stop by itself gets here.
            d->OnIdle = [&](TDebugger&) {
              ++idles;
              d->Pause();
            };
            d->Start();
            d->Registers[3] = 0x33;

            if (run) {
              d->Run();
            } else {
              for (int i = 0; i < 20 && calls < atCall; ++i) ASSERT_TRUE(d->Step()) << "step " << i;
            }
            ASSERT_EQ(calls, atCall);
            EXPECT_EQ(idles, 0);
            const bool reads = slot == slIn || slot == slFetch;
            std::array<int32_t, kMaxRegisters> registers{};
            if (action == HandlerAction::Reset) {
              EXPECT_EQ(d->State, dsPaused);
              EXPECT_EQ(d->PC, 0);
              EXPECT_EQ(d->InstructionCount, 0);
              EXPECT_EQ(d->Registers, registers);
              // The next step starts the program over.
              ASSERT_TRUE(d->Step());
              EXPECT_EQ(d->PC, 1);
              EXPECT_EQ(d->InstructionCount, 1);
              EXPECT_EQ(d->Registers[1], 7);
            } else {
              // The processor stays where the access left it: no advance,
              // no count, and a read value that is not taken.
              EXPECT_EQ(d->State, dsInactive);
              EXPECT_EQ(d->PC, 2);
              EXPECT_EQ(d->InstructionCount, 3 * atCall - 1);
              registers[0] = reads && atCall > 1 ? 0x40 + atCall - 1 : 0;
              registers[1] = 7;
              registers[2] = atCall;
              registers[3] = 0x33;
              EXPECT_EQ(d->Registers, registers);
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
