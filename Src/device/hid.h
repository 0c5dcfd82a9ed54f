#pragma once
// c_hid: the probe of a USB HID device (vendor 0x21A1, product 0x0001)
// through hidapi. The first object lists the HID devices present; switching
// an object active opens the device, prints its strings, exchanges a feature
// report and two output reports, waits at most a second for one input report
// and prints it, then closes the device. View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_hid : public c_obj_ui {
public:
    explicit c_hid(c_factory_base* factory = get_factory());
    ~c_hid() override;
    // Registry name "hid", label "hid emotiv", extension "hid".
    static c_factory_base* get_factory();
    void param_bind() override;
    // Probes when active goes on; forgets the probe when it goes off. A
    // probe whose device did not open is tried again only after the next
    // switch off and on.
    void update() override;
    // The probe; opened is set at its end, left clear when the device does
    // not open.
    void open();

    static constexpr INT32 PARAM_NB = 1;
    static constexpr UINT16 VENDOR_ID = 0x21A1;
    static constexpr UINT16 PRODUCT_ID = 0x0001;
    bool opened = false;
    bool open_failed = false;  // the device did not open since active went on
};

// Every HID device present, listed as the first object does.
void hid_list_devices();
// "# HID " + the line in magenta; the error form.
void hid_print(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void hid_print_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
