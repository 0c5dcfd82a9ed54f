// What the thread bases need beyond std::thread: the X library's thread
// support, thread names, nice values and the raise of a thread's or the
// process's priority. Any thread; the X thread support is
// switched on once under a once flag.
#include "platform/thread_native.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

namespace {

// The most favoured nice value a thread may take: -20 with the right to
// raise priorities, else the bound its RLIMIT_NICE gives (20 - limit), and
// never less favoured than it has now.
bool thread_nice_raise(pid_t tid)
{
    if (setpriority(PRIO_PROCESS, (id_t)tid, -20) == 0)
        return true;
    if (errno != EACCES && errno != EPERM)
        return false;
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, (id_t)tid);
    if (current == -1 && errno != 0)
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return false;
    int bound = -20;
    if (limit.rlim_cur != RLIM_INFINITY)
        bound = 20 - (int)(limit.rlim_cur > 40 ? 40 : limit.rlim_cur);
    return setpriority(PRIO_PROCESS, (id_t)tid, bound < current ? bound : current) == 0;
}

}  // namespace

bool system_thread_priority_raise()
{
    return thread_nice_raise((pid_t)syscall(SYS_gettid));
}

bool system_process_priority_raise()
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    bool ok = true;
    while (dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != 0 || tid <= 0)
            continue;
        // A thread that ended meanwhile is no failure.
        if (!thread_nice_raise((pid_t)tid) && errno != ESRCH)
            ok = false;
    }
    closedir(tasks);
    return ok;
}
