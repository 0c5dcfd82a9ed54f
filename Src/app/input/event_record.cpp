// Window event records and the queue between the window thread, which appends
// them, and the view thread, which swaps the sides and reads its own without
// a lock. The producer side and the swap are guarded by _mutex.
#include "app/input/event_record.h"

#include <mutex>

system_event_listener::system_event_listener() : _consumer(&_queue_a), _producer(&_queue_b) {}

system_event_listener::~system_event_listener() = default;

void system_event_listener::append(const event_record& record)
{
    std::lock_guard<qvk::c_mutex> lock(_mutex);
    _producer->push_back(record);
}

void system_event_listener::swap_queues()
{
    std::lock_guard<qvk::c_mutex> lock(_mutex);
    std::deque<event_record>* side = _consumer;
    _consumer = _producer;
    _producer = side;
}

bool system_event_listener::is_empty() const
{
    return _consumer->empty();
}

bool system_event_listener::pop(event_record& out)
{
    if (_consumer->empty())
        return false;
    out = _consumer->front();
    _consumer->pop_front();
    return true;
}

INT32 system_event_listener::consumer_count() const
{
    return static_cast<INT32>(_consumer->size());
}

INT32 system_event_listener::producer_count()
{
    std::lock_guard<qvk::c_mutex> lock(_mutex);
    return static_cast<INT32>(_producer->size());
}

void system_event_listener::clear()
{
    std::lock_guard<qvk::c_mutex> lock(_mutex);
    _queue_a.clear();
    _queue_b.clear();
}
