// Decoder helpers: the parent's pool (start, call, time-out, restart) and the
// helper's loop with its limits. Frames on the socket pair are a fixed
// header then its bytes: a request is kind and payload, a reply a status and
// the reply's bytes or the refusal's text.
// Parent side: any thread (the pool's mutex). Child side: the helper's main
// thread.
#include "platform/decoder_host.h"

#include <algorithm>
#include <atomic>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <new>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// True in a helper process once its loop started (its main thread sets it
// before any request).
std::atomic<bool> g_in_helper{false};

// The helper's end of the socket pair, and the memory file its large
// replies go through (the pages stay mapped in both processes between
// calls; the program seals it against shrinking, so that a mapping never
// loses its pages under a read).
constexpr int HELPER_FD = 3;
constexpr int SHARED_FD = 4;
// Replies from this size on go through the memory file.
constexpr size_t SHARED_FROM = 256u << 10;
constexpr uint32_t REQUEST_MAGIC = 0x444b5651u;  // "QVKD"
constexpr uint32_t REPLY_MAGIC = 0x524b5651u;    // "QVKR"
constexpr uint32_t KIND_MAX = 64;
// The largest request and reply either side takes (a picture of 16384 x
// 16384 in 16-bit RGBA is 2 GiB).
constexpr uint64_t FRAME_MAX = 4ull << 30;
// The longest refusal text kept.
constexpr size_t REFUSAL_MAX = 1024;
constexpr size_t POOL_MAX = 8;
// The helper's address space: room for the largest picture and its copies.
constexpr rlim_t HELPER_ADDRESS_SPACE = 12ull << 30;

struct request_header {
    uint32_t magic;
    uint32_t kind_size;
    uint64_t payload_size;
    double timeout_seconds;
};
struct reply_header {
    uint32_t magic;
    uint32_t status;  // 0 the reply, 1 a refusal's text, 2 the reply in the memory file
    uint64_t size;
};

typedef std::chrono::steady_clock clock_type;

int milliseconds_left(clock_type::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// ------------------------------------------------------------ file helpers

// Writes all of `size` bytes before the deadline; false on a closed socket,
// an error or the deadline (*late set).
bool send_all(int fd, const void* data, size_t size, clock_type::time_point deadline, bool* late)
{
    const uint8_t* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, at, std::min<size_t>(size, 1 << 20), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        const int left = milliseconds_left(deadline);
        if (left <= 0) {
            *late = true;
            return false;
        }
        pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, left) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

// Reads all of `size` bytes before the deadline; false on the end of the
// stream, an error or the deadline (*late set).
bool receive_all(int fd, void* data, size_t size, clock_type::time_point deadline, bool* late)
{
    uint8_t* at = static_cast<uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = recv(fd, at, size, MSG_DONTWAIT);
        if (n > 0) {
            at += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return false;
        const int left = milliseconds_left(deadline);
        if (left <= 0) {
            *late = true;
            return false;
        }
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, left) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

// The helper's blocking reads and writes on its own end. *at_end: the stream
// ended before the first byte.
bool read_fully(int fd, void* data, size_t size, bool* at_end)
{
    uint8_t* at = static_cast<uint8_t*>(data);
    const size_t wanted = size;
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (at_end)
                *at_end = n == 0 && size == wanted;
            return false;
        }
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_fully(int fd, const void* data, size_t size)
{
    const uint8_t* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, at, std::min<size_t>(size, 1 << 20), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// ------------------------------------------------------------ the pool

struct helper_rec {
    pid_t pid = -1;             // the running helper, or -1
    int fd = -1;                // our end of its socket pair
    int shared = -1;            // the memory file of its large replies
    const uint8_t* map = nullptr;  // our mapping of it (read only), map_size bytes
    size_t map_size = 0;
    bool busy = false;          // a call holds it
};

// Any thread, under `mutex`; a helper's pid and fd are its holder's while
// it is busy.
struct decoder_pool_context {
    std::mutex mutex;
    std::condition_variable freed;  // a helper was given back
    std::array<helper_rec, POOL_MAX> helpers;
    uint64_t started = 0;  // helpers started so far
};
decoder_pool_context g_decoder_pool;

// The calling thread's last call ended its helper.
thread_local bool t_call_ended_helper = false;

// "crashed (signal N)" or "ended (status N)" for a helper's wait status.
std::string end_text(int status)
{
    char text[64];
    if (WIFSIGNALED(status))
        std::snprintf(text, sizeof text, "crashed (signal %d)", WTERMSIG(status));
    else if (WIFEXITED(status))
        std::snprintf(text, sizeof text, "ended (status %d)", WEXITSTATUS(status));
    else
        std::snprintf(text, sizeof text, "ended");
    return text;
}

// Waits for the end of a helper whose stream ended, until the deadline,
// then kills it; gives its wait status.
int helper_reap(pid_t pid, clock_type::time_point deadline)
{
    int status = 0;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p = {pidfd, POLLIN, 0};
        while (poll(&p, 1, milliseconds_left(deadline)) < 0 && errno == EINTR) {
        }
        close(pidfd);
    }
    if (waitpid(pid, &status, WNOHANG) == pid)
        return status;
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void helper_forget(helper_rec& helper)
{
    if (helper.fd >= 0)
        close(helper.fd);
    if (helper.map != nullptr)
        munmap(const_cast<uint8_t*>(helper.map), helper.map_size);
    if (helper.shared >= 0)
        close(helper.shared);
    helper.fd = -1;
    helper.shared = -1;
    helper.map = nullptr;
    helper.map_size = 0;
    helper.pid = -1;
}

// The first `size` bytes of the helper's memory file, mapped; null when the
// file is smaller or cannot be mapped.
const uint8_t* shared_bytes(helper_rec& helper, size_t size)
{
    struct stat about = {};
    if (helper.shared < 0 || fstat(helper.shared, &about) != 0 || about.st_size < 0 ||
        static_cast<uint64_t>(about.st_size) < size)
        return nullptr;
    if (helper.map_size < size) {
        if (helper.map != nullptr)
            munmap(const_cast<uint8_t*>(helper.map), helper.map_size);
        helper.map = nullptr;
        helper.map_size = 0;
        void* at = mmap(nullptr, static_cast<size_t>(about.st_size), PROT_READ, MAP_SHARED, helper.shared, 0);
        if (at == MAP_FAILED)
            return nullptr;
        helper.map = static_cast<const uint8_t*>(at);
        helper.map_size = static_cast<size_t>(about.st_size);
    }
    return helper.map;
}

// Kills the helper at once and waits for it.
void helper_kill(helper_rec& helper)
{
    if (helper.pid > 0) {
        kill(helper.pid, SIGKILL);
        int status = 0;
        while (waitpid(helper.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    helper_forget(helper);
}

// Starts a helper: the program named by the environment (or this one) with
// the helper argument, its socket at HELPER_FD, nothing else inherited, the
// default signal handling, a process group of its own (a terminal's Ctrl-C
// is the program's to take). False with why in `error`.
bool helper_start(helper_rec& helper, std::string& error)
{
    // A helper decodes in itself: were it to start helpers of its own (a
    // handler reaching the parent's path), they would start theirs in turn.
    if (g_in_helper) {
        error = "could not start: a decoder helper starts no helper of its own";
        return false;
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        error = std::string("could not start: ") + std::strerror(errno);
        return false;
    }
    // Without a memory file, every reply goes through the socket.
    const int shared = memfd_create("qvk-decoder", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (shared >= 0)
        fcntl(shared, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    const char* named = std::getenv(DECODER_PROGRAM_VARIABLE);
    const char* program = named != nullptr && named[0] != 0 ? named : "/proc/self/exe";

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], HELPER_FD);
    if (shared >= 0)
        posix_spawn_file_actions_adddup2(&actions, shared, SHARED_FD);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, SHARED_FD + 1);
#endif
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
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    char argument[16];
    std::snprintf(argument, sizeof argument, "%s", DECODER_ARGUMENT);
    char* argv[] = {const_cast<char*>(program), argument, nullptr};
    pid_t pid = -1;
    const int result = posix_spawn(&pid, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (result != 0) {
        close(fds[0]);
        if (shared >= 0)
            close(shared);
        error = std::string("could not start: ") + program + ": " + std::strerror(result);
        return false;
    }
    helper.pid = pid;
    helper.fd = fds[0];
    helper.shared = shared;
    return true;
}

helper_rec* helper_take()
{
    std::unique_lock<std::mutex> hold(g_decoder_pool.mutex);
    const size_t size = decoder_pool_size();
    for (;;) {
        // A running helper first, then an empty place.
        helper_rec* empty = nullptr;
        for (size_t i = 0; i < size; i++) {
            helper_rec& helper = g_decoder_pool.helpers[i];
            if (helper.busy)
                continue;
            if (helper.pid > 0) {
                helper.busy = true;
                return &helper;
            }
            if (empty == nullptr)
                empty = &helper;
        }
        if (empty != nullptr) {
            empty->busy = true;
            return empty;
        }
        g_decoder_pool.freed.wait(hold);
    }
}

void helper_give_back(helper_rec* helper)
{
    {
        std::lock_guard<std::mutex> hold(g_decoder_pool.mutex);
        helper->busy = false;
    }
    g_decoder_pool.freed.notify_one();
}

// The call on a helper this thread holds.
bool call_on(helper_rec& helper, const char* kind, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
             const decoder_reply_view* view, std::string& error, double timeout_seconds)
{
    // A helper that ended while it was idle is not this request's fault:
    // its socket is closed (or it has ended already).
    if (helper.pid > 0) {
        pollfd p = {helper.fd, POLLIN, 0};
        int status = 0;
        if ((poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLIN)) != 0) ||
            waitpid(helper.pid, &status, WNOHANG) == helper.pid) {
            helper_reap(helper.pid, clock_type::now());
            helper_forget(helper);
        }
    }
    if (helper.pid <= 0) {
        if (!helper_start(helper, error))
            return false;
        std::lock_guard<std::mutex> hold(g_decoder_pool.mutex);
        g_decoder_pool.started++;
    }
    if (!(timeout_seconds > 0))
        timeout_seconds = 0.001;
    timeout_seconds = std::min(timeout_seconds, 1e6);
    const auto deadline = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                                  std::chrono::duration<double>(timeout_seconds));

    const size_t kind_size = std::strlen(kind);
    const request_header head = {REQUEST_MAGIC, static_cast<uint32_t>(kind_size), request.size(), timeout_seconds};
    bool late = false;
    reply_header answer = {};
    const bool exchanged = send_all(helper.fd, &head, sizeof head, deadline, &late) &&
                           send_all(helper.fd, kind, kind_size, deadline, &late) &&
                           send_all(helper.fd, request.data(), request.size(), deadline, &late) &&
                           receive_all(helper.fd, &answer, sizeof answer, deadline, &late);
    bool broken = false;
    if (exchanged) {
        if (answer.magic != REPLY_MAGIC || answer.status > 2 || answer.size > FRAME_MAX) {
            broken = true;
        } else if (answer.status == 2) {
            const uint8_t* bytes = shared_bytes(helper, static_cast<size_t>(answer.size));
            if (bytes == nullptr) {
                broken = true;
            } else {
                if (view != nullptr)
                    return (*view)(bytes, static_cast<size_t>(answer.size), error);
                try {
                    reply.assign(bytes, bytes + answer.size);
                } catch (const std::bad_alloc&) {
                    t_call_ended_helper = true;
                    helper_kill(helper);
                    error = "its reply does not fit in memory";
                    return false;
                }
                return true;
            }
        } else {
            std::vector<uint8_t> bytes;
            try {
                bytes.resize(static_cast<size_t>(answer.size));
            } catch (const std::bad_alloc&) {
                t_call_ended_helper = true;
                helper_kill(helper);
                error = "its reply does not fit in memory";
                return false;
            }
            if (receive_all(helper.fd, bytes.data(), bytes.size(), deadline, &late)) {
                if (answer.status == 0) {
                    if (view != nullptr)
                        return (*view)(bytes.data(), bytes.size(), error);
                    reply.swap(bytes);
                    return true;
                }
                // The refusal as one line of printable text.
                const size_t n = std::min(bytes.size(), REFUSAL_MAX);
                error.assign(reinterpret_cast<const char*>(bytes.data()), n);
                for (char& c : error)
                    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                        c = ' ';
                if (error.empty())
                    error = "refused";
                return false;
            }
        }
    }
    t_call_ended_helper = true;
    if (late) {
        helper_kill(helper);
        char text[64];
        std::snprintf(text, sizeof text, "timed out after %g s", timeout_seconds);
        error = text;
        return false;
    }
    if (broken) {
        helper_kill(helper);
        error = "broke its reply";
        return false;
    }
    // The stream ended: the helper ended or is ending.
    const int status = helper_reap(helper.pid, clock_type::now() + std::chrono::seconds(2));
    helper_forget(helper);
    error = end_text(status);
    return false;
}

// ------------------------------------------------------------ the helper

// Helper, main thread only.
struct decoder_host_context {
    const decoder_handler_rec* table = nullptr;  // set by decoder_handlers_set
    size_t count = 0;
};
decoder_host_context g_decoder_host;

// The processor time this process has used, in whole seconds rounded up.
rlim_t cpu_seconds_used()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const double used = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return static_cast<rlim_t>(std::ceil(used));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

// The helper's own limits, set once: it writes no core, reaches no
// display, and its address space is bounded (not under a sanitizer, whose
// shadow memory is reserved address space). It ends when the program closes
// its socket (the program's end closes it too); a death signal tied to the
// parent would come with the end of the thread that started it.
void helper_limits()
{
    rlimit core = {0, 0};
    setrlimit(RLIMIT_CORE, &core);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (!SANITIZED) {
        rlimit space = {};
        getrlimit(RLIMIT_AS, &space);
        const rlim_t wanted = space.rlim_max == RLIM_INFINITY ? HELPER_ADDRESS_SPACE
                                                              : std::min(space.rlim_max, HELPER_ADDRESS_SPACE);
        space.rlim_cur = wanted;
        space.rlim_max = wanted;
        setrlimit(RLIMIT_AS, &space);
    }
}

// The processor time the next request may take: its time-out, rounded up,
// and a second more (the soft limit alone, so that it can be raised again).
void request_cpu_limit(double timeout_seconds)
{
    rlimit cpu = {};
    getrlimit(RLIMIT_CPU, &cpu);
    const double allowed = std::clamp(timeout_seconds, 0.0, 1e6);
    rlim_t soft = cpu_seconds_used() + static_cast<rlim_t>(std::ceil(allowed)) + 1;
    if (cpu.rlim_max != RLIM_INFINITY)
        soft = std::min(soft, cpu.rlim_max);
    cpu.rlim_cur = soft;
    setrlimit(RLIMIT_CPU, &cpu);
}

// The helper's mapping of its memory file (grown, never shrunk).
struct helper_shared_context {
    bool usable = false;   // the program gave one
    uint8_t* map = nullptr;
    size_t size = 0;
    long long written = -1;  // the size of the reply the handler wrote there itself; -1 for none
};
helper_shared_context g_helper_shared;

// The memory file's first `size` bytes, mapped; null when it can't be had.
uint8_t* shared_room(size_t size)
{
    if (!g_helper_shared.usable)
        return nullptr;
    if (g_helper_shared.size < size) {
        // Grown in steps of 8 MiB, so that a few sizes cover a show's pictures.
        const size_t grown = (size + (8u << 20) - 1) / (8u << 20) * (8u << 20);
        if (ftruncate(SHARED_FD, static_cast<off_t>(grown)) != 0)
            return nullptr;
        if (g_helper_shared.map != nullptr)
            munmap(g_helper_shared.map, g_helper_shared.size);
        g_helper_shared.map = nullptr;
        g_helper_shared.size = 0;
        void* at = mmap(nullptr, grown, PROT_READ | PROT_WRITE, MAP_SHARED, SHARED_FD, 0);
        if (at == MAP_FAILED)
            return nullptr;
        g_helper_shared.map = static_cast<uint8_t*>(at);
        g_helper_shared.size = grown;
    }
    return g_helper_shared.map;
}

// The reply copied into the memory file; false when it can't be (the
// socket carries it then).
bool shared_write(const void* data, size_t size)
{
    uint8_t* room = shared_room(size);
    if (room == nullptr)
        return false;
    std::memcpy(room, data, size);
    return true;
}

bool send_reply(uint32_t status, const void* data, size_t size)
{
    if (status == 0 && size >= SHARED_FROM && shared_write(data, size)) {
        const reply_header head = {REPLY_MAGIC, 2, size};
        return write_fully(HELPER_FD, &head, sizeof head);
    }
    const reply_header head = {REPLY_MAGIC, status, size};
    return write_fully(HELPER_FD, &head, sizeof head) && write_fully(HELPER_FD, data, size);
}

}  // namespace

bool decoder_call_ended_helper()
{
    return t_call_ended_helper;
}

size_t decoder_pool_size()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores == 0 ? 1 : cores, 1, POOL_MAX);
}

uint64_t decoder_helpers_started()
{
    std::lock_guard<std::mutex> hold(g_decoder_pool.mutex);
    return g_decoder_pool.started;
}

bool decoder_call(const char* kind, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                  std::string& error, double timeout_seconds)
{
    reply.clear();
    error.clear();
    t_call_ended_helper = false;
    if (kind == nullptr || kind[0] == 0 || std::strlen(kind) > KIND_MAX) {
        error = "no such kind of request";
        return false;
    }
    if (request.size() > FRAME_MAX) {
        error = "the request is too large";
        return false;
    }
    helper_rec* helper = helper_take();
    const bool done = call_on(*helper, kind, request, reply, nullptr, error, timeout_seconds);
    helper_give_back(helper);
    return done;
}

bool decoder_call_view(const char* kind, const std::vector<uint8_t>& request, const decoder_reply_view& view,
                       std::string& error, double timeout_seconds)
{
    error.clear();
    t_call_ended_helper = false;
    if (kind == nullptr || kind[0] == 0 || std::strlen(kind) > KIND_MAX) {
        error = "no such kind of request";
        return false;
    }
    if (request.size() > FRAME_MAX) {
        error = "the request is too large";
        return false;
    }
    std::vector<uint8_t> unused;
    helper_rec* helper = helper_take();
    const bool done = call_on(*helper, kind, request, unused, &view, error, timeout_seconds);
    helper_give_back(helper);
    return done;
}

void decoder_pool_end()
{
    std::lock_guard<std::mutex> hold(g_decoder_pool.mutex);
    for (helper_rec& helper : g_decoder_pool.helpers)
        if (!helper.busy && helper.pid > 0)
            helper_kill(helper);
}

struct decoder_session {
    helper_rec helper;
    bool started = false;  // its helper was started once
    std::string ended;     // why its helper ended; empty while it runs
};

decoder_session* decoder_session_open()
{
    return new decoder_session();
}

bool decoder_session_call_view(decoder_session* session, const char* kind, const std::vector<uint8_t>& request,
                               const decoder_reply_view& view, std::string& error, double timeout_seconds)
{
    error.clear();
    t_call_ended_helper = false;
    if (session == nullptr) {
        error = "no session";
        return false;
    }
    if (kind == nullptr || kind[0] == 0 || std::strlen(kind) > KIND_MAX) {
        error = "no such kind of request";
        return false;
    }
    if (request.size() > FRAME_MAX) {
        error = "the request is too large";
        return false;
    }
    helper_rec& helper = session->helper;
    if (session->started && session->ended.empty() && helper.pid > 0) {
        // A helper that ended while idle ends the session: its socket is
        // closed, or it has ended already.
        pollfd p = {helper.fd, POLLIN, 0};
        int status = 0;
        const bool gone = waitpid(helper.pid, &status, WNOHANG) == helper.pid;
        if (gone || (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLIN)) != 0)) {
            if (!gone)
                status = helper_reap(helper.pid, clock_type::now() + std::chrono::seconds(2));
            helper_forget(helper);
            session->ended = end_text(status);
        }
    } else if (session->started && session->ended.empty()) {
        session->ended = "ended";
    }
    if (!session->ended.empty()) {
        t_call_ended_helper = true;
        error = session->ended;
        return false;
    }
    if (!session->started) {
        if (!helper_start(helper, error)) {
            session->started = true;
            session->ended = error;
            t_call_ended_helper = true;
            return false;
        }
        session->started = true;
        std::lock_guard<std::mutex> hold(g_decoder_pool.mutex);
        g_decoder_pool.started++;
    }
    std::vector<uint8_t> unused;
    const bool done = call_on(helper, kind, request, unused, &view, error, timeout_seconds);
    if (!done && t_call_ended_helper)
        session->ended = error.empty() ? "ended" : error;
    return done;
}

int decoder_session_pid(const decoder_session* session)
{
    return session != nullptr && session->helper.pid > 0 ? static_cast<int>(session->helper.pid) : -1;
}

void decoder_session_close(decoder_session* session)
{
    if (session == nullptr)
        return;
    helper_kill(session->helper);
    delete session;
}

uint8_t* decoder_reply_room(size_t size)
{
    if (!g_in_helper || size > FRAME_MAX)
        return nullptr;
    return shared_room(size);
}

void decoder_reply_written(size_t size)
{
    if (g_in_helper && g_helper_shared.usable && size <= g_helper_shared.size)
        g_helper_shared.written = static_cast<long long>(size);
}

void decoder_handlers_set(const decoder_handler_rec* table, size_t count)
{
    g_decoder_host.table = table;
    g_decoder_host.count = table ? count : 0;
}

int decoder_host_main()
{
    g_in_helper = true;
    struct stat about = {};
    if (fstat(HELPER_FD, &about) != 0 || !S_ISSOCK(about.st_mode))
        return 1;
    fcntl(HELPER_FD, F_SETFD, FD_CLOEXEC);
    g_helper_shared.usable = fstat(SHARED_FD, &about) == 0 && S_ISREG(about.st_mode);
    if (g_helper_shared.usable)
        fcntl(SHARED_FD, F_SETFD, FD_CLOEXEC);
    helper_limits();
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
    std::string error;
    for (;;) {
        request_header head = {};
        bool at_end = false;
        if (!read_fully(HELPER_FD, &head, sizeof head, &at_end))
            return at_end ? 0 : 1;
        if (head.magic != REQUEST_MAGIC || head.kind_size == 0 || head.kind_size > KIND_MAX ||
            head.payload_size > FRAME_MAX)
            return 1;
        char kind[KIND_MAX + 1] = {};
        if (!read_fully(HELPER_FD, kind, head.kind_size, nullptr))
            return 1;
        try {
            request.resize(static_cast<size_t>(head.payload_size));
        } catch (const std::bad_alloc&) {
            return 1;
        }
        if (!read_fully(HELPER_FD, request.data(), request.size(), nullptr))
            return 1;
        request_cpu_limit(head.timeout_seconds);

        decoder_handler handler = nullptr;
        for (size_t i = 0; i < g_decoder_host.count; i++)
            if (std::strcmp(g_decoder_host.table[i].kind, kind) == 0)
                handler = g_decoder_host.table[i].handler;
        reply.clear();
        error.clear();
        g_helper_shared.written = -1;
        bool done = false;
        if (handler == nullptr) {
            error = std::string("no decoder for \"") + kind + "\" here";
        } else {
            try {
                done = handler(request, reply, error);
            } catch (const std::bad_alloc&) {
                done = false;
                error = "its decoder ran out of memory";
            } catch (const std::exception& caught) {
                done = false;
                error = std::string("its decoder failed: ") + caught.what();
            }
            if (!done && error.empty())
                error = "refused";
        }
        bool sent = false;
        if (done && g_helper_shared.written >= 0 && reply.empty()) {
            // The handler wrote its reply in the memory file itself.
            const reply_header written = {REPLY_MAGIC, 2, static_cast<uint64_t>(g_helper_shared.written)};
            sent = write_fully(HELPER_FD, &written, sizeof written);
        } else {
            sent = done ? send_reply(0, reply.data(), reply.size()) : send_reply(1, error.data(), error.size());
        }
        g_helper_shared.written = -1;
        if (!sent)
            return 0;
        // A large reply's memory goes back at once.
        if (reply.capacity() > (64u << 20))
            std::vector<uint8_t>().swap(reply);
        if (request.capacity() > (64u << 20))
            std::vector<uint8_t>().swap(request);
    }
}
