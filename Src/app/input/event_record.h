#pragma once
// Window event records and the event queue between the window thread and the
// view thread.
//
// The window thread's event reader turns the window's events into fixed-size
// records and appends them to the producer side of the queue; the view thread
// swaps the producer and consumer sides once per loop pass and handles the
// consumer side's records on its own thread, without a lock, until the next
// swap. Records are never dropped or merged: the queue grows as long as the
// view thread is slower.
#include <deque>

#include "base/mutex.h"
#include "base/types.h"
#include "object/obj.h"
#include "platform/window_event.h"

// The event queue: two first-in first-out sides and one mutex. append() is
// called by the window thread; swap_queues(), is_empty() and pop() by the view
// thread. The consumer side is read by the view thread alone between two
// swaps, without the mutex.
class system_event_listener : public c_obj, public system_event_sink {
public:
    system_event_listener();
    ~system_event_listener() override;
    system_event_listener(const system_event_listener&) = delete;
    system_event_listener& operator=(const system_event_listener&) = delete;

    // Adds a copy of the record at the back of the producer side, under the
    // queue mutex.
    void append(const event_record& record) override;
    // Exchanges the producer and consumer sides under the queue mutex.
    void swap_queues();
    // Consumer side (view thread only).
    bool is_empty() const;
    // Copies the front record of the consumer side into out and removes it;
    // false (out untouched) when the consumer side is empty.
    bool pop(event_record& out);
    // Records waiting on each side (the producer side under the mutex).
    INT32 consumer_count() const;
    INT32 producer_count();
    // Empties both sides.
    void clear();

private:
    std::deque<event_record> _queue_a;
    std::deque<event_record> _queue_b;
    std::deque<event_record>* _consumer;  // A at construction
    std::deque<event_record>* _producer;  // B at construction
    qvk::c_mutex _mutex;
};
