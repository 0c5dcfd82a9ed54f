#pragma once
// Monitor control over DDC/CI through ddcutil's library ("libddcutil.so.4",
// bound at run time on first use): the monitors it finds with their EDID,
// opening one, writing a VCP feature and the text of a status. The calls go
// through a table that a test may replace. Statuses follow the library: 0
// success, negative an error. View thread.
#include <string>
#include <vector>

#include "base/types.h"

namespace monitor_ddc {

// The size of the EDID base block, the part both the library and the X
// server give of every monitor.
constexpr INT32 EDID_BASE_SIZE = 128;
// The VCP feature of the power mode and its values.
constexpr UINT8 FEATURE_POWER_MODE = 0xD6;
constexpr UINT8 POWER_ON = 1;
constexpr UINT8 POWER_STANDBY = 2;
constexpr UINT8 POWER_OFF = 4;

// Our own statuses, outside the library's range.
constexpr INT32 STATUS_NO_LIBRARY = 1;  // the library or one of its calls is missing
constexpr INT32 STATUS_BAD_LIST = 2;    // the display list is not laid out as this binding reads it

struct display_entry {
    std::vector<UINT8> edid;  // the EDID base block
    void* ref = nullptr;      // the library's reference of the monitor
};

struct ops {
    // The monitors the library finds (all of them, once it is loaded).
    INT32 (*list)(std::vector<display_entry>& out);
    INT32 (*open)(void* ref, void** handle);
    INT32 (*close)(void* handle);
    INT32 (*set_vcp)(void* handle, UINT8 feature, UINT16 value);
    // A status in words ("" for 0).
    std::string (*status_text)(INT32 status);
};

// The calls in use (the machine's library at start).
extern ops api;
const ops& system_api();

// For each screen's EDID, the index of the monitor with the same base
// block, or -1: none, or an EDID shorter than the base block or without
// the EDID header. Each monitor
// goes to one screen, the first that asks for it.
std::vector<INT32> match_by_edid(const std::vector<std::vector<UINT8>>& screens,
                                 const std::vector<display_entry>& displays);

}  // namespace monitor_ddc
