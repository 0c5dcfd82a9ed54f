#pragma once
// The eight calls of the FTDI D2XX library that the bit-bang device uses,
// given by an adapter over libftdi1 (bound at run time from the system's
// library path). The device's binding opens the adapter and looks its entry
// points up by their D2XX names; a test may replace the adapter with one of
// its own. Status 0 is success. One thread.
#include "base/types.h"

namespace d2xx {

typedef void* handle;
typedef UINT32 (*set_bit_mode_fn)(handle h, UINT8 mask, UINT8 mode);
typedef UINT32 (*get_bit_mode_fn)(handle h, UINT8* pins);
typedef UINT32 (*write_fn)(handle h, void* buffer, UINT32 size, UINT32* written);
typedef UINT32 (*list_devices_fn)(void* arg1, void* arg2, UINT32 flags);
typedef UINT32 (*open_ex_fn)(void* arg, UINT32 flags, handle* out);
typedef UINT32 (*reset_device_fn)(handle h);
typedef UINT32 (*set_baud_rate_fn)(handle h, UINT32 baud);
typedef UINT32 (*close_fn)(handle h);

// FT_ListDevices flags and the FT_OpenEx flag used.
constexpr UINT32 LIST_NUMBER_ONLY = 0x80000000u;
constexpr UINT32 LIST_BY_INDEX_SERIAL = 0x40000001u;
constexpr UINT32 LIST_BY_INDEX_DESCRIPTION = 0x40000002u;
constexpr UINT32 OPEN_BY_SERIAL_NUMBER = 1;

struct adapter {
    // Makes the entry points available; false (with a reason in
    // last_error()) when the library behind them is missing.
    bool (*open)();
    // The entry point of a D2XX name ("FT_SetBitMode" ...), or null.
    void* (*symbol)(C_PCHAR name);
    void (*close)();
};

// The adapter in use (libftdi1 at start).
extern adapter binding;
const adapter& system_adapter();
// Why the last open failed, and whether for want of the library's file (not
// installed here) rather than a library there that can't be opened.
C_PCHAR last_error();
bool last_absent();
// An adapter's open that fails gives its reason here.
void set_last_error(C_PCHAR why, bool absent);

}  // namespace d2xx
