// Named threads: construction, the start protocol, running on a thread of
// its own, joining.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/thread.h"
#include "base/print_probe.h"
#include "platform/thread_id.h"

namespace {

// Records what the thread sees from inside run(), so a test can compare it with its own view once
// join() has returned. The test thread sets delay_ms before start() and reads the plain
// seen_std_id only after join(); neither is atomic, so that order is what keeps the two threads
// from racing on them.
class recording_thread : public c_thread {
public:
    explicit recording_thread(const char* thread_name) : c_thread(thread_name) {}
    void run() override
    {
        seen_id = system_thread_id();
        seen_std_id = std::this_thread::get_id();
        // Copies the base class's field at this moment, which shows whether it was already set
        // when run() began; reading it after the join could not tell.
        seen_field_id = thread_id.load();
        if (delay_ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        // Counted last, after any delay, so a value of 1 means that run() got to its end and not
        // just that it began.
        runs++;
    }
    std::atomic<UINT32> seen_id{0};
    std::thread::id seen_std_id;
    std::atomic<UINT32> seen_field_id{0};
    std::atomic<int> runs{0};
    int delay_ms = 0;
};

TEST(Thread, Construction)
{
    struct row {
        const char* name;
        const char* expected;
    };
    // A null name is accepted and reads back as the empty string, the same as "".
    const row rows[] = {{"worker", "worker"}, {"", ""}, {nullptr, ""}};
    for (const row& r : rows) {
        recording_thread thread(r.name);
        EXPECT_STREQ(thread.name.c_str(), r.expected);
        EXPECT_EQ(thread.user, nullptr);
        EXPECT_EQ(thread.handle, nullptr);
        EXPECT_EQ(thread.thread_id.load(), 0u);
        EXPECT_EQ(thread.running.load(), 0);
        // The count starts at 1: start() brings it to 0, while start(false) leaves it at 1 until
        // resume().
        EXPECT_EQ(thread.suspended, 1);
        EXPECT_TRUE(thread.is_ended());
        // Joining a thread that was never started succeeds.
        EXPECT_TRUE(thread.join());
    }
    EXPECT_EQ(sizeof(recording_thread::thread_id), 4u);
}

TEST(Thread, StartRunsOnAThreadOfItsOwn)
{
    recording_thread thread("t_start");
    print_probe probe;
    ASSERT_TRUE(thread.start());
    EXPECT_NE(thread.handle, nullptr);
    EXPECT_EQ(thread.suspended, 0);
    ASSERT_TRUE(thread.join());
    EXPECT_EQ(thread.handle, nullptr);
    EXPECT_TRUE(thread.is_ended());
    EXPECT_EQ(thread.runs.load(), 1);
    EXPECT_NE(thread.seen_std_id, std::this_thread::get_id());
    EXPECT_NE(thread.seen_id.load(), system_thread_id());
    EXPECT_NE(thread.seen_id.load(), 0u);
    // The id is known before the run operation begins.
    EXPECT_EQ(thread.seen_field_id.load(), thread.seen_id.load());
    // Unlike handle, which is null again after the join, thread_id keeps its value.
    EXPECT_EQ(thread.thread_id.load(), thread.seen_id.load());

    EXPECT_EQ(probe.count("THREAD t_start will begin"), 1);
    EXPECT_EQ(probe.count("THREAD t_start started"), 1);
    EXPECT_FALSE(probe.has("failed to begin"));
}

TEST(Thread, SecondStartIsIgnored)
{
    recording_thread thread("t_twice");
    // Keeps the first run busy for 50 ms, so the second start() normally meets a thread still
    // running.
    thread.delay_ms = 50;
    ASSERT_TRUE(thread.start());
    std::thread* first = thread.handle;
    // Made after the first start(), so that start's own "will begin" line is not counted here.
    print_probe probe;
    EXPECT_TRUE(thread.start());
    EXPECT_EQ(thread.handle, first);
    EXPECT_FALSE(probe.has("will begin"));
    thread.join();
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(Thread, SuspendedThreadWaitsForResume)
{
    recording_thread thread("t_held");
    ASSERT_TRUE(thread.start(false));
    EXPECT_EQ(thread.suspended, 1);
    // Gives a thread that was wrongly let go time to show itself in runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(thread.runs.load(), 0);
    // A held thread counts as not ended, although run() has not begun.
    EXPECT_FALSE(thread.is_ended());
    // The id is set as soon as the system thread exists.
    for (int i = 0; i < 100 && thread.thread_id.load() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above waits at most about 100 x 5 ms = 500 ms for the id.
    EXPECT_NE(thread.thread_id.load(), 0u);
    thread.resume();
    EXPECT_EQ(thread.suspended, 0);
    ASSERT_TRUE(thread.join());
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(Thread, DestroyingAThreadNeverResumedEndsWithoutRunning)
{
    // Static because a local class cannot use its function's automatic variables, and because it
    // is read after the object is deleted.
    static std::atomic<int> calls{0};
    class counted_thread : public c_thread {
    public:
        counted_thread() : c_thread("t_never") {}
        void run() override { calls++; }
    };
    // A static keeps its value when the test is repeated in one process.
    calls = 0;
    auto* thread = new counted_thread;
    ASSERT_TRUE(thread->start(false));
    delete thread;  // must neither hang nor call the run operation
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace
