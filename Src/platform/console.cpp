// The console back-end: standard output with ANSI colours on a terminal, and
// debugger output on standard error while a tracer is attached. Any thread;
// the switches and the cached tracer state are atomics.
#include "platform/console.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Both overrides hold -1 (ask the system), 0 or 1 (forced answer); their setters reduce other
// values to these three.
std::atomic<int> terminal_override{-1};
std::atomic<int> debugger_override{-1};
// Set by the first colour sequence written, so that the exit handler is registered once.
std::atomic<bool> colour_written{false};

// Cached tracer state and the time it was read (nanoseconds, monotonic).
std::atomic<int> tracer_state{-1};
std::atomic<long long> tracer_read_ns{0};

long long monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// A status file that can't be opened counts as not traced. The number after the 10 characters of
// "TracerPid:" is the tracer's process id, and 0 means there is none.
bool read_tracer_pid()
{
    FILE* file = fopen("/proc/self/status", "r");
    if (!file)
        return false;
    char line[256];
    bool traced = false;
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, "TracerPid:", 10) == 0) {
            traced = atol(line + 10) != 0;
            break;
        }
    }
    fclose(file);
    return traced;
}

// Exit handlers run before the standard streams are closed, so stdout can still take the reset
// here.
void reset_colours_at_exit()
{
    if (platform_console_is_terminal())
        platform_console_write("\x1b[0m");
}

// ANSI colour number of the three colour bits (red 4, green 2, blue 1).
int ansi_index(int bits)
{
    // Red and blue trade places between the two numberings: red 4 becomes 1, blue 1 becomes 4, and
    // red with green (6) becomes 3.
    return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0);
}

} // namespace

void platform_console_write_n(const char* text, size_t length)
{
    if (!text || length == 0)
        return;
    fwrite(text, 1, length, stdout);
    // Without the flush, text sent to a pipe or file would stay in the buffer.
    fflush(stdout);
}

void platform_console_write(const char* text)
{
    if (text)
        platform_console_write_n(text, strlen(text));
}

void platform_console_write_line(const char* text)
{
    // The stream lock is recursive: the stdio calls below take it again in this thread, while
    // other threads wait until the line is whole.
    flockfile(stdout);
    if (text)
        fwrite(text, 1, strlen(text), stdout);
    fputc('\n', stdout);
    fflush(stdout);
    funlockfile(stdout);
}

bool platform_console_is_terminal()
{
    int mode = terminal_override.load();
    if (mode >= 0)
        return mode != 0;
    return isatty(STDOUT_FILENO) == 1;
}

void platform_console_set_terminal_override(int mode)
{
    terminal_override.store(mode < 0 ? -1 : (mode ? 1 : 0));
}

// Attribute 0x4E has foreground bits 6 with intensity, 90 + 3 = 93, and background bits 4, 40 + 1
// = 41, which gives ESC[0;93;41m. The leading 0 clears what an earlier attribute set.
int platform_console_attribute_to_sgr(int attribute, char* out, int size)
{
    int foreground = attribute & 0x07;
    int background = (attribute >> 4) & 0x07;
    int fg_code = ((attribute & CONSOLE_FOREGROUND_INTENSITY) ? 90 : 30) + ansi_index(foreground);
    int length;
    if (attribute & 0xF0) {
        int bg_code = ((attribute & CONSOLE_BACKGROUND_INTENSITY) ? 100 : 40) + ansi_index(background);
        length = snprintf(out, size, "\x1b[0;%d;%dm", fg_code, bg_code);
    } else {
        // No background bits: keep the terminal's own background.
        length = snprintf(out, size, "\x1b[0;%dm", fg_code);
    }
    // snprintf returns the length it needed, so a result of size or more means the sequence was
    // cut. A cut sequence would garble the terminal, so out is emptied instead.
    if (length < 0 || length >= size) {
        if (size > 0)
            out[0] = 0;
        return 0;
    }
    return length;
}

void platform_console_set_attribute(int attribute)
{
    if (!platform_console_is_terminal())
        return;
    char sgr[32];
    int length = platform_console_attribute_to_sgr(attribute, sgr, sizeof sgr);
    if (length <= 0)
        return;
    // exchange lets a single thread see false, even when several set their first colour together.
    if (!colour_written.exchange(true))
        atexit(reset_colours_at_exit);
    platform_console_write_n(sgr, (size_t)length);
}

bool platform_debugger_attached()
{
    int mode = debugger_override.load();
    if (mode >= 0)
        return mode != 0;
    long long now = monotonic_ns();
    int state = tracer_state.load();
    // Reading the status file for each debug write would be slow, so an answer up to half a second
    // old is reused. Threads that find it stale together may each read it again.
    if (state < 0 || now - tracer_read_ns.load() > 500000000LL) {
        state = read_tracer_pid() ? 1 : 0;
        tracer_state.store(state);
        tracer_read_ns.store(now);
    }
    return state != 0;
}

void platform_debugger_set_override(int mode)
{
    debugger_override.store(mode < 0 ? -1 : (mode ? 1 : 0));
}

void platform_debugger_write(const char* text)
{
    if (!text || !*text || !platform_debugger_attached())
        return;
    fwrite(text, 1, strlen(text), stderr);
    fflush(stderr);
}

void* platform_console_handle()
{
    return stdout;
}
