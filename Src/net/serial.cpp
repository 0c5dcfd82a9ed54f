// c_serial: opening, reading, writing and closing a numbered serial port
// through the platform's serial layer, with the port's messages.
// The owner's thread.
#include "net/serial.h"

#include <cerrno>
#include <cstdio>
#include <new>

#include "base/print.h"
#include "bdd/hardware/serial_link.h"
#include "platform/serial_port.h"
#include "platform/system_error.h"

// Drives one numbered serial port through the platform's serial_port calls and offers it to the
// hardware modules as plain functions. open finds the path, opens it, checks its state and
// configures it before it sets on, the flag that the read, write and waiting calls test. The
// reading methods share one request (read_buffer, read_count, read_done, read_pending), so what
// read_ask starts can be finished by read_get or by read. serial_plug installs the module
// functions, which accept a null port.
const UINT32 serial_speed_table[SERIAL_SPEED_NB] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                                    19200, 38400, 56000, 57600, 115200, 128000, 256000};
// Must keep the order of serial_speed_table, since one index serves both: 8, the default
// speed_index, is 19200 in each.
const char* const serial_speed_names[SERIAL_SPEED_NB] = {"110",   "300",   "600",   "1200",  "2400",
                                                         "4800",  "9600",  "14400", "19200", "38400",
                                                         "56000", "57600", "115200", "128000", "256000"};
const char* const serial_port_names[SERIAL_PORT_MAX + 1] = {
    "No",    "Com1",  "Com2",  "Com3",  "Com4",  "Com5",  "Com6",  "Com7",  "Com8",  "Com9",  "Com10",
    "Com11", "Com12", "Com13", "Com14", "Com15", "Com16", "Com17", "Com18", "Com19", "Com20", "Com21",
    "Com22", "Com23", "Com24", "Com25", "Com26", "Com27", "Com28", "Com29", "Com30", "Com31", "Com32"};

c_serial::c_serial() = default;

c_serial::~c_serial()
{
    close();
}

// The index is not checked here; open refuses one outside 0..14. A port that is already open keeps
// its speed until it is opened again.
INT32 c_serial::set_speed(INT32 index)
{
    speed_index = index;
    return 0;
}

void c_serial::print_error_short(C_PCHAR function, C_PCHAR message)
{
    if (quiet)
        return;
    ::print_error("%s(), %s : %s", function, message, get_last_error_string());
}

void c_serial::print_error(C_PCHAR function, C_PCHAR message)
{
    if (quiet)
        return;
    // Printing the first line may change errno, so the failed call's value is put back before the
    // second line turns it into text.
    const int saved = errno;
    ::print_error("On serial %s", name.c_str());
    errno = saved;
    print_error_short(function, message);
}

INT32 c_serial::open(INT32 port, INT32 parity)
{
    char path[512];
    if (!serial_port::path_of(port, path, static_cast<INT32>(sizeof path))) {
        // No system call has set a cause at this point, so one is chosen for the message: port 120
        // gives ENODEV, while a number within 1..99 whose path could not be built gives
        // ENAMETOOLONG.
        errno = (port < 1 || port > 99) ? ENODEV : ENAMETOOLONG;
        print_error_short("c_serial::open", "CreateFile failed");
        return -1;
    }
    if (!quiet)
        print_debug("will try to open %s", path);
    const INT32 handle = serial_port::open(path);
    if (handle < 0) {
        print_error_short("c_serial::open", "CreateFile failed");
        return -1;
    }
    // Stored before the remaining checks so that close() can release the handle when one of them
    // fails.
    fd = handle;
    // The port's state is read first: a device that is no serial line
    // (no terminal) stops here.
    if (!serial_port::state_readable(fd)) {
        print_error_short("c_serial::open", "GetCommState failed");
        close();
        return -1;
    }
    // Checked before the index is used on the table. No system call failed here, so the message
    // carries no system text.
    if (speed_index < 0 || speed_index >= SERIAL_SPEED_NB) {
        if (!quiet)
            ::print_error("%s(), %s", "c_serial::open", "Unsupported speed");
        close();
        return -1;
    }
    if (!serial_port::configure(fd, serial_speed_table[speed_index], parity)) {
        print_error_short("c_serial::open", "SetCommState failed");
        close();
        return -1;
    }
    on = true;
    port_number = port;
    device.set(path);
    print_good_news("serial %s is now ON", path);
    return 0;
}

INT32 c_serial::read_ask(void* buffer, UINT32 count)
{
    // The pending request keeps its own buffer and count, and this call's arguments are not used.
    if (read_pending) {
        print_debug("already read waiting");
        return 0;
    }
    if (!on) {
        errno = EBADF;
        print_error("c_serial::read_ask", "ReadFile failed");
        return -1;
    }
    // The buffer belongs to the caller and must stay valid while read_pending is true, because
    // later calls write into it.
    read_buffer = static_cast<UINT8*>(buffer);
    read_count = count;
    read_done = 0;
    const INT32 got = serial_port::read(fd, read_buffer, static_cast<INT32>(count), 0);
    if (got < 0) {
        print_error("c_serial::read_ask", "ReadFile failed");
        return -1;
    }
    read_done = static_cast<UINT32>(got);
    bytes_read = read_done;
    // With 10 bytes asked and 4 waiting, the request stays pending and read_get fetches 6 more at
    // offset 4.
    read_pending = read_done < read_count;
    return 0;
}

INT32 c_serial::read_get()
{
    // A request that read_ask filled at once is no longer pending and gives -1 here; bytes_read
    // already holds its count.
    if (!read_pending)
        return -1;
    const INT32 got = serial_port::read(fd, read_buffer + read_done, static_cast<INT32>(read_count - read_done),
                                        wait_timeout);
    if (got < 0) {
        read_pending = false;
        print_error("c_serial::read_get", "GetOverlappedResult failed");
        return -1;
    }
    read_done += static_cast<UINT32>(got);
    bytes_read = read_done;
    if (read_done < read_count)
        return 0;
    read_pending = false;
    return 0;
}

INT32 c_serial::read(void* buffer, UINT32 count)
{
    if (!on) {
        ::print_error("Serial : Trying to read when off");
        return -1;
    }
    // An earlier read_ask is completed in its own buffer, and bytes_read then counts its first
    // bytes too.
    if (read_pending) {
        print_debug("already read waiting");
    } else {
        read_buffer = static_cast<UINT8*>(buffer);
        read_count = count;
        read_done = 0;
    }
    // What is waiting at once, then at most the port's read time: 1 ms and
    // 1 ms per byte, as the port's time-outs are set.
    const INT32 wait = 1 + static_cast<INT32>(read_count - read_done);
    const INT32 got =
        serial_port::read(fd, read_buffer + read_done, static_cast<INT32>(read_count - read_done), wait);
    // The request ends here even when bytes are missing. A short read still returns 0, so the
    // caller must compare bytes_read with the count it asked for.
    read_pending = false;
    // The read is asked and answered in one call: its failure is the
    // asking read's.
    if (got < 0) {
        print_error("c_serial::read_ask", "ReadFile failed");
        return -1;
    }
    read_done += static_cast<UINT32>(got);
    bytes_read = read_done;
    return 0;
}

INT32 c_serial::write_low(const void* data, UINT32 count)
{
    if (!on) {
        ::print_error("Serial : Trying to write when off");
        return -1;
    }
    const INT32 r = serial_port::write(fd, data, static_cast<INT32>(count), write_timeout);
    // Compared before the general failure test so that a time-out gets its own message.
    if (r == serial_port::WRITE_TIMED_OUT) {
        print_error("c_serial::write_low", "write timed out");
        return -1;
    }
    if (r < 0) {
        print_error("c_serial::write_low", "WriteFile failed");
        return -1;
    }
    return 0;
}

// A failure gives 0 like an empty port, so the printed line is what tells them apart.
INT32 c_serial::read_get_nb_ready()
{
    if (!on)
        return 0;
    const INT32 n = serial_port::waiting(fd);
    if (n < 0) {
        print_error("c_serial::read_get_nb_ready", "ClearCommError Failed to read Com Status");
        return 0;
    }
    return n;
}

// Can be called again or on a port never opened, since fd is then -1 and on is false. A pending
// request is dropped and its buffer no longer written.
void c_serial::close()
{
    if (fd >= 0)
        serial_port::close(fd);
    fd = -1;
    read_pending = false;
    if (on) {
        print_good_news("Serial Off");
        on = false;
    }
}

// ---------------------------------------------------------------- the modules' ports

namespace {

c_serial* module_port_make(INT32 speed_index, INT32 wait_ms)
{
    // A failed allocation gives null instead of an exception, and the other module functions
    // accept that null.
    auto* port = new (std::nothrow) c_serial();
    if (port == nullptr)
        return nullptr;
    port->set_speed(speed_index);
    port->wait_timeout = wait_ms;
    return port;
}

void module_port_destroy(c_serial* port)
{
    if (port == nullptr)
        return;
    port->close();
    delete port;
}

INT32 module_port_open(c_serial* port, INT32 n, INT32 parity, bool report)
{
    if (port == nullptr)
        return -1;
    // Errors are silenced during the opening alone; quiet is cleared again whatever the result, so
    // later read and write failures are printed.
    port->quiet = !report;
    const INT32 r = port->open(n, parity);
    port->quiet = false;
    return r;
}

INT32 module_port_waiting(c_serial* port)
{
    return port ? port->read_get_nb_ready() : 0;
}

// The result is the number of bytes that came, which may be below count or 0 when nothing arrived
// in time; -1 means failure.
INT32 module_port_read(c_serial* port, void* buffer, UINT32 count)
{
    if (port == nullptr || port->read(buffer, count) != 0)
        return -1;
    return static_cast<INT32>(port->bytes_read);
}

INT32 module_port_write(c_serial* port, const void* data, UINT32 count)
{
    return port ? port->write_low(data, count) : -1;
}

}  // namespace

// Has to run before a module makes a port through bdd_serial_service.
void serial_plug()
{
    bdd_serial_service.make = &module_port_make;
    bdd_serial_service.destroy = &module_port_destroy;
    bdd_serial_service.open = &module_port_open;
    bdd_serial_service.waiting = &module_port_waiting;
    bdd_serial_service.read = &module_port_read;
    bdd_serial_service.write = &module_port_write;
}
