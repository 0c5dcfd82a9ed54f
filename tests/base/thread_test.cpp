// Named threads: construction, the start protocol, running on a thread of
// its own, joining.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/print.h"
#include "base/print_probe.h"
#include "base/thread.h"
#include "platform/thread_id.h"

namespace {

// Drives c_thread through small subclasses whose run operation records what it saw, and checks the
// object's fields and the printed lines around start, suspend, resume, wake and join. Most tests
// start a thread, join it and only then read the records; those that must look at a live thread
// poll an atomic with a bounded number of short sleeps, so a failure ends the test instead of
// hanging it. A print_probe catches the lines printed during its life, so where it is built
// decides which lines count.
class recording_thread : public c_thread {
public:
    explicit recording_thread(const char* thread_name) : c_thread(thread_name) {}
    void run() override
    {
        seen_id = system_thread_id();
        seen_std_id = std::this_thread::get_id();
        // Copies the base's id field as seen from inside the run, which lets a test show that it
        // was set before the run began.
        seen_field_id = thread_id.load();
        if (delay_ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        runs++;
    }
    std::atomic<UINT32> seen_id{0};
    // Not atomic, unlike its neighbours: it may be read only after a join, which orders the
    // worker's write before the read.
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
    // A null name is accepted and becomes the empty string.
    const row rows[] = {{"worker", "worker"}, {"", ""}, {nullptr, ""}};
    for (const row& r : rows) {
        recording_thread thread(r.name);
        EXPECT_STREQ(thread.name.c_str(), r.expected);
        EXPECT_EQ(thread.user, nullptr);
        EXPECT_EQ(thread.handle, nullptr);
        EXPECT_EQ(thread.thread_id.load(), 0u);
        EXPECT_EQ(thread.running.load(), 0);
        // A new thread counts as suspended until a start or a resume clears the flag.
        EXPECT_EQ(thread.suspended, 1);
        // With no system thread behind it, the object already counts as ended and a join succeeds
        // at once.
        EXPECT_TRUE(thread.is_ended());
        EXPECT_TRUE(thread.join());
    }
    // The atomic wrapper must add nothing to the 32-bit id. The operand of sizeof is not
    // evaluated, so the member can be named without an object.
    EXPECT_EQ(sizeof(recording_thread::thread_id), 4u);
}

TEST(Thread, StartRunsOnAThreadOfItsOwn)
{
    recording_thread thread("t_start");
    // Built before the start, or the "will begin" line would be missed.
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
    EXPECT_EQ(thread.thread_id.load(), thread.seen_id.load());

    EXPECT_EQ(probe.count("THREAD t_start will begin"), 1);
    EXPECT_EQ(probe.count("THREAD t_start started"), 1);
    EXPECT_FALSE(probe.has("failed to begin"));
}

TEST(Thread, SecondStartIsIgnored)
{
    recording_thread thread("t_twice");
    // Keeps the first run going for 50 ms, so that the second start meets a thread that has not
    // ended.
    thread.delay_ms = 50;
    ASSERT_TRUE(thread.start());
    std::thread* first = thread.handle;
    // Built after the first start, whose own "will begin" line would otherwise fail the check
    // below.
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
    // Passing false creates the system thread but holds it ahead of the run operation until
    // resume.
    ASSERT_TRUE(thread.start(false));
    EXPECT_EQ(thread.suspended, 1);
    // Gives a thread that was wrongly let go the time to show itself in the run count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(thread.runs.load(), 0);
    EXPECT_FALSE(thread.is_ended());
    // The id is set as soon as the system thread exists.
    for (int i = 0; i < 100 && thread.thread_id.load() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NE(thread.thread_id.load(), 0u);
    thread.resume();
    EXPECT_EQ(thread.suspended, 0);
    ASSERT_TRUE(thread.join());
    EXPECT_EQ(thread.runs.load(), 1);
}

TEST(Thread, DestroyingAThreadNeverResumedEndsWithoutRunning)
{
    // Static because a local class can't use the function's automatic variables; it also outlives
    // the deleted thread.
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

// A worker that pauses itself at its check while suspended, as a worker
// loop does.
class pausing_thread : public c_thread {
public:
    pausing_thread() : c_thread("t_pause") {}
    void run() override
    {
        while (!stop.load()) {
            // The count goes up only after the wait has returned, so it stays at 0 for as long as
            // the worker is held.
            if (wait_while_suspended())
                waits++;
            passes++;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::atomic<bool> stop{false};
    std::atomic<int> waits{0};
    std::atomic<int> passes{0};
};

TEST(Thread, SuspendHoldsTheWorkerAtItsCheckUntilResume)
{
    pausing_thread thread;
    int object = 0;
    // Stores the object's address in runnable and starts the thread in one call.
    ASSERT_TRUE(thread.begin(&object));
    EXPECT_EQ(thread.runnable, &object);
    for (int i = 0; i < 200 && thread.passes.load() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    thread.suspend();
    EXPECT_EQ(thread.suspended, 1);
    // A held worker leaves the wait count at 0, so this normally takes all 200 rounds of 2 ms and
    // gives the worker time to reach its check.
    for (int i = 0; i < 200 && thread.waits.load() == 0 && thread.passes.load() < 1000000; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int held_at = thread.passes.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // One more pass is allowed, since the worker may have been past its check when the count was
    // read.
    EXPECT_LE(thread.passes.load(), held_at + 1) << "a suspended worker does not go on";
    thread.resume();
    for (int i = 0; i < 200 && thread.waits.load() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(thread.waits.load(), 1);
    // Must come before the join: the worker's loop ends on this flag alone, and the join waits for
    // that end.
    thread.stop = true;
    print_probe probe;
    ASSERT_TRUE(thread.join());
    EXPECT_TRUE(probe.has("Joining thread: t_pause"));
    EXPECT_TRUE(probe.has("Successfully joined thread: t_pause"));
}

// The pause request: set by the owner, read by the worker, cleared by wake,
// which also resumes a suspended thread; nothing of it while quitting.
TEST(Thread, PauseRequestAndWake)
{
    struct row {
        bool quitting;
        UINT8 request;
        bool suspended;
        bool seen;          // is_pause_requested
        UINT8 after_wake;   // the request after wake
        INT8 suspended_after;
    };
    // With no request pending, wake leaves a suspended thread suspended (third row). While
    // quitting, the request reads as absent and wake changes neither field (fourth row).
    const row rows[] = {
        {false, 1, true, true, 0, 0},
        {false, 1, false, true, 0, 0},
        {false, 0, true, false, 0, 1},
        {true, 1, true, false, 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "quitting " << r.quitting << " request " << int(r.request)
                                          << " suspended " << r.suspended);
        recording_thread thread("t_wake");
        // The fields are set by hand on a thread that is never started, so no worker can change
        // them in between.
        thread.suspended = r.suspended ? 1 : 0;
        thread.set_pause_request(r.request);
        app_quitting = r.quitting;
        EXPECT_EQ(thread.is_pause_requested(), r.seen);
        thread.wake();
        EXPECT_EQ(thread.pause_request.load(), r.after_wake);
        EXPECT_EQ(thread.suspended, r.suspended_after);
        // The flag is global and would carry over into the next row and the later tests.
        app_quitting = false;
    }
}

// A thread that joins itself can't wait for its own end: the join fails
// with its error line, and the owner's join afterwards succeeds.
class self_joining_thread : public c_thread {
public:
    self_joining_thread() : c_thread("t_self") {}
    void run() override
    {
        joined = join() ? 1 : 0;
        // Set after the result, so an owner that sees done also sees what the join returned.
        done = true;
    }
    // -1 until the join has returned, then 0 for a refusal or 1 for success.
    std::atomic<int> joined{-1};
    std::atomic<bool> done{false};
};

TEST(Thread, JoiningItselfFailsWithTheJoinErrorLine)
{
    self_joining_thread thread;
    print_probe probe;
    ASSERT_TRUE(thread.start());
    // Waits up to 5 seconds without joining, so that the worker's own join has failed before the
    // owner tries.
    for (int i = 0; i < 1000 && !thread.done.load(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(thread.done.load());
    EXPECT_EQ(thread.joined.load(), 0);
    EXPECT_EQ(probe.count("Failed to join thread: t_self"), 1);
    EXPECT_TRUE(thread.join());
    EXPECT_TRUE(probe.has("Successfully joined thread: t_self"));
}

TEST(Thread, JoiningANeverStartedThreadPrintsNothing)
{
    recording_thread thread("t_idle");
    print_probe probe;
    EXPECT_TRUE(thread.join());
    EXPECT_FALSE(probe.has("Joining thread: t_idle"));
    const auto t0 = std::chrono::steady_clock::now();
    // A negative time must come back without a long wait; the 20 ms that follow are what the clock
    // check measures.
    thread.sleep(-5);
    thread.sleep(20);
    // One millisecond less than asked for, as slack for the clock's steps.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(19));
}

}  // namespace

// With the print layer's repeat rule on, what a thread's start says is said
// for each thread started, even two of one kind one after the other, and
// its stop lines the same; a line that is no thread's is still counted.
TEST(Thread, EachThreadStartedSaysItsLinesWhateverTheRepeatRule)
{
    // Forgets what earlier tests printed, which could otherwise count as a first occurrence here.
    print_repeats_reset();
    print_repeats_hold(true);
    print_probe probe;
    for (int i = 0; i < 2; i++) {
        std::thread t;
        ASSERT_TRUE(thread_start_named(t, "twin", [] {}));
        t.join();
        thread_say_start("twin");
        thread_say_stop("twin");
        // Has the same format as a thread's start line but is printed directly, so it falls under
        // the repeat rule: two prints, one line seen.
        print_good_news("THREAD %s will begin", "not a start");
    }
    EXPECT_EQ(probe.count("THREAD twin will begin"), 2);
    EXPECT_EQ(probe.count("THREAD twin started"), 2);
    EXPECT_EQ(probe.count("THREAD start : twin"), 2);
    EXPECT_EQ(probe.count("THREAD stop : twin"), 2);
    EXPECT_EQ(probe.count("THREAD not a start will begin"), 1);
    // The rule is shared by the whole program and is switched off again for the tests that follow.
    print_repeats_hold(false);
    print_repeats_reset();
}
