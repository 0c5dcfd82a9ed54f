// What the thread bases need beyond std::thread: the X library's thread
// support, thread names and nice values. Any thread; the X thread support is
// switched on once under a once flag.
#include "platform/thread_native.h"

#include <X11/Xlib.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <mutex>

bool system_x_threads_init()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = XInitThreads() != 0; });
    return ok;
}

void system_thread_set_name(C_PCHAR name)
{
    if (name == nullptr)
        return;
    char text[16];
    std::strncpy(text, name, sizeof text - 1);
    text[sizeof text - 1] = 0;
    pthread_setname_np(pthread_self(), text);
}

void system_thread_get_name(char* out, INT32 size)
{
    if (out == nullptr || size <= 0)
        return;
    out[0] = 0;
    char text[32] = {};
    if (pthread_getname_np(pthread_self(), text, sizeof text) == 0) {
        std::strncpy(out, text, (size_t)size - 1);
        out[size - 1] = 0;
    }
}

bool system_thread_nice_get(UINT32 thread_id, INT32& nice)
{
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, (id_t)thread_id);
    if (value == -1 && errno != 0)
        return false;
    nice = value;
    return true;
}

bool system_thread_nice_set(UINT32 thread_id, INT32 nice)
{
    return setpriority(PRIO_PROCESS, (id_t)thread_id, nice) == 0;
}
