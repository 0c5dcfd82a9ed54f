#pragma once
// Printing through the system's print service (CUPS): its destinations,
// a destination's papers and resolution, the page a choice of them gives,
// and one page holding one 24-bit picture placed on it. The service's calls
// go through g_printer_service, which the tests may replace with a stand-in.
// Calling thread; blocks while the service is asked or the job handed over.
#include <string>
#include <vector>

#include "base/types.h"

// The resolution used when the destination tells none.
constexpr INT32 PRINTER_DPI = 600;

// A destination of the print service.
struct printer_destination {
    std::string name;
    bool is_default = false;  // the service's default destination
};

// A paper a destination takes; sizes and margins in hundredths of a
// millimetre, the sheet upright.
struct printer_paper {
    std::string name;   // the service's name for it ("iso_a4_210x297mm"); empty: none asked for
    std::string label;  // the name shown ("A4")
    INT32 width = 0;
    INT32 length = 0;
    INT32 left = 0, bottom = 0, right = 0, top = 0;
};

// What a destination tells of its papers.
struct printer_paper_info {
    std::vector<printer_paper> papers;
    INT32 default_paper = -1;  // index in papers, -1 when it names none
    INT32 dpi = 0;             // its resolution, 0 when unknown
};

// The printer chosen and its page, what a page is drawn for.
struct printer_target {
    std::string name;          // the destination
    std::string media;         // the paper asked of the job; empty: the printer's own
    bool landscape = false;    // the page turned a quarter
    INT32 copies = 1;
    INT32 dpi = PRINTER_DPI;   // device pixels per inch
    INT32 sheet_width = 0;     // the sheet as the page lies, device pixels
    INT32 sheet_height = 0;
    INT32 left = 0, top = 0;   // the printable area's corner on the sheet
    INT32 page_width = 0;      // the printable area, device pixels
    INT32 page_height = 0;
};

// The calls to the print service.
struct printer_service {
    // The destinations; empty when there is none or the service is out of reach.
    std::vector<printer_destination> (*destinations)();
    // A destination's papers and resolution; false when it tells nothing.
    bool (*paper_of)(const std::string& name, printer_paper_info& info);
    // Hands a finished job file (PostScript) to the destination; true when
    // it was queued. The file is removed after the call.
    bool (*submit)(const printer_target& target, const char* path, const char* title);
};

// The print service's calls; defaults to CUPS's (printer_service_cups()).
extern printer_service g_printer_service;
printer_service printer_service_cups();

// A4 upright without margins, asked of no printer by name.
printer_paper printer_paper_a4();
// The papers offered when a destination tells none: A4 and Letter.
std::vector<printer_paper> printer_papers_common();

// The page of a destination with a paper at a resolution (0: PRINTER_DPI),
// turned when landscape; the printable area is the sheet less its margins.
printer_target printer_target_make(const std::string& name, const printer_paper& paper, INT32 dpi, bool landscape,
                                   INT32 copies);

// The default destination with its default paper and resolution (A4 at
// PRINTER_DPI when it tells none); false when there is no default
// destination.
bool printer_default(printer_target& target);

// One document of one page on the target: `bits` holds width x height
// pixels of blue, green, red bytes, rows padded to 4 bytes, bottom row first;
// the picture is scaled into the rectangle (x, y, w, h) of the printable
// area (device pixels from its top-left corner). True when the job was
// queued; false when the job file could not be written or the service
// refused it.
bool printer_send_page(const printer_target& target, C_PCHAR title, const UINT8* bits, INT32 width, INT32 height,
                       INT32 x, INT32 y, INT32 w, INT32 h);
