#pragma once
// c_serial: one numbered serial port (COMn, whose device path the platform
// layer gives), opened with a speed index over a fixed baud table and a
// parity code, 8 data bits, one stop bit; read and written in whole requests
// with short waits. Owned by one device, used from one thread at a time.
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

constexpr INT32 SERIAL_SPEED_NB = 15;
constexpr INT32 SERIAL_PORT_MAX = 32;
// Baud of each speed index (0..14).
extern const UINT32 serial_speed_table[SERIAL_SPEED_NB];
// Symbols of the owners' parameters: "No", "Com1" .. "Com32" (index = port
// number) and the baud texts (index = speed index).
extern const char* const serial_port_names[SERIAL_PORT_MAX + 1];
extern const char* const serial_speed_names[SERIAL_SPEED_NB];

class c_serial : public c_obj {
public:
    c_serial();
    ~c_serial() override;

    // Stores the speed index of the next open; 0.
    INT32 set_speed(INT32 index);
    // Opens port n with the parity code (0 none, 1 odd, 2 even, 3 mark,
    // 4 space); 0, or -1 with the cause printed and the port closed.
    INT32 open(INT32 port, INT32 parity);
    // Reads count bytes into buffer: what is waiting, then what comes within
    // the port's short read time; bytes_read tells how many came. 0, or -1
    // when off ("Serial : Trying to read when off") or on failure.
    INT32 read(void* buffer, UINT32 count);
    // A read in two steps: read_ask starts it (0, -1 on failure; a read
    // already pending gives 0), read_get waits up to wait_timeout for the
    // rest: 0 still pending or complete, -1 when none is pending or fewer
    // bytes than asked came once the request was collected.
    INT32 read_ask(void* buffer, UINT32 count);
    INT32 read_get();
    // Writes count bytes, waiting at most one second for room: 0, or -1 when
    // off ("Serial : Trying to write when off"), on failure, or on time-out
    // (reported).
    INT32 write_low(const void* data, UINT32 count);
    // Bytes waiting; 0 when closed or on failure (reported).
    INT32 read_get_nb_ready();
    // Closes; "Serial Off" when it was on.
    void close();
    // "On serial <name>" then "<function>(), <message> : <system text>";
    // the short form prints only the second line.
    void print_error(C_PCHAR function, C_PCHAR message);
    void print_error_short(C_PCHAR function, C_PCHAR message);

    bool on = false;
    bool quiet = false;  // open's and the error prints' lines are left out
    INT32 speed_index = 8;
    INT32 port_number = 0;
    INT32 fd = -1;
    UINT32 bytes_read = 0;
    bool read_pending = false;
    UINT8* read_buffer = nullptr;
    UINT32 read_count = 0;
    UINT32 read_done = 0;
    INT32 wait_timeout = 50;   // ms, one wait of a pending read
    INT32 write_timeout = 1000;  // ms, the longest a write waits for room
    o_str name;
    o_str device;              // the device path of the open port
};

// Gives the hardware modules their ports (bdd/hardware/serial_link.h).
void serial_plug();
