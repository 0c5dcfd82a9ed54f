#pragma once
// The serial ports of the hardware modules: the network folder owns
// c_serial and sets these services at start (net_plug_lower_services), so
// that the modules here reach a port without knowing the class. While a
// service is null the modules hold no port and report that they can't open
// one. View thread only, like the modules.
#include "base/types.h"

class c_serial;

struct bdd_serial_services {
    // A new closed port with its speed index and its read wait (ms); null
    // when memory runs out.
    c_serial* (*make)(INT32 speed_index, INT32 wait_ms) = nullptr;
    // Closes the port ("Serial Off" when it was on) and deletes it.
    void (*destroy)(c_serial* port) = nullptr;
    // Opens port number n (COMn) with the parity code: 0, or -1. With report
    // false a failure prints nothing (its caller counts repeated failures).
    INT32 (*open)(c_serial* port, INT32 n, INT32 parity, bool report) = nullptr;
    // Bytes waiting; 0 when off or on failure.
    INT32 (*waiting)(c_serial* port) = nullptr;
    // Reads up to count bytes into buffer (what is waiting, then what comes
    // within the port's short wait): the count read, or -1.
    INT32 (*read)(c_serial* port, void* buffer, UINT32 count) = nullptr;
    // Writes count bytes in one request: 0, or -1 ("Serial : Trying to write
    // when off" when the port is off).
    INT32 (*write)(c_serial* port, const void* data, UINT32 count) = nullptr;
};
extern bdd_serial_services bdd_serial_service;
