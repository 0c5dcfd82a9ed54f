// The Lumio touch frame's read thread (thread_lumio.h). The body runs on its
// own thread; start and stop on the view thread.
#include "bdd/hardware/thread_lumio.h"

#include "base/print.h"
#include "base/thread.h"
#include "files/files_async.h"
#include "platform/thread_id.h"
#include "platform/thread_native.h"

namespace {
constexpr INT32 NICE_IDLE = 19;
}

c_thread_lumio::c_thread_lumio(C_PCHAR thread_name) : name(thread_name) {}

c_thread_lumio::~c_thread_lumio()
{
    stop();
}

void c_thread_lumio::run()
{
    if (device == nullptr)
        return;
    running = true;
    thread_say_start(name.c_str());
    while (!app_quitting.load() && running.load() && !stop_asked.load()) {
        if (!system_thread_nice_set(system_thread_id(), NICE_IDLE))
            print_error("Can't set Thread Priority");
        if (read_report)
            read_report(context);
    }
    running = false;
    thread_say_stop(name.c_str());
}

bool c_thread_lumio::start()
{
    if (thread.joinable())
        return false;
    stop_asked = false;
    thread = std::thread([this] { run(); });
    return true;
}

void c_thread_lumio::stop()
{
    stop_asked = true;
    running = false;
    if (thread.joinable())
        thread.join();
}
