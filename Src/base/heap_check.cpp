// The heap check: a walk of glibc's records of the main heap in a forked
// copy of the process.
//
// Each record (chunk) of the main heap starts with two words: the size of
// the record before it when that one is free, and its own size with three
// flag bits (the record before is in use; mapped on its own; of another
// arena). Records follow one another from the start of the heap to the top
// record, which ends at the break. A free record in a bin repeats its size
// at the start of the next record, whose "before is in use" bit is clear,
// and sits in a doubly-linked list. An overrun of a block writes over the
// header of the next record: its size or flags no longer fit.
#include "base/heap_check.h"

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

bool heap_walk_available()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
    return false;
#else
    return true;
#endif
}

namespace {

constexpr size_t word = sizeof(size_t);
constexpr size_t flag_prev_in_use = 1, flag_mapped = 2, flag_other_arena = 4, flags = 7;
constexpr size_t record_alignment = 2 * word < alignof(long double) ? alignof(long double) : 2 * word;
constexpr size_t record_min = 4 * word;

struct record {
    size_t prev_size;
    size_t size;
    record* fd;
    record* bk;
};

// [start, end of the break) of the main heap: the "[heap]" line of
// /proc/self/maps and sbrk(0). Reads with no allocation.
bool main_heap_range(uintptr_t& start, uintptr_t& end)
{
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    char line[512];
    size_t used = 0;
    bool found = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && !found; i++) {
            if (buffer[i] != '\n') {
                if (used + 1 < sizeof(line))
                    line[used++] = buffer[i];
                continue;
            }
            line[used] = '\0';
            used = 0;
            const size_t length = strlen(line);
            if (length < 6 || strcmp(line + length - 6, "[heap]") != 0)
                continue;
            unsigned long low = 0, high = 0;
            if (sscanf(line, "%lx-%lx", &low, &high) == 2) {
                start = low;
                found = true;
            }
        }
        if (found)
            break;
    }
    close(fd);
    if (!found)
        return false;
    end = reinterpret_cast<uintptr_t>(sbrk(0));
    return end > start;
}

// The walk itself (in the copy of the process).
void walk(heap_walk_result& r)
{
    uintptr_t start = 0, end = 0;
    if (!main_heap_range(start, end)) {
        snprintf(r.why, sizeof(r.why), "no main heap found in /proc/self/maps");
        return;
    }
    r.walked = true;
    r.bytes = end - start;
    auto damage = [&r](uintptr_t at, const char* what, size_t value) {
        r.damaged = true;
        snprintf(r.why, sizeof(r.why), "record %llu at 0x%llx: %s (0x%llx)", (unsigned long long)r.records,
                 (unsigned long long)at, what, (unsigned long long)value);
    };
    uintptr_t p = start;
    while (p < end) {
        if (end - p < 2 * word)
            return damage(p, "a header past the break", end - p);
        const record* c = reinterpret_cast<const record*>(p);
        const size_t size = c->size & ~flags;
        if (c->size & (flag_mapped | flag_other_arena))
            return damage(p, "the flags of a record that is not of the main heap", c->size);
        if (size < record_min || size % record_alignment != 0)
            return damage(p, "a size no record can have", c->size);
        if (size > end - p)
            return damage(p, "a size that goes past the break", c->size);
        r.records++;
        const uintptr_t next = p + size;
        if (next == end)
            return;  // the top record
        if (end - next < 2 * word)
            return damage(next, "a header past the break", end - next);
        const record* n = reinterpret_cast<const record*>(next);
        if ((n->size & flag_prev_in_use) == 0) {
            // A free record: its size is repeated after it and it is linked
            // both ways with its neighbours in its bin.
            if (n->prev_size != size)
                return damage(p, "a free record whose size the next one does not repeat", n->prev_size);
            if (reinterpret_cast<uintptr_t>(c->fd) % word != 0 || reinterpret_cast<uintptr_t>(c->bk) % word != 0 ||
                c->fd == nullptr || c->bk == nullptr)
                return damage(p, "a free record with links that point nowhere",
                              reinterpret_cast<uintptr_t>(c->fd));
            if (c->fd->bk != c || c->bk->fd != c)
                return damage(p, "a free record whose neighbours do not link back to it",
                              reinterpret_cast<uintptr_t>(c->fd));
            r.free_records++;
            r.free_bytes += size;
        }
        p = next;
    }
    damage(p, "the last record does not end at the break", end);
}

bool read_all(int fd, void* to, size_t size)
{
    char* out = static_cast<char*>(to);
    while (size > 0) {
        const ssize_t n = read(fd, out, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= (size_t)n;
    }
    return true;
}

}  // namespace

heap_walk_result heap_walk()
{
    heap_walk_result r;
    if (!heap_walk_available()) {
        snprintf(r.why, sizeof(r.why), "this build's allocator is not the C library's: its records are not walked");
        return r;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        snprintf(r.why, sizeof(r.why), "no pipe for the walk: %s", strerror(errno));
        return r;
    }
    // fork takes every arena's lock first: the copy's heap is whole, and no
    // thread runs in it.
    const pid_t pid = fork();
    if (pid < 0) {
        snprintf(r.why, sizeof(r.why), "no copy of the process for the walk: %s", strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return r;
    }
    if (pid == 0) {
        close(fds[0]);
        // A walk led astray ends the copy plainly: no core file, no handler.
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        signal(SIGSEGV, SIG_DFL);
        signal(SIGBUS, SIG_DFL);
        heap_walk_result mine;
        walk(mine);
        if (mine.walked && !mine.damaged) {
            // The allocator's totals walk its bins: only on a heap found whole.
            const struct mallinfo2 info = mallinfo2();
            mine.other_bytes = info.arena > mine.bytes ? info.arena - mine.bytes : 0;
            mine.mapped_records = info.hblks;
            mine.mapped_bytes = info.hblkhd;
        }
        const char* out = reinterpret_cast<const char*>(&mine);
        size_t left = sizeof(mine);
        while (left > 0) {
            const ssize_t n = write(fds[1], out, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            out += n;
            left -= (size_t)n;
        }
        _exit(0);
    }
    close(fds[1]);
    const bool got = read_all(fds[0], &r, sizeof(r));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!got) {
        r = heap_walk_result{};
        if (WIFSIGNALED(status)) {
            // A link or size led the walk into memory that is not there.
            r.walked = true;
            r.damaged = true;
            snprintf(r.why, sizeof(r.why), "a record led the walk out of the heap (signal %d)", WTERMSIG(status));
        } else {
            snprintf(r.why, sizeof(r.why), "the walk gave no result");
        }
        return r;
    }
    return r;
}
