// Serial devices through termios: device paths of numbered ports, opening
// and setting, waiting counts, reads and writes bounded by poll().
// A port belongs to one thread at a time.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace serial_port {

bool set_free_baud(int fd, unsigned baud);
unsigned get_free_baud(int fd);

namespace {

struct baud_code {
    UINT32 baud;
    speed_t code;
};
const baud_code baud_codes[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

INT64 now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<INT64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for events on fd at most ms; 1 ready, 0 time-out, -1 failure.
INT32 wait_for(INT32 fd, short events, INT64 ms)
{
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, static_cast<int>(ms < 0 ? 0 : ms));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        if (p.revents & (POLLERR | POLLNVAL)) {
            errno = EIO;
            return -1;
        }
        return 1;
    }
}

}  // namespace

bool path_of(INT32 n, PCHAR out, INT32 size)
{
    if (out == nullptr || size <= 0 || n < 1 || n > 99)
        return false;
    char variable[32];
    std::snprintf(variable, sizeof variable, "QVK_COM%d", n);
    const char* set = std::getenv(variable);
    int written;
    if (set && *set)
        written = std::snprintf(out, static_cast<size_t>(size), "%s", set);
    else
        written = std::snprintf(out, static_cast<size_t>(size), "/dev/ttyS%d", n - 1);
    return written >= 0 && written < size;
}

INT32 open(C_PCHAR path)
{
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

bool state_readable(INT32 fd)
{
    termios t{};
    return tcgetattr(fd, &t) == 0;
}

bool configure(INT32 fd, UINT32 baud, INT32 parity)
{
    if (parity < 0 || parity > 4) {
        errno = EINVAL;
        return false;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    switch (parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t code = 0;
    bool standard = false;
    for (const baud_code& b : baud_codes) {
        if (b.baud == baud) {
            code = b.code;
            standard = true;
        }
    }
    if (standard && (cfsetispeed(&t, code) != 0 || cfsetospeed(&t, code) != 0))
        return false;
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    if (!standard)
        return set_free_baud(fd, baud);
    return true;
}

UINT32 baud_of(INT32 fd)
{
    return get_free_baud(fd);
}

INT32 waiting(INT32 fd)
{
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        return -1;
    return n;
}

INT32 read(INT32 fd, void* buffer, INT32 count, INT32 wait_ms)
{
    if (count <= 0)
        return 0;
    UINT8* bytes = static_cast<UINT8*>(buffer);
    INT32 got = 0;
    const INT64 end = now_ms() + wait_ms;
    while (got < count) {
        const ssize_t r = ::read(fd, bytes + got, static_cast<size_t>(count - got));
        if (r > 0) {
            got += static_cast<INT32>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return got > 0 ? got : -1;
        const INT64 left = end - now_ms();
        if (left <= 0)
            break;
        const INT32 w = wait_for(fd, POLLIN, left);
        if (w <= 0)
            break;
    }
    return got;
}

INT32 write(INT32 fd, const void* data, INT32 count, INT32 wait_ms)
{
    const UINT8* bytes = static_cast<const UINT8*>(data);
    INT32 done = 0;
    const INT64 end = now_ms() + wait_ms;
    while (done < count) {
        const ssize_t r = ::write(fd, bytes + done, static_cast<size_t>(count - done));
        if (r > 0) {
            done += static_cast<INT32>(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        const INT64 left = end - now_ms();
        const INT32 w = left > 0 ? wait_for(fd, POLLOUT, left) : 0;
        if (w < 0)
            return -1;
        if (w == 0) {
            errno = ETIMEDOUT;
            return WRITE_TIMED_OUT;
        }
    }
    return done;
}

void close(INT32 fd)
{
    if (fd >= 0)
        ::close(fd);
}

}  // namespace serial_port
