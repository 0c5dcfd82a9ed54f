#pragma once
// Monitors of the X display (Xinerama, else XRandR, else the screen) and the
// screen metrics.
//
// The monitor list: count n and records; record 0 is the whole virtual
// desktop, records 1..n the monitors, always at least MONITOR_RECORD_MIN
// records, those beyond the monitors all zero. Edges in virtual-desktop
// pixels; right and bottom are exclusive (right = left + width).
#include <string>
#include <vector>

#include "base/types.h"

constexpr INT32 MONITOR_RECORD_MIN = 7;

// One physical monitor behind an output: its EDID's product name and the
// EDID (both empty when the output has none).
struct monitor_output {
    std::string monitor_name;
    std::vector<UINT8> edid;
};

struct monitor_record {
    INT32 left = 0;
    INT32 top = 0;
    INT32 right = 0;
    INT32 bottom = 0;
    INT32 width = 0;
    INT32 height = 0;
    // From XRandR when the display has it (empty / 0 otherwise): the
    // monitor's name (its output, "DP-1"), the product name its EDID gives,
    // and its physical size in millimetres.
    std::string device_name;
    std::string monitor_name;
    INT32 width_mm = 0;
    INT32 height_mm = 0;
    // The EDID of the monitor's first output as the server gives it (empty
    // when it has none).
    std::vector<UINT8> edid;
    // The monitor's further outputs (a clone: more physical monitors showing
    // the same picture), in the server's order, each with the product name
    // and EDID read as for the first.
    std::vector<monitor_output> clones;
};

struct monitor_list {
    INT32 count = 0;                       // monitors (n)
    std::vector<monitor_record> records;   // at least MONITOR_RECORD_MIN

    // Record i, or an all-zero record when i is out of range.
    monitor_record at(INT32 i) const;
    // Sets n monitors (and the desktop as their bounding box), padding with
    // zero records up to MONITOR_RECORD_MIN.
    void set(const std::vector<monitor_record>& monitors);
    void clear();
};

// A record from a rectangle.
monitor_record monitor_record_make(INT32 x, INT32 y, INT32 width, INT32 height);

// The monitor name of an EDID block (the descriptor tagged 0xFC, up to 13
// characters ending at a line feed, trailing blanks removed); false (out
// emptied) when the block is shorter than 128 bytes or has no such name.
bool monitor_edid_name(const UINT8* edid, INT32 length, std::string& out);
// The maker's three letters of an EDID block (bytes 8 and 9, big-endian:
// three 5-bit letters, 1 for "A", under a zero top bit); false (out emptied)
// when the block is shorter than 128 bytes or a letter is out of "A" to "Z".
bool monitor_edid_maker(const UINT8* edid, INT32 length, std::string& out);
// Dots per inch of `pixels` over `mm` millimetres, rounded; 0 when the size
// is unknown (0 or less).
INT32 monitor_dpi(INT32 pixels, INT32 mm);

// Rebuilds the list from the process-wide display (system_display()); false
// without a display (the list then holds no monitor).
bool monitors_enumerate(monitor_list& list);
// The same on a display given by name (":5"; null: $DISPLAY), opened and
// closed for the call.
bool monitors_enumerate_display(C_PCHAR display_name, monitor_list& list);

// The process-wide monitor list of the display master, filled by
// monitors_refresh() (view thread).
monitor_list& monitors_current();
bool monitors_refresh();

// Screen metrics of the process-wide display: the virtual screen (all
// monitors; falls back to the primary when 0 or less), its left and top,
// the monitor count, the primary monitor's size. 0 without a display.
INT32 screen_virtual_width();
INT32 screen_virtual_height();
INT32 screen_virtual_left();
INT32 screen_virtual_top();
INT32 screen_monitor_count();
INT32 screen_primary_width();
INT32 screen_primary_height();
