#pragma once
// Printing through the system's print service (CUPS): the default printer
// and one page holding one 24-bit picture placed on it. The page is measured
// in device pixels at PRINTER_DPI. Calling thread; blocks while the job is
// handed over.
#include <string>

#include "base/types.h"

constexpr INT32 PRINTER_DPI = 600;

// The default printer's name and its printable page in device pixels;
// false when the system has no default printer.
bool printer_default(std::string& name, INT32& page_width, INT32& page_height);

// One document of one page on that printer: `bits` holds width x height
// pixels of blue, green, red bytes, rows padded to 4 bytes, bottom row first;
// the picture is scaled into the rectangle (x, y, w, h) of the page (device
// pixels from the top-left corner). True when the job was queued.
bool printer_send_page(const std::string& name, C_PCHAR title, const UINT8* bits, INT32 width, INT32 height,
                       INT32 page_width, INT32 page_height, INT32 x, INT32 y, INT32 w, INT32 h);
