/*
 * Checks the event record and the two-sided queue that hands records from a producing to a
 * consuming thread. append() fills the producer side, swap_queues() makes those records readable,
 * and pop() then takes them in order. The motion records carry a running number in x, so a lost,
 * repeated or misplaced record shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "app/input/event_record.h"

namespace {

event_record motion(INT32 x)
{
    event_record r = event_record::make(EVENT_PASSIVE_MOTION);
    r.motion.x = x;
    // y mirrors x, so the ordered test can tell that both fields belong to the same record.
    r.motion.y = -x;
    return r;
}

}  // namespace

TEST(EventRecord, LayoutIsThirtyTwoBytesTypeFirst)
{
    EXPECT_EQ(sizeof(event_record), 32u);
    EXPECT_EQ(offsetof(event_record, type), 0u);
    event_record r = event_record::make(EVENT_FILES_DROPPED);
    EXPECT_EQ(r.type, EVENT_FILES_DROPPED);
    for (UINT8 b : r.raw)
        EXPECT_EQ(b, 0);
    EXPECT_EQ(r.drop.files, nullptr);
    EXPECT_EQ(event_record().type, EVENT_NONE);
}

TEST(EventListener, RecordsAppearOnlyAfterASwapInOrder)
{
    system_event_listener listener;
    EXPECT_TRUE(listener.is_empty());
    for (INT32 i = 0; i < 5; i++)
        listener.append(motion(i));
    EXPECT_TRUE(listener.is_empty());  // still on the producer side
    EXPECT_EQ(listener.producer_count(), 5);

    listener.swap_queues();
    EXPECT_EQ(listener.consumer_count(), 5);
    EXPECT_EQ(listener.producer_count(), 0);

    // Appended while the consumer side is read: waits for the next swap.
    listener.append(motion(100));
    event_record r;
    for (INT32 i = 0; i < 5; i++) {
        ASSERT_TRUE(listener.pop(r));
        EXPECT_EQ(r.type, EVENT_PASSIVE_MOTION);
        EXPECT_EQ(r.motion.x, i);
        EXPECT_EQ(r.motion.y, -i);
    }
    EXPECT_TRUE(listener.is_empty());
    // A type that was never queued is put in first, which shows that a failed pop() does not write
    // to its argument.
    r = event_record::make(EVENT_CLOSE);
    EXPECT_FALSE(listener.pop(r));
    EXPECT_EQ(r.type, EVENT_CLOSE);  // untouched

    listener.swap_queues();
    ASSERT_TRUE(listener.pop(r));
    EXPECT_EQ(r.motion.x, 100);

    listener.append(motion(1));
    listener.swap_queues();
    // One record now waits on each side, so clear() has to empty both.
    listener.append(motion(2));
    listener.clear();
    EXPECT_TRUE(listener.is_empty());
    EXPECT_EQ(listener.producer_count(), 0);
}

// A window thread appends while the view thread swaps and drains: every
// record arrives once, in order.
TEST(EventListener, ConcurrentAppendAndSwapLoseNothing)
{
    constexpr INT32 COUNT = 200000;
    system_event_listener listener;
    std::thread producer([&] {
        for (INT32 i = 0; i < COUNT; i++)
            listener.append(motion(i));
    });
    std::vector<INT32> seen;
    seen.reserve(COUNT);
    event_record r;
    // The loop ends on the count and not on an empty queue, because a swap that brings nothing
    // only means that the producer has not appended more yet.
    while (static_cast<INT32>(seen.size()) < COUNT) {
        listener.swap_queues();
        while (listener.pop(r))
            seen.push_back(r.motion.x);
    }
    producer.join();
    listener.swap_queues();
    EXPECT_TRUE(listener.is_empty());
    ASSERT_EQ(static_cast<INT32>(seen.size()), COUNT);
    for (INT32 i = 0; i < COUNT; i++)
        ASSERT_EQ(seen[i], i);
}
