#pragma once
// USB HID devices through hidapi (its hidraw build, bound at run time on
// first use): the listing of devices and the calls of a device probe, behind
// a table that a test may replace with devices of its own. Results follow
// hidapi: byte counts or -1, null for a device that does not open. One thread.
#include <string>
#include <vector>

#include "base/types.h"

namespace hid_api {

struct device_info {
    std::string path;
    UINT16 vendor_id = 0;
    UINT16 product_id = 0;
    std::wstring serial_number;
    std::wstring manufacturer;
    std::wstring product;
    UINT16 release_number = 0;
    INT32 interface_number = 0;
    UINT16 usage_page = 0;
    UINT16 usage = 0;
};

struct device;

struct ops {
    // Every device present (vendor and product 0: all); empty without hidapi.
    std::vector<device_info> (*enumerate)(UINT16 vendor_id, UINT16 product_id);
    device* (*open)(UINT16 vendor_id, UINT16 product_id);
    INT32 (*get_manufacturer)(device* d, wchar_t* text, size_t size);
    INT32 (*get_product)(device* d, wchar_t* text, size_t size);
    INT32 (*get_serial_number)(device* d, wchar_t* text, size_t size);
    INT32 (*get_indexed)(device* d, INT32 index, wchar_t* text, size_t size);
    INT32 (*set_nonblocking)(device* d, INT32 on);
    INT32 (*read)(device* d, UINT8* data, size_t size);
    INT32 (*write)(device* d, const UINT8* data, size_t size);
    INT32 (*send_feature_report)(device* d, const UINT8* data, size_t size);
    INT32 (*get_feature_report)(device* d, UINT8* data, size_t size);
    const wchar_t* (*error)(device* d);
    void (*close)(device* d);
    void (*exit)();
};

// The calls in use (the machine's hidapi at start).
extern ops api;
const ops& system_api();

}  // namespace hid_api
