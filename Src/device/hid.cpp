// c_hid with its factory and parameter, the device listing and the probe
// through the platform's hidapi table. View thread only.
#include "device/hid.h"

#include <chrono>
#include <cstdarg>
#include <cstring>

#include "base/print.h"
#include "base/spy.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/hid_api.h"

namespace {

const c_param_def hid_params[] = {{param_type::Bool, "active", 1, 0, 0, 1}};
static_assert(sizeof(hid_params) / sizeof(hid_params[0]) == c_hid::PARAM_NB);

constexpr INT32 TEXT_SIZE = 255;
constexpr INT32 REPORT_SIZE = 17;
// The longest wait for the first input report, in seconds.
constexpr FLOAT64 READ_WAIT_MAX = 1.0;

}  // namespace

void hid_print(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# HID ", format, args);
    va_end(args);
}

void hid_print_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v("# HID ", format, args);
    va_end(args);
}

void hid_list_devices()
{
    for (const hid_api::device_info& d : hid_api::api.enumerate(0, 0)) {
        hid_print("Device Found");
        hid_print("\tvendor: 0x%04hx", d.vendor_id);
        hid_print("\tproduct_id: 0x%04hx", d.product_id);
        hid_print("\tpath: %s", d.path.c_str());
        hid_print("\tserial_number: %ls", d.serial_number.c_str());
        hid_print("\tManufacturer: %ls", d.manufacturer.c_str());
        hid_print("\tProduct:      %ls", d.product.c_str());
        hid_print("\tRelease:      0x%hx", d.release_number);
        hid_print("\tInterface:    0x%d", d.interface_number);
        hid_print("\tUsage page:   0x%d", d.usage_page);
        hid_print("\tUsage:        0x%d", d.usage);
        hid_print("\tInterface nb: %d", d.interface_number);
    }
}

c_factory_base* c_hid::get_factory()
{
    static c_factory<c_hid> factory("hid", c_obj_ui::get_factory(), "hid emotiv", "hid", nullptr);
    return &factory;
}

c_hid::c_hid(c_factory_base* factory) : c_obj_ui(factory)
{
    const INT32 live = _factory ? _factory->nb_obj : 1;
    if (live == 1)
        hid_list_devices();
    char label[] = "hid_a emotiv";
    label[4] = static_cast<char>('a' + (live > 0 ? live - 1 : 0));
    set_name_ui(label);
    param_init_with(hid_params, PARAM_NB);
    opened = false;
}

c_hid::~c_hid()
{
    opened = false;
}

void c_hid::param_bind()
{
    if (_params.data && _params.nb >= PARAM_NB)
        _params.get_param(0)->value = &_active;
}

void c_hid::update()
{
    const bool active = _active;
    if (!active) {
        opened = false;
        open_failed = false;
        return;
    }
    // A device that did not open is asked again only once the object is
    // switched off and on, not at every frame.
    if (opened || open_failed)
        return;
    open();
    open_failed = !opened;
}

void c_hid::open()
{
    const hid_api::ops& hid = hid_api::api;
    opened = false;
    UINT8 buffer[256] = {};
    buffer[0] = 0x01;
    buffer[1] = 0x81;
    hid_api::device* device = hid.open(VENDOR_ID, PRODUCT_ID);
    if (device == nullptr) {
        hid_print_error("unable to open device");
        return;
    }
    wchar_t text[TEXT_SIZE];
    text[0] = 0;
    if (hid.get_manufacturer(device, text, TEXT_SIZE) < 0)
        hid_print_error("Unable to read manufacturer string");
    else
        hid_print("Manufacturer String: %ls", text);
    text[0] = 0;
    if (hid.get_product(device, text, TEXT_SIZE) < 0)
        hid_print_error("Unable to read product string");
    else
        hid_print("Product String: %ls", text);
    text[0] = 0;
    if (hid.get_serial_number(device, text, TEXT_SIZE) < 0)
        hid_print_error("Unable to read serial number string");
    else
        hid_print("Serial Number String: (%d) %ls", static_cast<int>(text[0]), text);
    text[0] = 0;
    if (hid.get_indexed(device, 1, text, TEXT_SIZE) < 0)
        hid_print_error("Unable to read indexed string 1");
    else
        hid_print("Indexed String 1: %ls", text);

    hid.set_nonblocking(device, 1);
    hid.read(device, buffer, REPORT_SIZE);

    const UINT8 feature_head[5] = {0x02, 0xA0, 0x0A, 0x00, 0x00};
    std::memcpy(buffer, feature_head, sizeof feature_head);
    if (hid.send_feature_report(device, buffer, REPORT_SIZE) < 0)
        hid_print_error("Unable to send a feature report.");

    std::memset(buffer, 0, sizeof buffer);
    buffer[0] = 0x02;
    const INT32 feature = hid.get_feature_report(device, buffer, sizeof buffer);
    if (feature < 0) {
        hid_print_error("Unable to get a feature report.");
        hid_print_error("%ls", hid.error(device));
    } else {
        hid_print("Feature Report");
        for (INT32 i = 0; i < feature && i < static_cast<INT32>(sizeof buffer); i++)
            hid_print("%02hhx ", buffer[i]);
    }

    std::memset(buffer, 0, sizeof buffer);
    buffer[0] = 0x01;
    buffer[1] = 0x80;
    if (hid.write(device, buffer, REPORT_SIZE) < 0) {
        hid_print_error("Unable to write()");
        hid_print_error("\tError: %ls", hid.error(device));
        buffer[1] = 0x81;
        hid.write(device, buffer, REPORT_SIZE);
        hid_print_error("Unable to write() (2)");
    } else {
        buffer[1] = 0x81;
        hid.write(device, buffer, REPORT_SIZE);
    }

    // The first input report, waited for a second at most.
    const auto start = std::chrono::steady_clock::now();
    INT32 got = hid.read(device, buffer, sizeof buffer);
    while (got == 0) {
        if (std::chrono::duration<FLOAT64>(std::chrono::steady_clock::now() - start).count() >= READ_WAIT_MAX) {
            hid_print_error("no input report within %.0f second, probe ends", READ_WAIT_MAX);
            break;
        }
        hid_print_error("waiting...");
        sleep_milliseconds(5, "sleep c_hid::open()");
        got = hid.read(device, buffer, sizeof buffer);
    }
    if (got < 0)
        hid_print_error("Unable to read()");
    sleep_milliseconds(5, "sleep c_hid::open()");
    hid_print("Data read:");
    for (INT32 i = 0; i < got && i < static_cast<INT32>(sizeof buffer); i++)
        hid_print("\t%02hhx ", buffer[i]);
    print_newline();
    // Nothing uses the device after the probe.
    hid.close(device);
    opened = true;
}
