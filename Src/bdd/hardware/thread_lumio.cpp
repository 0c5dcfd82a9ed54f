// The Lumio touch frame's read thread (thread_lumio.h). The body runs on its
// own thread; begin and stop on the view thread.
#include "bdd/hardware/thread_lumio.h"

#include "base/print.h"
#include "base/thread.h"
#include "bdd/hardware/hardware_modules.h"

c_thread_lumio::c_thread_lumio(C_PCHAR thread_name) : c_thread(thread_name) {}

c_thread_lumio::~c_thread_lumio()
{
    stop();
}

void c_thread_lumio::run()
{
    auto* module = static_cast<c_bdd_lumio*>(runnable);
    // Without a device no report can come: the body ends instead of turning
    // without a wait.
    if (module == nullptr || module->device == nullptr)
        return;
    running = 1;
    thread_say_start(name.c_str());
    while (!app_quitting.load() && running.load() && !stop_asked.load())
        module->thread_step();
    running = 0;
    thread_say_stop(name.c_str());
}

void c_thread_lumio::stop()
{
    stop_asked = true;
    running = 0;
    if (handle)
        join();
}
