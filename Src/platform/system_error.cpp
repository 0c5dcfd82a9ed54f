// The per-thread error texts of the platform layer and its report hook.
// Any thread: the texts are the calling thread's own; the hook is set once at
// start, before other threads run.
#include "platform/system_error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void (*platform_report_hook)(INT32 kind, C_PCHAR line) = nullptr;
void (*platform_report_keyed_hook)(INT32 kind, C_PCHAR key, C_PCHAR line) = nullptr;
void (*platform_report_keys_end_hook)(C_PCHAR prefix) = nullptr;

namespace {

// The GNU strerror_r gives a pointer; the XSI one fills the buffer.
[[maybe_unused]] const char* error_text(int result, char* buffer)
{
    return result == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* error_text(const char* result, char*)
{
    return result;
}

} // namespace

const char* get_last_error_string()
{
    int err_id = errno;
    thread_local char text[256];
    if (err_id == 0)
        return "strange because err_id is 0";
    char buffer[256];
    buffer[0] = 0;
    const char* message = error_text(strerror_r(err_id, buffer, sizeof buffer), buffer);
    if (!message || !*message)
        snprintf(text, sizeof text, "error %d", err_id);
    else
        snprintf(text, sizeof text, "%s", message);
    errno = err_id;
    return text;
}

namespace {

thread_local char last_error_text[1024];

}  // namespace

C_PCHAR platform_last_error()
{
    return last_error_text;
}

void platform_error_set(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(last_error_text, sizeof last_error_text, format, args);
    va_end(args);
}

void platform_report(INT32 kind, C_PCHAR format, ...)
{
    void (*hook)(INT32, C_PCHAR) = platform_report_hook;
    if (hook == nullptr)
        return;
    // The console's own line buffer is as long; a longer line would be cut
    // there too.
    char line[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    hook(kind, line);
}

void platform_report_keyed(INT32 kind, C_PCHAR key, C_PCHAR line)
{
    void (*keyed)(INT32, C_PCHAR, C_PCHAR) = platform_report_keyed_hook;
    if (keyed != nullptr && key != nullptr) {
        keyed(kind, key, line);
        return;
    }
    void (*hook)(INT32, C_PCHAR) = platform_report_hook;
    if (hook != nullptr)
        hook(kind, line);
}

void platform_report_keys_end(C_PCHAR prefix)
{
    void (*hook)(C_PCHAR) = platform_report_keys_end_hook;
    if (hook != nullptr)
        hook(prefix);
}
