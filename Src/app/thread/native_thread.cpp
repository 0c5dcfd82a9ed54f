// The thread base of the window and view threads.
#include "app/thread/native_thread.h"

#include <exception>
#include <system_error>

#include "base/print.h"
#include "base/thread.h"
#include "base/spy.h"
#include "platform/thread_id.h"
#include "platform/thread_native.h"

namespace NativeT {

namespace {

// Thrown by Stop() on the thread itself and caught by the entry routine, so
// that the thread's own frames unwind (their locks released) before it ends.
// It never leaves this file's entry routine.
struct self_stop_request {};

// Nice values of the seven priority levels.
struct level_nice {
    INT32 level;
    INT32 nice;
};
constexpr level_nice LEVELS[] = {
    {THREAD_PRIORITY_IDLE, 19},        {THREAD_PRIORITY_LOWEST, 10},   {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_NORMAL, 0},       {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, -20},
};

// While a stopped thread does not end, the report is repeated this often.
constexpr UINT32 STOP_REPORT_MS = 10000;

}  // namespace

// ---------------------------------------------------------------- ThreadSimple

ThreadSimple::ThreadSimple() = default;

ThreadSimple::~ThreadSimple()
{
    // The object's own thread deleting it (auto-delete) has cleared its id
    // already; Stop then does nothing.
    if (!is_self())
        Stop();
    close_handle();
    thread_id = 0;
}

bool ThreadSimple::is_self() const
{
    const UINT32 id = thread_id.load();
    return id != 0 && id == system_thread_id();
}

void ThreadSimple::wait_end_reported()
{
    if (wait_for_object(&_ended, STOP_WAIT_MS, "ThreadSimple::Stop()") == WAIT_OBJECT_0_QVK)
        return;
    // A thread is never killed: it may hold a lock that the rest of the
    // process needs. It was asked to stop; wait for it and say so.
    const UINT32 id = thread_id.load();
    print_error("%s() thread %u did not stop within %u ms; it is not killed, waiting for its end",
                "NativeT::ThreadSimple::Stop", id, STOP_WAIT_MS);
    while (wait_for_object(&_ended, STOP_REPORT_MS, "ThreadSimple::Stop()") != WAIT_OBJECT_0_QVK)
        print_error("%s() still waiting for thread %u to end", "NativeT::ThreadSimple::Stop", id);
}

void ThreadSimple::Stop()
{
    if (handle == nullptr || thread_id.load() == 0)
        return;
    stop_event.set();
    if (is_self()) {
        // The thread's own end cannot come while it waits for it: this wait
        // lasts its full time, then the thread ends (its release still runs).
        wait_for_object(&_ended, STOP_WAIT_MS, "ThreadSimple::Stop()");
        throw self_stop_request{};
    }
    wait_end_reported();
    close_handle();
    thread_id = 0;
    stop_event.reset();
}

bool ThreadSimple::Join()
{
    if (thread_id.load() == 0)
        return true;
    if (is_self()) {
        print_error("%s() a thread can't wait for its own end", "NativeT::ThreadSimple::Join");
        return false;
    }
    wait_for_object(&_ended, WAIT_INFINITE_QVK, "ThreadSimple::Join");
    return true;
}

INT32 ThreadSimple::close_handle()
{
    if (handle) {
        if (handle->joinable()) {
            // An ended thread is joined (it only has its last instructions
            // left); a running one is let go, as closing its handle would.
            if (handle->get_id() != std::this_thread::get_id() && _ended.is_signalled())
                handle->join();
            else
                handle->detach();
        }
        delete handle;
        handle = nullptr;
    }
    thread_id = 0;
    return 0;
}

void ThreadSimple::set_auto_delete(bool on)
{
    auto_delete = on;
}

bool ThreadSimple::get_priority(INT32& level)
{
    const UINT32 id = thread_id.load();
    if (id == 0)
        return false;
    INT32 nice = 0;
    if (!system_thread_nice_get(id, nice))
        return false;
    for (const level_nice& entry : LEVELS)
        if (entry.nice == nice) {
            level = entry.level;
            return true;
        }
    return false;
}

bool ThreadSimple::set_priority(INT32 level)
{
    const UINT32 id = thread_id.load();
    if (id == 0)
        return false;
    INT32 nice = 0;
    bool known = false;
    for (const level_nice& entry : LEVELS)
        if (entry.level == level) {
            nice = entry.nice;
            known = true;
        }
    if (!known && !system_thread_nice_get(system_thread_id(), nice))
        return false;
    return system_thread_nice_set(id, nice);
}

bool ThreadSimple::keep_running(C_PCHAR range_name)
{
    return wait_for_object(&stop_event, stop_timeout_ms, range_name) == WAIT_TIMEOUT_QVK;
}

bool ThreadSimple::started()
{
    return wait_for_object(&started_event, STARTED_WAIT_MS, "ThreadSimple::started()") == WAIT_OBJECT_0_QVK;
}

void ThreadSimple::signal_started()
{
    started_event.set();
}

bool ThreadSimple::wait_started()
{
    for (;;) {
        if (started_event.is_signalled())
            return true;
        // No thread was made: nobody will ever set the event.
        if (handle == nullptr && thread_id.load() == 0)
            return false;
        if (started())
            return true;
    }
}

UINT32 ThreadSimple::exit_code() const
{
    return thread_id.load() != 0 ? STILL_ACTIVE_CODE : _exit_code.load();
}

// ---------------------------------------------------------------- Thread

std::atomic<bool> Thread::refuse_next_creation{false};

Thread::~Thread() = default;

bool Thread::start()
{
    if (thread_id.load() != 0)
        return true;
    // A thread that ended by itself is let go before a new one begins.
    if (handle)
        close_handle();
    C_PCHAR const where = "NativeT::Thread::start";
    thread_say_begin(where);
    _ended.reset();
    // A thread that stopped itself left the stop event set: the new one
    // begins with no stop asked.
    stop_event.reset();
    _exit_code = STILL_ACTIVE_CODE;
    std::unique_lock<std::mutex> gate(_start_mutex);
    _id_published = false;
    _start_done = false;
    try {
        if (refuse_next_creation.exchange(false))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        handle = new std::thread(entry, this);
    } catch (const std::system_error& error) {
        handle = nullptr;
        _exit_code = 0;
        _ended.set();
        thread_say_failed(where, error.code().message().c_str());
        return false;
    } catch (const std::exception& error) {
        handle = nullptr;
        _exit_code = 0;
        _ended.set();
        thread_say_failed(where, error.what());
        return false;
    }
    // The id is known once the new thread has published it; the thread
    // waits in turn until this start is done with the object (a thread that
    // deletes its own object could otherwise end before).
    _start_cv.wait(gate, [this] { return _id_published; });
    _start_done = true;
    // Told under the lock: once it is released the thread may delete its
    // object, and the condition with it.
    _start_cv.notify_all();
    gate.unlock();
    thread_say_started(where);
    return true;
}

void Thread::entry(Thread* self)
{
    {
        std::unique_lock<std::mutex> gate(self->_start_mutex);
        self->thread_id = system_thread_id();
        self->_id_published = true;
        self->_start_cv.notify_all();
        self->_start_cv.wait(gate, [self] { return self->_start_done; });
    }
    system_thread_set_name(self->name);
    Run_Wrapper(self);
}

UINT32 Thread::Run_Wrapper(void* user)
{
    if (user == nullptr) {
        print_error("%s() _beginthreadex() NULL thread user data", "NativeT::Thread::Run_Wrapper");
        return 1;
    }
    Thread* self = static_cast<Thread*>(user);
    bool stopped = false;
    try {
        self->init();
    } catch (const self_stop_request&) {
        stopped = true;
    }
    self->signal_started();
    if (!stopped) {
        try {
            self->run();
        } catch (const self_stop_request&) {
        }
    }
    try {
        self->release();
    } catch (const self_stop_request&) {
    }
    self->signal_started();
    self->_exit_code = 0;
    if (self->auto_delete) {
        self->thread_id = 0;
        delete self;
        return 0;
    }
    self->thread_id = 0;
    // Last touch of the object: whoever waits for the end may delete it.
    self->_ended.set();
    return 0;
}

}  // namespace NativeT
