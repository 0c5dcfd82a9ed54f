// Starting programs from an argument vector, never a shell string, with the
// default signal handling. Any thread; no shared state (a detached thread
// reaps each child).
#include "platform/process_spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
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

// A child begins with the default signal handling, whatever this process
// holds back or ignores (its quit signals, SIGPIPE).
void child_signals_default(posix_spawnattr_t& attributes, short& flags)
{
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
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
    short flags = 0;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    child_signals_default(attributes, flags);
    posix_spawnattr_setflags(&attributes, flags);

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

int system_process_run_capture(const char* const* argv, std::string& output, int* exit_code)
{
    output.clear();
    if (exit_code)
        *exit_code = -1;
    if (argv == nullptr || argv[0] == nullptr || argv[0][0] == 0)
        return EINVAL;

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return errno ? errno : EMFILE;

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        int error = errno ? errno : ENOMEM;
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return error;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    posix_spawnattr_t attributes;
    const bool have_attributes = posix_spawnattr_init(&attributes) == 0;
    if (have_attributes) {
        short flags = 0;
        child_signals_default(attributes, flags);
        posix_spawnattr_setflags(&attributes, flags);
    }

    pid_t pid = 0;
    int result = posix_spawnp(&pid, argv[0], &actions, have_attributes ? &attributes : nullptr,
                              const_cast<char* const*>(argv), environ);
    if (have_attributes)
        posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (result != 0) {
        close(pipe_fds[0]);
        return result;
    }

    char buffer[4096];
    for (;;) {
        ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    close(pipe_fds[0]);

    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (exit_code && waited == pid)
        *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return 0;
}
