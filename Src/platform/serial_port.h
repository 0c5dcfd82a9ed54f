#pragma once
// Serial devices of the machine through termios: the device path of a
// numbered port, opening with 8 data bits, a parity code and one stop bit at
// any baud, the count of waiting bytes, and reads and writes bounded in
// time. Failures return -1 (or false) with errno set; get_last_error_string()
// gives the text. A port belongs to one thread at a time.
#include "base/types.h"

namespace serial_port {

// Result of a write that could not finish within its time.
constexpr INT32 WRITE_TIMED_OUT = -2;

// The device path of port n ("COMn"): the environment variable QVK_COM<n>
// when set and not empty, else "/dev/ttyS<n-1>". Written into out (size
// bytes, ended by a zero); false when it does not fit or n is outside 1..99.
bool path_of(INT32 n, PCHAR out, INT32 size);

// Opens the device for reading and writing, not as the controlling terminal,
// non-blocking, taken exclusively; the descriptor or -1.
INT32 open(C_PCHAR path);
// Whether the device's line settings can be read (false for a descriptor
// that is no terminal, errno set).
bool state_readable(INT32 fd);
// 8 data bits, one stop bit, raw mode, receiver on, the parity code (0 none,
// 1 odd, 2 even, 3 mark, 4 space) and the baud; a baud without a standard
// code goes through the kernel's free baud setting. False on failure (errno
// EINVAL for a parity code outside 0..4).
bool configure(INT32 fd, UINT32 baud, INT32 parity);
// The output baud the device has now; 0 when it can't be read.
UINT32 baud_of(INT32 fd);
// The bytes waiting to be read; -1 on failure.
INT32 waiting(INT32 fd);
// Reads up to count bytes: what is there, then waits for the rest at most
// wait_ms in all. The count read (0 when nothing came) or -1 on failure.
INT32 read(INT32 fd, void* buffer, INT32 count, INT32 wait_ms);
// Writes all count bytes, waiting for room at most wait_ms in all: count,
// WRITE_TIMED_OUT (errno ETIMEDOUT) when the time ran out, or -1.
INT32 write(INT32 fd, const void* data, INT32 count, INT32 wait_ms);
void close(INT32 fd);

}  // namespace serial_port
