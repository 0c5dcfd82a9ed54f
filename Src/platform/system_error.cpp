#include "platform/system_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
