#pragma once
// c_power_master: the power master: the machine's power state (mains or
// battery, charging, battery level and times) as read-only rows, and the
// processor and display-brightness settings of the active power scheme,
// written on request (a *_trig row) and read back. The single instance lives
// under the preference node and is saved and loaded with the user
// environment; the frame start updates it. View thread only.
#include "object/obj_ui.h"

struct system_power_status;

// The power-scheme services: the system's active scheme, reading and writing
// one of its settings for mains (ac) or battery, and making a scheme active.
// Null entries (as on a system without power schemes) read as failures.
struct power_scheme_services {
    bool (*get_active)(void** scheme) = nullptr;
    bool (*read)(void* scheme, C_PCHAR subgroup, C_PCHAR setting, bool ac, UINT32* value) = nullptr;
    bool (*write)(void* scheme, C_PCHAR subgroup, C_PCHAR setting, bool ac, UINT32 value) = nullptr;
    bool (*set_active)(void* scheme) = nullptr;
    void (*release)(void* scheme) = nullptr;
};
extern power_scheme_services power_scheme;

class c_power_master : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 28;
    // Subgroups and settings of the scheme, as the system names them.
    static constexpr C_PCHAR SUBGROUP_PROCESSOR = "{54533251-82BE-4824-96C1-47B60B740D00}";
    static constexpr C_PCHAR SUBGROUP_VIDEO = "{7516B95F-F776-4464-8C53-06167F40CC99}";
    static constexpr C_PCHAR SETTING_THROTTLE = "{5D76A2CA-E8C0-402F-A133-2158492D58AD}";
    static constexpr C_PCHAR SETTING_STATE_MIN = "{893DEE8E-2BEF-41E0-89C6-B55D0929964C}";
    static constexpr C_PCHAR SETTING_STATE_MAX = "{BC5038F7-23E0-4960-96DA-33ABAF5935EC}";
    static constexpr C_PCHAR SETTING_BRIGHTNESS = "{ADED5E82-B909-4619-9949-F5D71DAC0BCB}";

    // The first live instance asks, through its triggers, to write the
    // processor setting and read everything back at its first update.
    explicit c_power_master(c_factory_base* factory = get_factory());
    ~c_power_master() override;
    // Registry name "power_master", label "Power Master", extension "power_master".
    static c_factory_base* get_factory();

    void param_bind() override;
    // Once a frame (frame start): nothing while `active` is off; else the
    // status, then the asked writes and the read-back (see the rows).
    void update() override;
    // The status rows from one status record.
    void apply_status(const system_power_status& status);

    // Where the status is read (the kernel's folder unless a test names
    // another).
    static C_PCHAR status_root;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_power_master* instance;

    // Rows, in table order.
    bool can = true;
    bool plugged = false;
    bool charging = false;
    FLOAT32 battery_level = 0;
    FLOAT32 time_left = 0;
    FLOAT32 time_max = 0;
    bool cpu_state_read_trig = false;
    INT32 cpu_throttle_ac_asked = 0;
    INT32 cpu_throttle_dc_asked = 0;
    bool cpu_throttle_trig = false;
    INT32 cpu_throttle_ac = 0;
    INT32 cpu_throttle_dc = 0;
    FLOAT32 cpu_state_plugged_min_asked = 0;
    FLOAT32 cpu_state_plugged_max_asked = 1;
    bool cpu_state_plugged_trig = false;
    FLOAT32 cpu_state_plugged_min = -1;
    FLOAT32 cpu_state_plugged_max = -1;
    FLOAT32 cpu_state_battery_min_asked = 0;
    FLOAT32 cpu_state_battery_max_asked = 1;
    bool cpu_state_battery_trig = false;
    FLOAT32 cpu_state_battery_min = -1;
    FLOAT32 cpu_state_battery_max = -1;
    FLOAT32 display_brightness_plugged_asked = 1;
    FLOAT32 display_brightness_battery_asked = 1;
    bool display_brightness_trig = false;
    FLOAT32 display_brightness_plugged = -1;
    FLOAT32 display_brightness_battery = -1;
};
