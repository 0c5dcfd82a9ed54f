// The Lumio touch frame's read thread: without a device it prints nothing
// and ends at once; with one it announces its start, reads reports until
// its running flag is cleared or the environment quits, and announces its
// stop; stopping it from the view thread ends a thread that runs.
#include <gtest/gtest.h>

#include <atomic>

#include "base/print_probe.h"
#include "bdd/hardware/thread_lumio.h"
#include "files/files_async.h"

namespace {
struct reader_state {
    c_thread_lumio* thread = nullptr;
    INT32 reads = 0;
    INT32 stop_after = 0;  // 0: never
    bool quit_after = false;
};
bool read_one(void* context)
{
    auto* s = static_cast<reader_state*>(context);
    s->reads++;
    if (s->stop_after && s->reads >= s->stop_after) {
        if (s->quit_after)
            app_quitting = true;
        else
            s->thread->running = false;
    }
    return true;
}
}  // namespace

TEST(ThreadLumio, WithoutDeviceNothingRuns)
{
    print_probe probe;
    c_thread_lumio t("lumio_read");
    reader_state s{&t};
    t.read_report = &read_one;
    t.context = &s;
    t.run();
    EXPECT_EQ(s.reads, 0);
    EXPECT_FALSE(t.running.load());
    EXPECT_TRUE(probe.quiet()) << "no line without a device";
}

TEST(ThreadLumio, ReadsUntilItsFlagIsClearedOrTheEnvironmentQuits)
{
    int device = 0;
    const struct {
        bool quit;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        print_probe probe;
        c_thread_lumio t("lumio_read");
        reader_state s{&t, 0, 3, c.quit};
        t.device = &device;
        t.read_report = &read_one;
        t.context = &s;
        t.run();
        app_quitting = false;
        EXPECT_EQ(s.reads, 3) << c.quit;
        EXPECT_EQ(probe.count("THREAD start : lumio_read"), 1) << c.quit;
        EXPECT_EQ(probe.count("THREAD stop : lumio_read"), 1) << c.quit;
    }
}

TEST(ThreadLumio, StopEndsARunningThread)
{
    int device = 0;
    c_thread_lumio t("lumio_read");
    std::atomic<INT32> reads{0};
    t.device = &device;
    t.context = &reads;
    t.read_report = [](void* context) {
        static_cast<std::atomic<INT32>*>(context)->fetch_add(1);
        return true;
    };
    ASSERT_TRUE(t.start());
    EXPECT_FALSE(t.start()) << "one thread at a time";
    t.stop();  // returns once the body has left
    EXPECT_FALSE(t.running.load()) << "the body has left";
    ASSERT_TRUE(t.start()) << "it may run again once stopped";
    t.stop();
}
