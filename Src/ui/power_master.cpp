// The power master (power_master.h): its 28 rows, the status read and the
// scheme writes and read-back of its update. View thread only.
#include "ui/power_master.h"

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/power_status.h"

// Reads the machine's power state into parameter rows and carries requested processor and
// brightness settings to the active power scheme. One macro list yields both the row definitions
// and the storage addresses, which param_bind joins by position. Each update reads the status,
// runs the writes whose trigger is on, then reads the scheme back if any write or the read trigger
// asked for it. These steps share one scheme handle, fetched at first need and released at the
// end. The scheme is reached through the function pointers in power_scheme, and a null one counts
// as a failed call.
power_scheme_services power_scheme;
c_power_master* c_power_master::instance = nullptr;
C_PCHAR c_power_master::status_root = nullptr;

namespace {

// The largest finite 32-bit float, so rows using it have no practical limit.
constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr INT32 BOOL = param_type::Bool;
// The _R types add the locked flag, for rows that report a value instead of asking for one.
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 FP = param_type::Fp32;
constexpr INT32 FP_R = param_type::Fp32 | PARAM_TYPE_LOCKED;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 SYM_R = param_type::Symbolic | PARAM_TYPE_LOCKED;

// The position is the stored value: 0 None, 1 CONSTANT, matching the rows' range of 0 to 1. The
// null ends the list.
const char* const throttle_names[] = {"None", "CONSTANT", nullptr};

// Each row: storage, type, name, default, initial, minimum, maximum, options.
#define POWER_ROWS(ROW) \
    ROW(&can, BOOL_R, "can", 1, 1, 0, 1, nullptr) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1, nullptr) \
    ROW(&plugged, BOOL_R, "plugged", 0, 0, 0, 1, nullptr) \
    ROW(&charging, BOOL_R, "charging", 0, 0, 0, 1, nullptr) \
    ROW(&battery_level, FP_R, "battery_level", 0, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&time_left, FP_R, "time_left", 0, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&time_max, FP_R, "time_max", 0, 0, -F_MAX, F_MAX, nullptr) \
    ROW(&cpu_state_read_trig, BOOL, "cpu_state_read_trig", 1, 0, 0, 1, nullptr) \
    ROW(&cpu_throttle_ac_asked, SYM, "cpu_throttle_ac_asked", 1, 0, 0, 1, throttle_names) \
    ROW(&cpu_throttle_dc_asked, SYM, "cpu_throttle_dc_asked", 1, 0, 0, 1, throttle_names) \
    ROW(&cpu_throttle_trig, BOOL, "cpu_throttle_trig", 1, 0, 0, 1, nullptr) \
    ROW(&cpu_throttle_ac, SYM_R, "cpu_throttle_ac", 0, 0, 0, 1, throttle_names) \
    ROW(&cpu_throttle_dc, SYM_R, "cpu_throttle_dc", 0, 0, 0, 1, throttle_names) \
    ROW(&cpu_state_plugged_min_asked, FP, "cpu_state_plugged_min_asked", 1, 0, 0, 1, nullptr) \
    ROW(&cpu_state_plugged_max_asked, FP, "cpu_state_plugged_max_asked", 0, 1, 0, 1, nullptr) \
    ROW(&cpu_state_plugged_trig, BOOL, "cpu_state_plugged_trig", 1, 0, 0, 1, nullptr) \
    ROW(&cpu_state_plugged_min, FP_R, "cpu_state_plugged_min", -1, -1, -F_MAX, F_MAX, nullptr) \
    ROW(&cpu_state_plugged_max, FP_R, "cpu_state_plugged_max", -1, -1, -F_MAX, F_MAX, nullptr) \
    ROW(&cpu_state_battery_min_asked, FP, "cpu_state_battery_min_asked", 1, 0, 0, 1, nullptr) \
    ROW(&cpu_state_battery_max_asked, FP, "cpu_state_battery_max_asked", 0, 1, 0, 1, nullptr) \
    ROW(&cpu_state_battery_trig, BOOL, "cpu_state_battery_trig", 1, 0, 0, 1, nullptr) \
    ROW(&cpu_state_battery_min, FP_R, "cpu_state_battery_min", -1, -1, -F_MAX, F_MAX, nullptr) \
    ROW(&cpu_state_battery_max, FP_R, "cpu_state_battery_max", -1, -1, -F_MAX, F_MAX, nullptr) \
    ROW(&display_brightness_plugged_asked, FP, "display_brightness_plugged_asked", 0, 1, 0, 1, nullptr) \
    ROW(&display_brightness_battery_asked, FP, "display_brightness_battery_asked", 0, 1, 0, 1, nullptr) \
    ROW(&display_brightness_trig, BOOL, "display_brightness_trig", 1, 0, 0, 1, nullptr) \
    ROW(&display_brightness_plugged, FP_R, "display_brightness_plugged", -1, -1, -F_MAX, F_MAX, nullptr) \
    ROW(&display_brightness_battery, FP_R, "display_brightness_battery", -1, -1, -F_MAX, F_MAX, nullptr)

// Drops the storage argument, because expressions such as &can have a meaning only inside a member
// function. param_bind expands the same list for the addresses, so row i here and address i there
// belong together.
const c_param_def power_params[] = {
#define POWER_DEF(storage, type, name, def, ina, min, max, options) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, options),
    POWER_ROWS(POWER_DEF)
#undef POWER_DEF
};
// Adding or removing a row means changing PARAM_NB in the header too.
static_assert(sizeof(power_params) / sizeof(power_params[0]) == c_power_master::PARAM_NB,
              "the power master has 28 rows");

// A fraction as the whole percent the scheme stores (cut toward zero).
UINT32 percent_of(FLOAT32 fraction)
{
    const FLOAT32 p = fraction * 100.0f;
    // 0.5 gives 50 and 0.999 gives 99. Zero and below are caught first, since converting a
    // negative float to an unsigned integer is undefined. Nothing here caps the top; the asked
    // rows declare a range of 0 to 1.
    return p <= 0 ? 0u : static_cast<UINT32>(p);
}

// The scheme of one update: fetched by the first step that needs it; a step
// that can't have it says so (also on a system without power schemes, no
// service set) and the next step asks again. The print layer bounds the
// repeats.
struct scheme_session {
    // Valid only while fetched is true. There is no destructor: update() releases it.
    void* scheme = nullptr;
    bool fetched = false;
    // Success is remembered and failure is not. With no services set, the first update of a first
    // instance prints the error twice: once for the throttle step, once for the read-back.
    bool get()
    {
        if (fetched)
            return true;
        if (power_scheme.get_active != nullptr && power_scheme.get_active(&scheme)) {
            fetched = true;
            return true;
        }
        print_error("PowerGetActiveScheme() failed.");
        return false;
    }
    // A missing service gives false, so the caller prints the same message as for a refused write.
    // Call it only after get() succeeded.
    bool write(C_PCHAR subgroup, C_PCHAR setting, bool ac, UINT32 value) const
    {
        return power_scheme.write && power_scheme.write(scheme, subgroup, setting, ac, value);
    }
    // The setting into *out (percent x 0.01 when scaled); *out unchanged on
    // failure.
    void read(C_PCHAR subgroup, C_PCHAR setting, bool ac, FLOAT32* out) const
    {
        // Read into a local first, so a failed call can't disturb the row. A stored 40 becomes
        // 0.4.
        UINT32 v = 0;
        if (power_scheme.read && power_scheme.read(scheme, subgroup, setting, ac, &v))
            *out = static_cast<FLOAT32>(v) * 0.01f;
    }
    // The type of out picks the overload: FLOAT32 rows get a fraction, INT32 rows the raw number.
    // Changing a row's type therefore changes its scaling as well.
    void read(C_PCHAR subgroup, C_PCHAR setting, bool ac, INT32* out) const
    {
        UINT32 v = 0;
        if (power_scheme.read && power_scheme.read(scheme, subgroup, setting, ac, &v))
            *out = static_cast<INT32>(v);
    }
};

}  // namespace

c_factory_base* c_power_master::get_factory()
{
    // Built at the first call and shared from then on; naming the c_obj_ui factory here puts this
    // type under it.
    static c_factory<c_power_master> factory("power_master", c_obj_ui::get_factory(),
                                             "Power Master", "power_master", nullptr);
    return &factory;
}

c_power_master::c_power_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(power_params, PARAM_NB);
    // The count has to include this object already, so 1 means no other instance is alive. An
    // instance made beside a living one leaves both triggers off and so writes nothing by itself.
    // This comes after param_init_with, whose table lists 0 as the initial value of both rows.
    if (_factory && _factory->nb_obj == 1) {
        cpu_state_read_trig = true;
        cpu_throttle_trig = true;
    }
}

c_power_master::~c_power_master()
{
    // Only the registered instance clears the pointer; the end of any other one leaves it as it
    // is.
    if (instance == this)
        instance = nullptr;
}

void c_power_master::param_bind()
{
    // Takes the first argument of each row, as an address within this object. The order is that of
    // power_params because both come from POWER_ROWS.
    void* const values[] = {
#define POWER_VALUE(storage, ...) storage,
        POWER_ROWS(POWER_VALUE)
#undef POWER_VALUE
    };
    // The smaller count keeps the loop inside both the parameter list and the address array.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_power_master::apply_status(const system_power_status& status)
{
    // An unknown line status (255) has bit 0 set: read as mains.
    plugged = (status.ac_line & 1) != 0;
    // Bit 8 means charging: a flag of 9 is 8 + 1 and counts. 255 means unknown and has that bit
    // set too, so it is excluded first.
    charging = status.battery_flag != 255 && (status.battery_flag & 8) != 0;
    battery_level = static_cast<FLOAT32>(status.battery_percent) * 0.01f;
    // -1 means the time is unknown; it shows as 0, so 0 doesn't tell an unknown time from none
    // left.
    time_left = status.life_time == -1 ? 0.0f : static_cast<FLOAT32>(status.life_time);
    time_max = status.full_life_time == -1 ? 0.0f : static_cast<FLOAT32>(status.full_life_time);
}

void c_power_master::update()
{
    // Triggers set while inactive are kept and run at the first update after it is switched on.
    if (!_active)
        return;
    system_power_status status;
    system_power_status_read(&status, status_root);
    apply_status(status);

    // One session per call. Without a trigger the scheme is never fetched, and a normal frame only
    // reads the status.
    scheme_session s;
    // The trigger goes off even when the scheme or a write fails, so a request is tried once and
    // not repeated each frame. Mains and battery are written separately; a failure of one doesn't
    // stop the other.
    if (cpu_throttle_trig) {
        if (s.get()) {
            if (!s.write(SUBGROUP_PROCESSOR, SETTING_THROTTLE, true, static_cast<UINT32>(cpu_throttle_ac_asked)))
                print_error("Couldn't set Processor Throttle Plugged In");
            if (!s.write(SUBGROUP_PROCESSOR, SETTING_THROTTLE, false, static_cast<UINT32>(cpu_throttle_dc_asked)))
                print_error("Couldn't set Processor Throttle on Battery");
        }
        // Asks for the read-back further down in this same call, which is why that block has to
        // come after the writes.
        cpu_state_read_trig = true;
        cpu_throttle_trig = false;
    }
    if (cpu_state_plugged_trig) {
        if (s.get()) {
            // The ac argument true selects the mains value; an asked 0.5 is written as 50.
            if (!s.write(SUBGROUP_PROCESSOR, SETTING_STATE_MIN, true, percent_of(cpu_state_plugged_min_asked)))
                print_error("Couldn't set Minimum Processor State Plugged In");
            if (!s.write(SUBGROUP_PROCESSOR, SETTING_STATE_MAX, true, percent_of(cpu_state_plugged_max_asked)))
                print_error("Couldn't set Maximum Processor State Plugged In");
        }
        cpu_state_read_trig = true;
        cpu_state_plugged_trig = false;
    }
    // The battery side of the step above, with its own trigger, so either side can be changed
    // alone.
    if (cpu_state_battery_trig) {
        if (s.get()) {
            if (!s.write(SUBGROUP_PROCESSOR, SETTING_STATE_MIN, false, percent_of(cpu_state_battery_min_asked)))
                print_error("Couldn't set Minimum Processor State on Battery");
            if (!s.write(SUBGROUP_PROCESSOR, SETTING_STATE_MAX, false, percent_of(cpu_state_battery_max_asked)))
                print_error("Couldn't set Maximum Processor State on Battery");
        }
        cpu_state_read_trig = true;
        cpu_state_battery_trig = false;
    }
    // One trigger covers both mains and battery here, unlike the processor state.
    if (display_brightness_trig) {
        if (s.get()) {
            if (!s.write(SUBGROUP_VIDEO, SETTING_BRIGHTNESS, true, percent_of(display_brightness_plugged_asked)))
                print_error("Couldn't set Display Brightness when Plugged");
            if (!s.write(SUBGROUP_VIDEO, SETTING_BRIGHTNESS, false, percent_of(display_brightness_battery_asked)))
                print_error("Couldn't set Display Brightness on Battery");
        }
        cpu_state_read_trig = true;
        display_brightness_trig = false;
    }
    // Runs on request or after any write step. A row whose read fails keeps its earlier value, -1
    // for the state and brightness rows if none has succeeded yet. The rows show what the scheme
    // holds, so an asked 0.999 written as 99 comes back as 0.99.
    if (cpu_state_read_trig) {
        if (s.get()) {
            s.read(SUBGROUP_PROCESSOR, SETTING_STATE_MIN, true, &cpu_state_plugged_min);
            s.read(SUBGROUP_PROCESSOR, SETTING_STATE_MAX, true, &cpu_state_plugged_max);
            s.read(SUBGROUP_PROCESSOR, SETTING_STATE_MIN, false, &cpu_state_battery_min);
            s.read(SUBGROUP_PROCESSOR, SETTING_STATE_MAX, false, &cpu_state_battery_max);
            s.read(SUBGROUP_VIDEO, SETTING_BRIGHTNESS, true, &display_brightness_plugged);
            s.read(SUBGROUP_VIDEO, SETTING_BRIGHTNESS, false, &display_brightness_battery);
            s.read(SUBGROUP_PROCESSOR, SETTING_THROTTLE, true, &cpu_throttle_ac);
            s.read(SUBGROUP_PROCESSOR, SETTING_THROTTLE, false, &cpu_throttle_dc);
        }
        // Cleared on failure as well, so a system without power schemes isn't asked again every
        // frame.
        cpu_state_read_trig = false;
    }
    // Only a fetched scheme needs this, and a read-back alone gets here too. Activation comes
    // before release because it still uses the handle. On Windows, changed settings of the active
    // scheme take effect when it is made active again.
    if (s.fetched) {
        if (power_scheme.set_active)
            power_scheme.set_active(s.scheme);
        if (power_scheme.release)
            power_scheme.release(s.scheme);
    }
}
