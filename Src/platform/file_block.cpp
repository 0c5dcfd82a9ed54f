// Whole-file reads through the system's file calls: a sequential open and a
// read of all the bytes asked for. No shared state; any thread.
#include "platform/file_block.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int system_file_open_sequential(C_PCHAR name)
{
    if (name == nullptr) {
        errno = EINVAL;
        return -1;
    }
    int descriptor;
    do {
        descriptor = ::open(name, O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;
    // A folder is no file to read (the system's own open refuses it).
    struct stat record;
    if (::fstat(descriptor, &record) == 0 && S_ISDIR(record.st_mode)) {
        ::close(descriptor);
        errno = EISDIR;
        return -1;
    }
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return descriptor;
}

INT64 system_file_read_all(int descriptor, void* buffer, INT64 n)
{
    if (descriptor < 0 || (buffer == nullptr && n > 0) || n < 0) {
        errno = EINVAL;
        return -1;
    }
    char* out = static_cast<char*>(buffer);
    INT64 done = 0;
    while (done < n) {
        ssize_t got = ::read(descriptor, out + done, static_cast<size_t>(n - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void system_file_close(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}
