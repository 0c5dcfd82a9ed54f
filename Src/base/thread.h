#pragma once
// Named threads: a thread object with a name, its owner's pointer and a run
// operation that a derived class gives, started on a system thread.
//
// Start protocol: the object is built suspended; start() creates the system
// thread, which waits until the owner resumes it, then runs run(). start()
// resumes it at once unless asked not to, so a started thread runs at once.
// A derived class stops its run loop and joins before its own part dies
// (run() is its operation); the base destructor only joins, and a thread
// that was never resumed then ends without running.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "platform/event.h"

// Set when the environment begins to quit: the worker loops end.
extern std::atomic<bool> app_quitting;

// What a thread's start says ("THREAD %s will begin", "THREAD %s started",
// "THREAD %s failed to begin : %s."): said for each thread started, never
// counted as a repeat of another thread's. Any thread.
void thread_say_begin(C_PCHAR name);
void thread_say_started(C_PCHAR name);
void thread_say_failed(C_PCHAR name, C_PCHAR why);
// A thread's own first and last lines, "THREAD start : %s" and "THREAD stop :
// %s", said for each thread the same way.
void thread_say_start(C_PCHAR name);
void thread_say_stop(C_PCHAR name);
// Runs `body` on a new system thread held by `out`, with the lines of a
// named thread's start: "THREAD %s will begin", then "THREAD %s started",
// or "THREAD %s failed to begin : %s." and false (out left alone) when the
// system refuses a thread.
bool thread_start_named(std::thread& out, C_PCHAR name, std::function<void()> body);

class c_thread {
public:
    o_str name;                      // the thread's name
    void* user = nullptr;            // set by the owner after construction
    std::thread* handle = nullptr;   // the system thread, null until started
    std::atomic<UINT32> thread_id{0};  // the system's id, set when the thread begins
    std::atomic<INT8> running{0};    // cleared at construction; the run loop's switch
    INT8 suspended = 1;              // set at construction and by suspend, cleared by resume (under mutex)
    qvk::c_mutex mutex;
    void* runnable = nullptr;        // what the derived run works on (set by begin)
    std::atomic<UINT8> pause_request{0};  // set by the owner: pause at the next check

    // An empty or null name gives an empty name.
    explicit c_thread(C_PCHAR thread_name);
    // Joins a started thread (one never resumed ends without running) and
    // frees the handle; a thread cannot wait for itself and is then left
    // detached.
    virtual ~c_thread();
    c_thread(const c_thread&) = delete;
    c_thread& operator=(const c_thread&) = delete;

    // The work of the thread (runs on it).
    virtual void run() = 0;

    // Starts the system thread: prints "THREAD %s will begin", then
    // "THREAD %s started" or "THREAD %s failed to begin : %s."; then applies
    // the start protocol (resume when flagged suspended) unless told not to.
    // True when started. A thread already started is left alone (true).
    bool start(bool resume_at_once = true);
    // Stores the object that run() works on, then start(). True when started.
    bool begin(void* object);
    // Clears the suspended flag under the mutex and lets the thread run.
    void resume();
    // Sets the suspended flag under the mutex: the thread stops at its next
    // wait_while_suspended() until resume (nothing stops a thread from
    // outside on this system, so a thread is never stopped holding a lock).
    // Nothing when already suspended.
    void suspend();
    // On the thread: waits while it is suspended (not once the program is
    // quitting). True when it waited.
    bool wait_while_suspended();
    // The pause request, written by the owner, read by the thread.
    void set_pause_request(UINT8 value);
    // False while the program quits, else the request.
    bool is_pause_requested() const;
    // Unless quitting, and only with a pause requested: clears the request
    // and resumes a suspended thread.
    void wake();
    // Sleeps that many milliseconds (profiled under the thread's name);
    // nothing for a negative value.
    void sleep(INT64 milliseconds) const;
    // Waits without time limit for the thread to end (a profiled wait
    // "c_thread::join()"; debug lines "Joining thread: %s" then
    // "Successfully joined thread: %s") and releases the system thread.
    // True when the thread was joined or was never started (nothing
    // printed); false, with the error "Failed to join thread: %s", when
    // called from the thread itself.
    bool join();
    // True once run() has returned (or the thread was never started).
    bool is_ended() const;

private:
    static void entry(c_thread* thread);
    std::condition_variable_any _resumed;
    bool _cancelled = false;   // under mutex: the thread ends without running
    c_event_manual _ended;
};
