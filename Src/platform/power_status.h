#pragma once
// The machine's power status read from the kernel's power-supply folder
// (/sys/class/power_supply): mains or battery, charging, the battery's
// level and times, in the form the power master shows. Any thread.
#include "base/types.h"

struct system_power_status {
    UINT8 ac_line = 255;          // 0 battery, 1 mains, 255 unknown
    UINT8 battery_flag = 255;     // bit 3 (8) charging, 128 no battery, 255 unknown
    UINT8 battery_percent = 255;  // 0..100, 255 unknown
    INT32 life_time = -1;         // seconds of battery left, -1 unknown
    INT32 full_life_time = -1;    // seconds of a full battery, -1 unknown
};

// Reads every supply under root (the kernel's folder unless a test names
// another): a "Mains" or "USB" supply online makes ac_line 1 (0 when there
// are such supplies and none is online); the first "Battery" gives the
// level ("capacity"), charging ("status" "Charging") and the times (from
// energy or charge now, full and the power or current draw). False, with
// the record left unknown, when the folder can't be read.
bool system_power_status_read(system_power_status* out, C_PCHAR root = nullptr);
