#pragma once
// c_thread_lumio: the Lumio touch frame's HID read thread, a named thread
// ("lumio") whose argument is the module. Its body ends at once without a
// module or without a device; otherwise it runs the module's read step
// (idle priority, one report) until its running flag is cleared or the
// environment quits. Begun and stopped by the module on the view thread;
// the body runs on its own thread.
#include <atomic>

#include "base/thread.h"

class c_bdd_lumio;

class c_thread_lumio : public c_thread {
public:
    explicit c_thread_lumio(C_PCHAR name = "lumio");
    // Stops and joins the thread.
    ~c_thread_lumio() override;

    // The thread's body (also callable on the caller's thread); the module
    // is the object given to begin.
    void run() override;
    // Clears the running flag and joins the thread; nothing when it never
    // began.
    void stop();

private:
    std::atomic<bool> stop_asked{false};  // by stop(), before or while the body runs
};
