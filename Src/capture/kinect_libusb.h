#pragma once
// The libusb binding of the Kinect USB driver: libusb-1.0 bound at run time
// by its Linux name "libusb-1.0.so.0" from the system library path, all or
// nothing over the calls the driver makes, and the usb_port over it (the
// isochronous requests are libusb transfers, reaped in ring order by
// running libusb's events until the one awaited completes).
// The binding is loaded and released on the enumeration's thread; the port
// is used by the driver's threads.
#include "base/vendor_library.h"
#include "capture/kinect_usb.h"

class c_dll_libusb : public c_dll_vendor {
public:
    c_dll_libusb();
};

// The process-wide binding.
c_dll_libusb& libusb_binding();

// The port over the bound library (null while it is not loaded, or when
// libusb's own start failed). Made by kinect_usb_port_start, ended by
// kinect_usb_port_end.
Kinect::usb_port* kinect_usb_port();
// Loads the binding and starts libusb; true when the port exists.
bool kinect_usb_port_start();
// Ends libusb and releases the binding (the finder is gone by then).
void kinect_usb_port_end();
// A port used in place of libusb's while set (not owned; null: libusb's).
void kinect_usb_port_use(Kinect::usb_port* port);
