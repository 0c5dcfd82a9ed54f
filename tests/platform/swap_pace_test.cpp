// The swap pace kept where vertical sync is asked for and the context can't
// give it: after each swap, the instant to sleep until and the earliest
// return of the next swap.
#include <gtest/gtest.h>

#include "platform/system_context.h"

namespace {

constexpr INT64 P = 16'666'666;  // 60 Hz

}  // namespace

TEST(SwapPace, EachSwapReturnsNoSoonerThanOnePeriodAfterTheLast)
{
    const struct {
        const char* what;
        INT64 period;
        INT64 next_before;
        INT64 now;
        INT64 sleep_until;  // 0: no sleep
        INT64 next_after;
    } rows[] = {
        {"the first swap: no wait, the next one period on", P, 0, 1000, 0, 1000 + P},
        {"early: sleep until the next, then one period on", P, 1000 + P, 1000 + 5, 1000 + P, 1000 + 2 * P},
        {"on time: no wait", P, 1000 + P, 1000 + P, 0, 1000 + 2 * P},
        {"late by less than a period: no catching up", P, 1000 + P, 1000 + P + 10, 0, 1000 + 2 * P + 10},
        {"late by many periods: counted from the swap", P, 1000 + P, 1000 + 9 * P, 0, 1000 + 10 * P},
        {"no pace: no wait, the count forgotten", 0, 1000 + P, 1000, 0, 0},
        {"a negative period is no pace", -5, 1000 + P, 1000, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        INT64 next = r.next_before;
        EXPECT_EQ(system_swap_pace_wait_until(r.now, r.period, next), r.sleep_until);
        EXPECT_EQ(next, r.next_after);
    }
}

// Swaps that come faster than the pace are held to it over many frames,
// and a slow frame does not make the next ones come in a burst.
TEST(SwapPace, AFastLoopIsHeldToThePaceAndASlowFrameCausesNoBurst)
{
    INT64 next = 0;
    INT64 now = 0;
    int returns_at_pace = 0;
    for (int frame = 0; frame < 100; frame++) {
        const INT64 until = system_swap_pace_wait_until(now, P, next);
        if (until != 0) {
            EXPECT_GT(until, now);
            now = until;
            returns_at_pace++;
        }
        now += (frame == 50) ? 5 * P : P / 10;  // one frame of five periods
    }
    EXPECT_EQ(returns_at_pace, 98) << "every swap but the first and the one after the slow frame waits";
    EXPECT_EQ(next - now, P - P / 10);
}

TEST(SwapPace, TheSetPeriodIsReadBackAndZeroIsNoPace)
{
    const INT64 kept = system_swap_pace_period();
    system_swap_pace_set(P);
    EXPECT_EQ(system_swap_pace_period(), P);
    system_swap_pace_set(-1);
    EXPECT_EQ(system_swap_pace_period(), 0);
    system_swap_pace_set(kept);
}
