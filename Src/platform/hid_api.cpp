// hidapi bound at run time ("libhidapi-hidraw.so.0" from the system's
// library path) behind the replaceable table of hid_api.h. One thread.
#include "platform/hid_api.h"

#include <dlfcn.h>
#include <hidapi/hidapi.h>

namespace hid_api {

namespace {

// The library's entry points, looked up once.
struct bound_rec {
    // Set before the load is attempted, so a failed load is not repeated at every call.
    bool tried = false;
    void* library = nullptr;
    decltype(&::hid_init) init = nullptr;
    decltype(&::hid_exit) exit = nullptr;
    decltype(&::hid_enumerate) enumerate = nullptr;
    decltype(&::hid_free_enumeration) free_enumeration = nullptr;
    decltype(&::hid_open) open = nullptr;
    decltype(&::hid_get_manufacturer_string) manufacturer = nullptr;
    decltype(&::hid_get_product_string) product = nullptr;
    decltype(&::hid_get_serial_number_string) serial = nullptr;
    decltype(&::hid_get_indexed_string) indexed = nullptr;
    decltype(&::hid_set_nonblocking) nonblocking = nullptr;
    decltype(&::hid_read) read = nullptr;
    decltype(&::hid_write) write = nullptr;
    decltype(&::hid_send_feature_report) send_feature = nullptr;
    decltype(&::hid_get_feature_report) get_feature = nullptr;
    decltype(&::hid_error) error = nullptr;
    // Also serves as the mark of a usable binding: bind() clears it when one of the other entry
    // points is missing.
    decltype(&::hid_close) close = nullptr;
};
bound_rec bound;

template <class T>
void find(T& out, const char* name)
{
    // bound.library must be set before this is called. A name that is not found leaves null in the
    // field, which bind() checks once after all the lookups.
    out = reinterpret_cast<T>(dlsym(bound.library, name));
}

// True when every entry point was found.
bool bind()
{
    // Later calls answer from the first attempt without touching the loader again.
    if (bound.tried)
        return bound.close != nullptr;
    bound.tried = true;
    // RTLD_NOW resolves the library's own references here, so an unmet one fails the load and not
    // some later call. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded
    // afterwards.
    bound.library = dlopen("libhidapi-hidraw.so.0", RTLD_NOW | RTLD_LOCAL);
    if (bound.library == nullptr)
        return false;
    find(bound.init, "hid_init");
    find(bound.exit, "hid_exit");
    find(bound.enumerate, "hid_enumerate");
    find(bound.free_enumeration, "hid_free_enumeration");
    find(bound.open, "hid_open");
    find(bound.manufacturer, "hid_get_manufacturer_string");
    find(bound.product, "hid_get_product_string");
    find(bound.serial, "hid_get_serial_number_string");
    find(bound.indexed, "hid_get_indexed_string");
    find(bound.nonblocking, "hid_set_nonblocking");
    find(bound.read, "hid_read");
    find(bound.write, "hid_write");
    find(bound.send_feature, "hid_send_feature_report");
    find(bound.get_feature, "hid_get_feature_report");
    find(bound.error, "hid_error");
    find(bound.close, "hid_close");
    const bool all = bound.init && bound.exit && bound.enumerate && bound.free_enumeration && bound.open &&
                     bound.manufacturer && bound.product && bound.serial && bound.indexed && bound.nonblocking &&
                     bound.read && bound.write && bound.send_feature && bound.get_feature && bound.error;
    // The library stays loaded, but clearing this pointer makes the following calls of bind()
    // return false.
    if (!all)
        bound.close = nullptr;
    return all;
}

hid_device* as_hid(device* d)
{
    // device is only another name for hidapi's handle; the pointer itself is unchanged.
    // system_open makes the opposite cast, so only pointers that came from there may be passed in.
    return reinterpret_cast<hid_device*>(d);
}

std::wstring text(const wchar_t* s)
{
    // hidapi leaves a string null when the device gives none, and building a std::wstring from
    // null is undefined.
    return s ? std::wstring(s) : std::wstring();
}

std::vector<device_info> system_enumerate(UINT16 vendor_id, UINT16 product_id)
{
    std::vector<device_info> out;
    // A missing library looks like an empty list, the same as no device attached.
    if (!bind())
        return out;
    // hidapi takes an id of 0 as "any", so 0 and 0 list every HID device.
    hid_device_info* list = bound.enumerate(vendor_id, product_id);
    for (hid_device_info* at = list; at; at = at->next) {
        device_info info;
        // The texts are copied into info because the list that owns them is freed below.
        info.path = at->path ? at->path : "";
        info.vendor_id = at->vendor_id;
        info.product_id = at->product_id;
        info.serial_number = text(at->serial_number);
        info.manufacturer = text(at->manufacturer_string);
        info.product = text(at->product_string);
        info.release_number = at->release_number;
        info.interface_number = at->interface_number;
        info.usage_page = at->usage_page;
        info.usage = at->usage;
        out.push_back(info);
    }
    // Releases the whole chain at once, so no at pointer may be kept beyond this line. An empty
    // list is null, which hidapi accepts here.
    bound.free_enumeration(list);
    return out;
}

device* system_open(UINT16 vendor_id, UINT16 product_id)
{
    if (!bind())
        return nullptr;
    // A null serial number opens the first device with these two ids. With several equal devices
    // attached, the caller can't choose between them here.
    return reinterpret_cast<device*>(bound.open(vendor_id, product_id, nullptr));
}

INT32 system_manufacturer(device* d, wchar_t* s, size_t n)
{
    // The wrappers from here on share one pattern: -1, hidapi's own error value, also stands for a
    // missing library. For the text calls, n counts wide characters and not bytes.
    return bind() ? bound.manufacturer(as_hid(d), s, n) : -1;
}
INT32 system_product(device* d, wchar_t* s, size_t n)
{
    return bind() ? bound.product(as_hid(d), s, n) : -1;
}
INT32 system_serial(device* d, wchar_t* s, size_t n)
{
    return bind() ? bound.serial(as_hid(d), s, n) : -1;
}
INT32 system_indexed(device* d, INT32 index, wchar_t* s, size_t n)
{
    return bind() ? bound.indexed(as_hid(d), index, s, n) : -1;
}
INT32 system_nonblocking(device* d, INT32 on)
{
    return bind() ? bound.nonblocking(as_hid(d), on) : -1;
}
INT32 system_read(device* d, UINT8* data, size_t n)
{
    // In nonblocking mode hidapi returns 0 when no report is waiting, so 0 is not an error.
    return bind() ? bound.read(as_hid(d), data, n) : -1;
}
INT32 system_write(device* d, const UINT8* data, size_t n)
{
    // hidapi expects the report id in data[0], with 0 for a device that does not number its
    // reports, and n includes that byte.
    return bind() ? bound.write(as_hid(d), data, n) : -1;
}
INT32 system_send_feature(device* d, const UINT8* data, size_t n)
{
    return bind() ? bound.send_feature(as_hid(d), data, n) : -1;
}
INT32 system_get_feature(device* d, UINT8* data, size_t n)
{
    // data[0] must hold the wanted report id before the call; the buffer is both input and output.
    return bind() ? bound.get_feature(as_hid(d), data, n) : -1;
}
const wchar_t* system_error(device* d)
{
    // The literal lives as long as the program; the caller must free neither text.
    return bind() ? bound.error(as_hid(d)) : L"hidapi is missing";
}
void system_close(device* d)
{
    // Closing null does nothing, so a failed system_open needs no special case at the caller.
    if (d && bind())
        bound.close(as_hid(d));
}
void system_exit()
{
    // Tests the pointers directly and does not call bind(), so that shutting down never loads the
    // library just to leave it again.
    if (bound.library && bound.exit)
        bound.exit();
}

// Filled by position, so the order here must follow the order of the fields in ops. Two entries of
// the same signature, such as system_product and system_serial, could be swapped without an error
// from the compiler.
const ops system_ops = {&system_enumerate, &system_open,         &system_manufacturer, &system_product,
                        &system_serial,    &system_indexed,      &system_nonblocking,  &system_read,
                        &system_write,     &system_send_feature, &system_get_feature,  &system_error,
                        &system_close,     &system_exit};

}  // namespace

// A changeable copy: replacing entries here leaves system_ops as it is, and system_api() still
// gives the real functions to call or to put back.
ops api = system_ops;

const ops& system_api()
{
    return system_ops;
}

}  // namespace hid_api
