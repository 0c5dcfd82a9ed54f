#pragma once
// c_thread_lumio: the Lumio touch frame's HID read thread. Its body returns
// at once without a device; otherwise it reads one report after another at
// idle priority until its running flag is cleared or the environment quits.
// Started and stopped by the module on the view thread; the body runs on
// its own thread.
#include <atomic>
#include <thread>

#include "base/o_str.h"

class c_thread_lumio {
public:
    explicit c_thread_lumio(C_PCHAR name = "lumio_read");
    // Stops and joins the thread.
    ~c_thread_lumio();
    c_thread_lumio(const c_thread_lumio&) = delete;
    c_thread_lumio& operator=(const c_thread_lumio&) = delete;

    // The thread's body (also callable on the caller's thread).
    void run();
    // Runs the body on a thread of its own; false when one already runs.
    bool start();
    // Clears the running flag and joins the thread.
    void stop();

    o_str name;
    void* device = nullptr;                    // the opened HID device; null: none
    bool (*read_report)(void* context) = nullptr;  // reads one report (the module's read routine)
    void* context = nullptr;
    std::atomic<bool> running{false};

private:
    std::atomic<bool> stop_asked{false};  // by stop(), before or while the body runs
    std::thread thread;
};
