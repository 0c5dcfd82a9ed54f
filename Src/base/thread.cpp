// Named threads: the members of c_thread (base/thread.h) and the quitting
// flag their loops read. Any thread; each member says its own rule in the header.
#include "base/thread.h"

#include <exception>
#include <system_error>

#include "base/print.h"
#include "base/spy.h"
#include "platform/thread_id.h"

// A thread blocked in wait_while_suspended() reads this again only when woken, so setting it must
// be followed by a notify of _resumed.
std::atomic<bool> app_quitting{false};

namespace {

// A thread's good-news line "THREAD <what><name>", said for each thread.
void say_each(C_PCHAR what, C_PCHAR name)
{
    print_unheld each;
    print_good_news("THREAD %s%s", what, name ? name : "");
}

}  // namespace

void thread_say_begin(C_PCHAR name)
{
    print_unheld each;
    print_good_news("THREAD %s will begin", name ? name : "");
}

void thread_say_started(C_PCHAR name)
{
    print_unheld each;
    print_good_news("THREAD %s started", name ? name : "");
}

void thread_say_failed(C_PCHAR name, C_PCHAR why)
{
    print_unheld each;
    print_error("THREAD %s failed to begin : %s.", name ? name : "", why ? why : "");
}

void thread_say_start(C_PCHAR name)
{
    say_each("start : ", name);
}

void thread_say_stop(C_PCHAR name)
{
    say_each("stop : ", name);
}

bool thread_start_named(std::thread& out, C_PCHAR name, std::function<void()> body)
{
    thread_say_begin(name);
    try {
        // `out` must not hold a joinable thread, since assigning over one ends the program. The
        // body may already be running before the "started" line is printed.
        out = std::thread(std::move(body));
    } catch (const std::system_error& error) {
        thread_say_failed(name, error.code().message().c_str());
        return false;
    } catch (const std::exception& error) {
        thread_say_failed(name, error.what());
        return false;
    }
    thread_say_started(name);
    return true;
}

c_thread::c_thread(C_PCHAR thread_name)
{
    if (thread_name && *thread_name)
        name.set(thread_name);
}

c_thread::~c_thread()
{
    if (handle == nullptr)
        return;
    // A std::thread must be joined or detached before it is deleted, and a thread can't join
    // itself, so here it is detached.
    if (handle->get_id() == std::this_thread::get_id()) {
        handle->detach();
    } else {
        {
            // The derived part is gone: a thread still waiting for its
            // resume must not call run().
            std::lock_guard<qvk::c_mutex> hold(mutex);
            // Both fields change under one lock, so entry() can't see the suspension lifted
            // without also seeing the cancel.
            if (suspended)
                _cancelled = true;
            suspended = 0;
        }
        _resumed.notify_all();
        if (handle->joinable())
            handle->join();
    }
    delete handle;
    handle = nullptr;
}

void c_thread::entry(c_thread* thread)
{
    if (thread == nullptr)
        return;
    thread->thread_id = system_thread_id();
    {
        std::unique_lock<qvk::c_mutex> hold(thread->mutex);
        thread->_resumed.wait(hold, [thread] { return thread->suspended == 0; });
        // _ended stays unset on this path; the destructor, which cancels, joins through the handle
        // and doesn't wait for the event.
        if (thread->_cancelled)
            return;
    }
    thread->run();
    thread->_ended.set();
}

bool c_thread::start(bool resume_at_once)
{
    // The handle stays set until join(), so a second start gives true without a new thread, even
    // after run() has returned, and ignores resume_at_once.
    if (handle)
        return true;
    std::thread started;
    if (!thread_start_named(started, name.c_str(), [this] { entry(this); }))
        return false;
    handle = new std::thread(std::move(started));
    if (resume_at_once && suspended)
        resume();
    return true;
}

bool c_thread::begin(void* object)
{
    // Stored before the start, because the new thread may enter run() at once.
    runnable = object;
    return start(true);
}

// Only raises the flag: a running thread goes on until it calls wait_while_suspended() itself, and
// one not yet in run() is held in entry().
void c_thread::suspend()
{
    std::lock_guard<qvk::c_mutex> hold(mutex);
    if (!suspended)
        suspended = 1;
}

bool c_thread::wait_while_suspended()
{
    std::unique_lock<qvk::c_mutex> hold(mutex);
    if (!suspended || app_quitting.load())
        return false;
    _resumed.wait(hold, [this] { return suspended == 0 || app_quitting.load(); });
    // True means it waited, not that it was resumed: quitting ends the wait too, so the caller's
    // loop still has to check for it.
    return true;
}

void c_thread::set_pause_request(UINT8 value)
{
    pause_request.store(value);
}

bool c_thread::is_pause_requested() const
{
    return !app_quitting.load() && pause_request.load() != 0;
}

void c_thread::wake()
{
    // Without a pause request nothing happens, so a thread stopped by suspend() alone needs
    // resume().
    if (app_quitting.load() || pause_request.load() == 0)
        return;
    pause_request.store(0);
    bool was_suspended = false;
    {
        // Held only for the read, since resume() takes the same mutex.
        std::lock_guard<qvk::c_mutex> hold(mutex);
        was_suspended = suspended != 0;
    }
    if (was_suspended)
        resume();
}

void c_thread::sleep(INT64 milliseconds) const
{
    if (milliseconds >= 0)
        sleep_milliseconds(milliseconds, name.c_str());
}

void c_thread::resume()
{
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        suspended = 0;
    }
    // The waits in entry() and wait_while_suspended() share this condition. Clearing the flag
    // under the lock keeps a waiter from missing the notify between its test and its sleep.
    _resumed.notify_all();
}

bool c_thread::join()
{
    if (handle == nullptr)
        return true;
    if (handle->get_id() == std::this_thread::get_id()) {
        // A thread can't wait for its own end: the join fails.
        print_error("Failed to join thread: %s", name.c_str());
        return false;
    }
    print_debug("Joining thread: %s", name.c_str());
    // Has no timeout: a thread still suspended must be resumed first, or this blocks. The join
    // after it covers the short stretch between _ended.set() and the thread's real end.
    wait_for_object(&_ended, WAIT_INFINITE_QVK, "c_thread::join()");
    if (handle->joinable())
        handle->join();
    print_debug("Successfully joined thread: %s", name.c_str());
    delete handle;
    handle = nullptr;
    return true;
}

bool c_thread::is_ended() const
{
    // A thread never started, or already joined, counts as ended.
    return handle == nullptr || _ended.is_signalled();
}
