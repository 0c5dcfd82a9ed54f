#pragma once
// NativeT::ThreadSimple and NativeT::Thread: the thread base of the window
// thread and the view thread. ThreadSimple owns the system thread, its id
// and two manual-reset events (stop, started) and gives stopping, joining,
// the started handshake and priorities; Thread adds the start and the entry
// routine Run_Wrapper, which runs a derived class's init, run and release on
// the new thread.
//
// Start handshake of every creator: start(), then started() until it answers
// true; wait_started() does both waits and answers false when the thread
// could not be created (the started event can then never be set).
//
// A thread body polls keep_running() once per pass and returns from run()
// when it answers false. Stop() asks for that and waits; a thread is never
// killed: one that does not stop within STOP_WAIT_MS is reported and waited
// for. A derived class calls Stop() in its own destructor (the base one runs
// after the derived part is gone).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/mutex.h"
#include "base/types.h"
#include "object/obj.h"
#include "platform/event.h"

namespace NativeT {

// Priority levels of get_priority and set_priority.
enum : INT32 {
    THREAD_PRIORITY_IDLE = -15,
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
    THREAD_PRIORITY_TIME_CRITICAL = 15,
};

// Exit code of a thread that is still running.
constexpr UINT32 STILL_ACTIVE_CODE = 259;

class ThreadSimple : public c_obj {
public:
    // How long Stop() waits for the thread before reporting it (ms).
    static constexpr UINT32 STOP_WAIT_MS = 1000;
    // One wait of started() (ms).
    static constexpr UINT32 STARTED_WAIT_MS = 200000;

    qvk::c_mutex mutex;               // nothing of this base takes it
    std::thread* handle = nullptr;    // the system thread; null when none
    c_event_manual stop_event;        // manual reset, starts clear
    c_event_manual started_event;     // manual reset, starts clear, never reset
    UINT32 stop_timeout_ms = 0;       // the wait of keep_running()
    std::atomic<UINT32> thread_id{0}; // the system's id; 0 when no thread runs
    bool auto_delete = false;         // the thread deletes its object at its end
    C_PCHAR name = "native";          // the system's name of the thread

    ThreadSimple();
    // Stop(), then the handle is released; thread id 0.
    ~ThreadSimple() override;
    ThreadSimple(const ThreadSimple&) = delete;
    ThreadSimple& operator=(const ThreadSimple&) = delete;

    // The thread body.
    virtual void run() = 0;
    // Starts the thread; true when a thread runs (or already ran) afterwards.
    virtual bool start() = 0;
    // Nothing without a thread. Otherwise sets the stop event and waits for
    // the thread's end (STOP_WAIT_MS, then reported and waited for without
    // limit), releases the handle, thread id 0, stop event reset: the object
    // can be started again. Called from the thread's own body it ends that
    // thread (its release still runs) and does not return.
    virtual void Stop();
    // True at once when no thread runs; otherwise waits for the thread's end
    // ("ThreadSimple::Join") and gives true. False when called from the
    // thread itself.
    virtual bool Join();
    // Lets the system thread go (joined when it has ended, detached
    // otherwise): handle null, thread id 0. Gives 0.
    virtual INT32 close_handle();
    virtual void set_auto_delete(bool on);
    // The running thread's level (one of the seven above); false when there
    // is no thread or its priority is none of them.
    virtual bool get_priority(INT32& level);
    // Sets the running thread's priority from a level (any other level: the
    // calling thread's priority); whether the system accepted it.
    virtual bool set_priority(INT32 level);
    // Waits stop_timeout_ms on the stop event inside a profiling range of
    // that name; true while no stop was asked.
    virtual bool keep_running(C_PCHAR range_name);
    // Waits STARTED_WAIT_MS on the started event ("ThreadSimple::started()");
    // true when it is set.
    virtual bool started();
    virtual void signal_started();

    // The creator's handshake: started() until true. False at once when no
    // thread was created and the started event is clear (it never will be).
    bool wait_started();
    // The exit code as the system gives it: STILL_ACTIVE_CODE while the thread
    // runs, else its code (0 when none ever ran).
    UINT32 exit_code() const;
    // True when the caller is this object's thread.
    bool is_self() const;

protected:
    // Set by the entry routine once the thread's work is over (the thread
    // does not touch the object afterwards); reset by start.
    c_event_manual _ended;
    std::atomic<UINT32> _exit_code{0};
    // Start gate: the new thread publishes its id once the creator has
    // stored the handle, then runs once the creator is done with start.
    std::mutex _start_mutex;
    std::condition_variable _start_cv;
    bool _id_published = false;
    bool _start_done = false;

    // Waits for the end of a thread asked to stop: STOP_WAIT_MS, then a
    // report and a wait without limit.
    void wait_end_reported();
};

class Thread : public ThreadSimple {
public:
    Thread() = default;
    ~Thread() override;

    // Does nothing when a thread runs. Otherwise prints "THREAD %s will
    // begin", creates the thread (entry Run_Wrapper, argument the object),
    // then "THREAD %s started" or "THREAD %s failed to begin : %s." (handle
    // null, started event left clear), with "NativeT::Thread::start" as the
    // name.
    bool start() override;
    // Run on the new thread before run(), and after it.
    virtual void init() = 0;
    virtual void release() = 0;

    // The thread entry: init, signal_started, run, release, signal_started,
    // thread id 0, the object deleted when auto_delete is set. A null
    // argument is reported and gives 1; otherwise 0.
    static UINT32 Run_Wrapper(void* user);

    // Test switch: the next start fails as when the system refuses a new
    // thread (EAGAIN); cleared by that start.
    static std::atomic<bool> refuse_next_creation;

private:
    static void entry(Thread* self);
};

}  // namespace NativeT
