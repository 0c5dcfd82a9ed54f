#pragma once
// NVIDIA's own Linux interface to its boards: the NV-CONTROL X extension,
// through its client library "libXNVCtrl.so.0" (Debian package libxnvctrl0),
// bound at run time by that name on its own connection to the X server of
// DISPLAY. Without the library, the extension or an NVIDIA X screen, open
// fails with the reason in platform_last_error(). View thread only.
#include <string>
#include <vector>

#include "base/types.h"

// The client library (a test names a stand-in's path).
extern C_PCHAR nv_control_library;

// What NV-CONTROL tells of the board of the first NVIDIA X screen; -1 for a
// value it did not give.
struct nv_control_board {
    std::string product;  // the board's name
    std::string driver;   // the driver's version
    INT32 bus_type = -1;  // 0 AGP, 1 PCI, 2 PCI Express, 3 integrated
    INT32 bus_rate = -1;  // the bus rate (the link width on PCI Express)
    INT32 video_ram_kb = -1;
    INT32 fsaa_mode = -1;       // NV-CONTROL's antialiasing mode number
    INT32 sync_to_vblank = -1;  // 0 or 1
    INT32 gpu_count = -1;       // the GPU targets the X server has (its boards)
    // SLI: "FALSE" when it is off, else the mode's name ("AFR", "SFR",
    // "Auto", ...); empty when not given.
    std::string sli_mode;
    bool screen_gpus_read = false;   // screen_gpus was given
    std::vector<INT32> screen_gpus;  // the GPUs that drive the X screen (two or more under SLI)
};
constexpr INT32 NV_CONTROL_BUS_AGP = 0;
constexpr INT32 NV_CONTROL_BUS_PCI = 1;
constexpr INT32 NV_CONTROL_BUS_PCI_EXPRESS = 2;

// Binds the library, opens the X connection and finds the first NVIDIA X
// screen; false when any is missing. Open again after a close only.
bool nv_control_open();
void nv_control_close();
bool nv_control_is_open();
// The board's values; false when closed.
bool nv_control_board_read(nv_control_board& out);
// Sync to vertical blank for the screen's OpenGL clients; false when closed.
bool nv_control_sync_to_vblank_set(bool on);

// What NV-CONTROL tells of one display device (a display target, named
// "DPY-<id>" by the driver); -1 for a value it did not give.
struct nv_control_display {
    INT32 id = -1;
    std::string name;    // the output's name (the RandR name, as "DP-0")
    std::string device;  // the display device's own name (from its EDID)
    std::string type;    // "CRT", "DFP" or "TV"
    std::string vendor;  // the maker's three letters of its EDID (empty without one)
    INT32 width = -1, height = -1;  // of the mode in use
    INT32 refresh_mhz = -1;         // refresh rate in 1/1000 Hz
    INT32 sharpening = -1;          // image sharpening, in its range
    INT32 sharpening_min = 0, sharpening_max = -1;  // max < min: not settable
};

// The display targets enabled on the NVIDIA X screen, in the driver's
// order; false when closed or when the list can't be read.
bool nv_control_displays(std::vector<INT32>& ids);
// One display target's values; false when closed.
bool nv_control_display_read(INT32 id, nv_control_display& out);
// Image sharpening of a display target; false when closed.
bool nv_control_display_sharpening_set(INT32 id, INT32 value);
