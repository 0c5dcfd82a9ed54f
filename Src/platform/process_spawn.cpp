#include "platform/process_spawn.h"

#include <cerrno>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Waits for the child so that it leaves no zombie behind.
void reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

int system_process_spawn_detached(const char* const* argv)
{
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == 0)
        return EINVAL;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return errno ? errno : ENOMEM;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return errno ? errno : ENOMEM;
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // No inherited handles beyond the three standard streams.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
#ifdef POSIX_SPAWN_SETSID
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
#endif

    pid_t pid = 0;
    int result = posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return result;

    try {
        std::thread(reap, pid).detach();
    } catch (...) {
        // Without a reaper the child still runs; it stays a zombie until exit.
    }
    return 0;
}
