// The D2XX calls of the bit-bang device over libftdi1, bound at run time
// ("libftdi1.so.2" from the system's library path). One thread.
#include "platform/d2xx.h"

#include <dlfcn.h>
#include <libftdi1/ftdi.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace d2xx {

namespace {

// The D2XX status numbers given to callers. libftdi1 reports failure as a negative result, which
// the functions below turn into one of these.
constexpr UINT32 OK = 0;
constexpr UINT32 INVALID_HANDLE = 1;
constexpr UINT32 DEVICE_NOT_FOUND = 2;
constexpr UINT32 IO_ERROR = 4;
constexpr UINT32 INVALID_PARAMETER = 6;
// Listing and opening both search for this USB vendor and product pair alone, so a device with
// another product id is not found.
constexpr int FTDI_VENDOR = 0x0403;
constexpr int FTDI_PRODUCT = 0x6001;
// The room list_devices assumes behind the caller's text pointer. The call carries no size, so the
// caller's buffer must hold at least this many bytes.
constexpr INT32 TEXT_SIZE = 64;

char error_text[256] = "";
bool error_absent = false;

// The library handle and the functions found in it. decltype takes each signature from the
// libftdi1 header without creating a link-time need for the library. Outside system_open, library
// is non-null only when every pointer is set.
struct libftdi_rec {
    void* library = nullptr;
    decltype(&::ftdi_new) make = nullptr;
    decltype(&::ftdi_free) free = nullptr;
    decltype(&::ftdi_usb_find_all) find_all = nullptr;
    decltype(&::ftdi_list_free) list_free = nullptr;
    decltype(&::ftdi_usb_get_strings) get_strings = nullptr;
    decltype(&::ftdi_usb_open_desc) open_desc = nullptr;
    decltype(&::ftdi_usb_close) usb_close = nullptr;
    decltype(&::ftdi_usb_reset) reset = nullptr;
    decltype(&::ftdi_set_baudrate) baudrate = nullptr;
    decltype(&::ftdi_write_data) write = nullptr;
    decltype(&::ftdi_set_bitmode) bitmode = nullptr;
    decltype(&::ftdi_read_pins) read_pins = nullptr;
};
libftdi_rec lib;

// T is deduced from the field being filled, so the symbol is cast to exactly that field's function
// type.
template <class T>
bool find(T& out, const char* name)
{
    out = reinterpret_cast<T>(dlsym(lib.library, name));
    return out != nullptr;
}

// A handle is the ftdi_context that open_ex made, passed around as a plain pointer.
ftdi_context* ctx(handle h)
{
    return static_cast<ftdi_context*>(h);
}

// The devices present, into a list the caller frees; the count or -1.
int devices(ftdi_context* c, ftdi_device_list** list)
{
    return lib.find_all(c, list, FTDI_VENDOR, FTDI_PRODUCT);
}

// The flags decide what the arguments mean. For the count, arg1 points to a UINT32 to fill; for a
// serial number or description, arg1 is itself the index and arg2 the text buffer. Each call uses
// a context of its own, apart from any open device.
UINT32 list_devices(void* arg1, void* arg2, UINT32 flags)
{
    ftdi_context* c = lib.make();
    if (c == nullptr)
        return IO_ERROR;
    ftdi_device_list* list = nullptr;
    const int count = devices(c, &list);
    UINT32 status = OK;
    if (count < 0) {
        status = IO_ERROR;
    } else if (flags == LIST_NUMBER_ONLY) {
        *static_cast<UINT32*>(arg1) = static_cast<UINT32>(count);
    } else if (flags == LIST_BY_INDEX_SERIAL || flags == LIST_BY_INDEX_DESCRIPTION) {
        // The index travels in the pointer's value: 2 steps twice from the head to the third
        // device. An index past the end leaves at null and gives DEVICE_NOT_FOUND.
        const std::uintptr_t index = reinterpret_cast<std::uintptr_t>(arg1);
        ftdi_device_list* at = list;
        for (std::uintptr_t i = 0; at && i < index; i++)
            at = at->next;
        char* text = static_cast<char*>(arg2);
        if (at == nullptr || text == nullptr) {
            status = DEVICE_NOT_FOUND;
        } else {
            text[0] = 0;
            const bool serial = flags == LIST_BY_INDEX_SERIAL;
            // Only the text asked for gets a buffer; libftdi1 skips the strings whose pointer is
            // null.
            if (lib.get_strings(c, at->dev, nullptr, 0, serial ? nullptr : text, TEXT_SIZE, serial ? text : nullptr,
                                TEXT_SIZE) < 0)
                status = IO_ERROR;
        }
    } else {
        status = INVALID_PARAMETER;
    }
    // Every path after the search comes through here. The list goes before the context, because
    // its devices belong to the USB session that freeing the context ends.
    if (list)
        lib.list_free(&list);
    lib.free(c);
    return status;
}

UINT32 open_ex(void* arg, UINT32 flags, handle* out)
{
    if (out == nullptr || flags != OPEN_BY_SERIAL_NUMBER)
        return INVALID_PARAMETER;
    *out = nullptr;
    ftdi_context* c = lib.make();
    if (c == nullptr)
        return IO_ERROR;
    const char* serial = static_cast<const char*>(arg);
    // The null description matches any device. A null or empty serial number is passed as null
    // too, which opens the first device with the right ids.
    if (lib.open_desc(c, FTDI_VENDOR, FTDI_PRODUCT, nullptr, (serial && *serial) ? serial : nullptr) < 0) {
        // Any failure to open, not just an absent device, is reported as DEVICE_NOT_FOUND. On
        // success the context stays alive as the handle until close().
        lib.free(c);
        return DEVICE_NOT_FOUND;
    }
    *out = c;
    return OK;
}

UINT32 reset_device(handle h)
{
    return h ? (lib.reset(ctx(h)) < 0 ? IO_ERROR : OK) : INVALID_HANDLE;
}

UINT32 set_baud_rate(handle h, UINT32 baud)
{
    return h ? (lib.baudrate(ctx(h), static_cast<int>(baud)) < 0 ? IO_ERROR : OK) : INVALID_HANDLE;
}

// In bit-bang mode a set bit of mask makes its pin an output and a clear bit an input, so 0x0F
// drives the low four pins.
UINT32 set_bit_mode(handle h, UINT8 mask, UINT8 mode)
{
    // D2XX mode 1 is libftdi's asynchronous bit bang (BITMODE_BITBANG).
    return h ? (lib.bitmode(ctx(h), mask, mode) < 0 ? IO_ERROR : OK) : INVALID_HANDLE;
}

// Gives the present levels of the pins, one bit each, not the mode set by set_bit_mode.
UINT32 get_bit_mode(handle h, UINT8* pins)
{
    return h ? (lib.read_pins(ctx(h), pins) < 0 ? IO_ERROR : OK) : INVALID_HANDLE;
}

UINT32 write(handle h, void* buffer, UINT32 size, UINT32* written)
{
    if (h == nullptr)
        return INVALID_HANDLE;
    const int n = lib.write(ctx(h), static_cast<const unsigned char*>(buffer), static_cast<int>(size));
    // A result of 0 or more is a success even when fewer than size bytes went out, so a caller
    // that needs them all compares written with size. After an error written is 0.
    if (written)
        *written = n > 0 ? static_cast<UINT32>(n) : 0;
    return n < 0 ? IO_ERROR : OK;
}

UINT32 close(handle h)
{
    if (h == nullptr)
        return INVALID_HANDLE;
    // The USB device is closed while its context still exists, then the context is freed. The
    // handle must not be used afterwards.
    lib.usb_close(ctx(h));
    lib.free(ctx(h));
    return OK;
}

struct entry_rec {
    C_PCHAR name;
    void* address;
};
// The casts to void* drop the signatures, so the compiler can't notice a function here that no
// longer matches its typedef in d2xx.h; change the two together.
const entry_rec entries[] = {
    {"FT_SetBitMode", reinterpret_cast<void*>(&set_bit_mode)},
    {"FT_GetBitMode", reinterpret_cast<void*>(&get_bit_mode)},
    {"FT_Write", reinterpret_cast<void*>(&write)},
    {"FT_ListDevices", reinterpret_cast<void*>(&list_devices)},
    {"FT_OpenEx", reinterpret_cast<void*>(&open_ex)},
    {"FT_ResetDevice", reinterpret_cast<void*>(&reset_device)},
    {"FT_SetBaudRate", reinterpret_cast<void*>(&set_baud_rate)},
    {"FT_Close", reinterpret_cast<void*>(&close)},
};

bool system_open()
{
    // Opens are not counted: a second one does nothing, and a single system_close undoes them all.
    if (lib.library)
        return true;
    // RTLD_NOW resolves the library's symbols here, so an unresolved one fails the open rather
    // than a later call. RTLD_LOCAL keeps its symbols out of other libraries' lookups.
    lib.library = dlopen("libftdi1.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib.library == nullptr) {
        // dlerror() clears its message when read, so it is called once and the result kept.
        const char* why = dlerror();
        // The loader says a file it could not find with the system's text
        // for a missing file.
        set_last_error(why ? why : "libftdi1 is missing", why == nullptr || std::strstr(why, std::strerror(ENOENT)));
        return false;
    }
    const bool all = find(lib.make, "ftdi_new") && find(lib.free, "ftdi_free") &&
                     find(lib.find_all, "ftdi_usb_find_all") && find(lib.list_free, "ftdi_list_free") &&
                     find(lib.get_strings, "ftdi_usb_get_strings") && find(lib.open_desc, "ftdi_usb_open_desc") &&
                     find(lib.usb_close, "ftdi_usb_close") && find(lib.reset, "ftdi_usb_reset") &&
                     find(lib.baudrate, "ftdi_set_baudrate") && find(lib.write, "ftdi_write_data") &&
                     find(lib.bitmode, "ftdi_set_bitmode") && find(lib.read_pins, "ftdi_read_pins");
    if (!all) {
        set_last_error("libftdi1 lacks an entry point", false);
        dlclose(lib.library);
        // Clears the pointers already found along with the handle, so that system_symbol gives
        // null and a later open starts afresh.
        lib = libftdi_rec();
        return false;
    }
    return true;
}

// Gives the functions of this file, not those of libftdi1. They call through lib, so an address
// obtained here must not be called after system_close.
void* system_symbol(C_PCHAR name)
{
    if (lib.library == nullptr || name == nullptr)
        return nullptr;
    for (const entry_rec& e : entries)
        if (std::strcmp(e.name, name) == 0)
            return e.address;
    return nullptr;
}

// Devices must be closed first, since close() needs the pointers that are cleared here. Without an
// open library this does no harm.
void system_close()
{
    if (lib.library)
        dlclose(lib.library);
    lib = libftdi_rec();
}

const adapter system_adapter_ops = {&system_open, &system_symbol, &system_close};

}  // namespace

// A copy, so a test can overwrite it and later restore it from system_adapter().
adapter binding = system_adapter_ops;

const adapter& system_adapter()
{
    return system_adapter_ops;
}

// Points into the shared buffer, so the text changes with the next set_last_error.
C_PCHAR last_error()
{
    return error_text;
}

bool last_absent()
{
    return error_absent;
}

void set_last_error(C_PCHAR why, bool absent)
{
    // Longer reasons are cut to 255 characters. The "%s" keeps percent signs in a loader message
    // from being read as formats. why must not be the pointer last_error() gives, as source and
    // target would overlap.
    std::snprintf(error_text, sizeof error_text, "%s", why ? why : "");
    error_absent = absent;
}

}  // namespace d2xx
