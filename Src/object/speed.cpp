// Frame-time meters, their user-interface object and the master switches
// (speed.h). A meter belongs to the thread that runs its object.
#include "object/speed.h"

#include <cmath>
#include <cstdio>

#include "base/clock.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"

// Times work between start and stop, folds each duration into statistics that restart after 100
// samples, and derives rates and averages only when asked. The speed master's update turns its
// switches into run_effective and print_effective, which the meters read through this pointer.
// While it is null, meters built with print_on measure nothing, and the others still measure but
// print no timing lines. c_speed_ui copies a meter's computed values into its own parameters.
c_speed_master* g_speed_master = nullptr;

namespace {

// The largest finite 32-bit float, used as a parameter limit where the value should have no
// practical bound.
constexpr FLOAT32 FP32_SPAN = 3.4028235e38f;

bool master_runs()
{
    // Reads the result of the master's last update, not its raw run switch, so a change takes
    // effect at the next update.
    return g_speed_master && g_speed_master->run_effective;
}

bool master_prints()
{
    return g_speed_master && g_speed_master->print_effective;
}

// The meter's master switch is on (true when it has none).
bool master_switch_on(bool c_speed_master::*master_switch)
{
    // A meter that names a switch counts as off while there is no master.
    return master_switch == nullptr || (g_speed_master && g_speed_master->*master_switch);
}

FLOAT32 master_print_limit()
{
    // Without a master the limit is 0, and since a duration is not negative, no line is held back.
    return g_speed_master ? g_speed_master->print_limit : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// c_speed

c_speed::c_speed(bool print_on_, INT32 indent_, bool* enable_, C_PCHAR name_, c_obj_ui* owner_)
    : enable(enable_), print_on(print_on_), name(name_ ? name_ : ""), indent(indent_), owner(owner_)
{
}

// enable and owner are borrowed and not freed here. Both are read when a timing line is printed,
// so they must stay valid as long as the meter is used.
c_speed::~c_speed() = default;

void c_speed::start()
{
    // Only meters with print_on depend on the master. Clearing running makes the matching stop
    // return 0 and add no sample.
    if (print_on && !master_runs()) {
        running = false;
        return;
    }
    running = true;
    start_stamp = clock_counter();
}

// The sum is kept in 32 bits of microseconds, so a full run of 100 samples fits while they average
// below about 42.9 seconds.
bool c_speed::accumulate(UINT32 e)
{
    total += e;
    count += 1;
    last = e;
    // Two separate tests, because the first sample after a reset must set both ends: min starts at
    // the highest value and max at 0.
    if (e < min)
        min = e;
    if (e > max)
        max = e;
    // The report reads min, max and total, so it has to come before the reset. last survives the
    // reset.
    if (count >= SPEED_SAMPLE_NB) {
        if (report_on)
            print_frame_rate();
        reset();
        return true;
    }
    return false;
}

UINT32 c_speed::stop()
{
    if (!running)
        return 0;
    stop_stamp = clock_counter();
    const UINT32 e = qpc_delta_us(stop_stamp, start_stamp);
    accumulate(e);
    // Only marks the derived values stale; compute does the divisions when somebody needs them.
    dirty = true;
    // The run's master print flag, the meter's own enable and its named master switch must all
    // agree before a line is printed.
    if (print_on && master_prints() && (enable == nullptr || *enable) && master_switch_on(master_switch))
        print_timing();
    return e;
}

// Returns 1 to 99 for the first samples of a run and 0 for the hundredth, which restarts it.
UINT32 c_speed::add_sample(UINT32 microseconds)
{
    if (accumulate(microseconds))
        return 0;
    return count;
}

void c_speed::compute()
{
    if (!dirty)
        return;
    // After a reset total is 0, and the test avoids dividing by it. Four samples totalling 80000
    // microseconds give 4 x 1000000 / 80000 = 50 frames per second.
    fps_average = total ? static_cast<FLOAT32>(static_cast<FLOAT64>(count) * 1000000.0 / total) : 0.0f;
    fps_last = last ? static_cast<FLOAT32>(1000000.0 / last) : 0.0f;
    last_seconds = last * 0.000001;
    last_ms = last_seconds * 1000.0;
    // With the same four samples, 0.001 / 4 x 80000 gives 20 ms.
    average_ms = count ? 0.001 / count * total : 0.0;
    dirty = false;
}

void c_speed::get_ui_text(o_str& target, bool show, bool on)
{
    // The figures win over "ON" whenever the master runs. Samples of 16667 microseconds each show
    // as "16.67 60.0".
    if (show && master_runs()) {
        compute();
        char text[64];
        std::snprintf(text, sizeof text, "%.2f %.1f", last_ms, static_cast<FLOAT64>(fps_average));
        target.set(text);
    } else if (show && on) {
        target.set("ON");
    } else {
        target.clear();
    }
}

void c_speed::print_timing()
{
    compute();
    // A duration equal to the limit is still printed; only shorter ones are dropped.
    if (last_ms < master_print_limit())
        return;
    const C_PCHAR tabs = speed_indent_tabs(indent);
    // A prefix replaces the owner's label. Without one, the owner's label is used, followed by its
    // folder when it has a file location.
    if (prefix.len > 0)
        ::print_timing("%s%s %s : %.4f ms", tabs, prefix.c_str(), name.c_str(), last_ms);
    else if (owner == nullptr)
        ::print_timing("%s %s : %.4f ms", tabs, name.c_str(), last_ms);
    else if (owner->_file_location)
        ::print_timing("%s%s\\%s %s : %.4f ms", tabs, owner->get_label(), owner->_file_location->dir.c_str(),
                       name.c_str(), last_ms);
    else
        ::print_timing("%s%s %s : %.4f ms", tabs, owner->get_label(), name.c_str(), last_ms);
}

void c_speed::print_rate_line(C_PCHAR label, UINT32 x)
{
    const FLOAT64 seconds = x * 0.000001;
    ::print_debug("%s : MilSec %.1f, Frame %.1f  ->%.1f->%.1f", label ? label : "", x * 0.001, 1000000.0 / x,
                  refresh_a / std::ceil(refresh_a * seconds), refresh_b / std::ceil(refresh_b * seconds));
}

void c_speed::print_frame_rate()
{
    ::print_debug("Frame Rate\n");
    // The longest duration is the slowest frame, so max goes with "Slower" and min with "Faster".
    print_rate_line("Slower ", max);
    print_rate_line("Average", count ? total / count : 0);
    print_rate_line("Faster ", min);
}

void c_speed::reset()
{
    // Starts at the highest value so that the next sample replaces it.
    min = 0xFFFFFFFFu;
    total = 0;
    count = 0;
    max = 0;
    reset_refresh();
}

void c_speed::reset_refresh()
{
    refresh_a = 76;
    refresh_b = 50;
}

// Returns a pointer into one constant string of 31 tabs, placed so that the wanted number remains
// before the terminator: level 3 gives tabs + 28. The caller must not free it.
C_PCHAR speed_indent_tabs(INT32 level)
{
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr INT32 most = static_cast<INT32>(sizeof(tabs) - 1);
    static_assert(most == 31, "31 tabs at most");
    // Points at the terminator, which is an empty string.
    if (level <= 0)
        return tabs + most;
    if (level > most)
        level = most;
    return tabs + (most - level);
}

// ---------------------------------------------------------------------------
// The render meter

namespace {
c_speed* render_meter_instance = nullptr;
}

// Built on first use with print_on off, so it measures whatever the master says and prints no
// timing lines.
c_speed* render_meter()
{
    if (render_meter_instance == nullptr)
        render_meter_instance = new c_speed(false, 0, nullptr, "render", nullptr);
    return render_meter_instance;
}

// Pointers obtained earlier from render_meter are invalid after this. Clearing the variable lets
// the next call build a new meter.
void render_meter_release()
{
    delete render_meter_instance;
    render_meter_instance = nullptr;
}

void render_meter_print()
{
    c_speed* meter = render_meter();
    // add_sample does not mark the derived values stale, so it is done here to make compute run.
    meter->dirty = true;
    meter->compute();
    meter->print_rate_line("Rendering", meter->last);
}

bool render_meter_report_on()
{
    return render_meter()->report_on;
}

bool render_meter_toggle_report()
{
    c_speed* meter = render_meter();
    meter->report_on = !meter->report_on;
    return meter->report_on;
}

// ---------------------------------------------------------------------------
// c_speed_ui

namespace {
constexpr INT32 LOCKED_FP32 = param_type::Fp32 | PARAM_TYPE_LOCKED;
// The rows, one per parameter: the storage its value is bound to (null: none),
// then type, name, default, initial value, minimum, maximum and the rest of
// the description.
#define SPEED_UI_PARAMS_ROWS(ROW) \
    ROW(&interval, LOCKED_FP32, "interval", 0, 0, -FP32_SPAN, FP32_SPAN) \
    ROW(&interval_avg, LOCKED_FP32, "interval_avg", 0, 0, -FP32_SPAN, FP32_SPAN) \
    ROW(&fps, LOCKED_FP32, "fps", 0, 0, -FP32_SPAN, FP32_SPAN) \
    ROW(&fps_avg, LOCKED_FP32, "fps_avg", 0, 0, -FP32_SPAN, FP32_SPAN)

// The row list is expanded twice: here without the storages, which are members and need an object,
// and in param_bind with the storages alone. Sharing one list keeps both arrays in the same order.
const c_param_def speed_ui_params[] = {
#define SPEED_UI_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    SPEED_UI_PARAMS_ROWS(SPEED_UI_PARAMS_DEF)
#undef SPEED_UI_PARAMS_DEF
};
constexpr INT32 SPEED_UI_PARAM_NB = static_cast<INT32>(sizeof(speed_ui_params) / sizeof(speed_ui_params[0]));

// The rows, one per parameter: the storage its value is bound to (null: none),
// then type, name, default, initial value, minimum, maximum and the rest of
// the description.
#define SPEED_MASTER_PARAMS_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 0, 0, 0, 1) \
    ROW(&run, param_type::Bool, "run", 0, 0, 0, 1) \
    ROW(&run_trig, param_type::Bool, "run_trig", 0, 0, 0, 1) \
    ROW(&print_trig, param_type::Bool, "print_trig", 0, 0, 0, 1) \
    ROW(&print_run, param_type::Bool, "print_run", 0, 0, 0, 1) \
    ROW(&print_limit, param_type::Fp32, "print_limit", 0, 0, 0, FP32_SPAN) \
    ROW(&print_module, param_type::Bool, "print_module", 0, 0, 0, 1) \
    ROW(&print_group, param_type::Bool, "print_group", 0, 0, 0, 1) \
    ROW(&print_layer, param_type::Bool, "print_layer", 0, 0, 0, 1) \
    ROW(&print_bdd, param_type::Bool, "print_bdd", 0, 0, 0, 1)

const c_param_def speed_master_params[] = {
#define SPEED_MASTER_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    SPEED_MASTER_PARAMS_ROWS(SPEED_MASTER_PARAMS_DEF)
#undef SPEED_MASTER_PARAMS_DEF
};
constexpr INT32 SPEED_MASTER_PARAM_NB =
    static_cast<INT32>(sizeof(speed_master_params) / sizeof(speed_master_params[0]));

// Points parameters 1 .. n at the given storages.
void bind_values(c_params& params, void* const* values, INT32 n)
{
    // Never binds more values than the object has parameters.
    if (params.nb < n)
        n = params.nb;
    for (INT32 i = 0; i < n; ++i)
        params.get_param(i)->value = values[i];
}
}  // namespace

c_factory_base* c_speed_ui::get_factory()
{
    // Built at the first call. Fetching the base factory as an argument ensures that the parent
    // exists before this one.
    static c_factory<c_speed_ui> factory("speed_ui", c_obj_ui::get_factory(), "Speed", "speed_ui", nullptr);
    return &factory;
}

c_speed_ui::c_speed_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(speed_ui_params, SPEED_UI_PARAM_NB);
}

c_speed_ui::~c_speed_ui() = default;

void c_speed_ui::update()
{
    // With no meter attached, the values shown last stay as they are.
    if (speed == nullptr)
        return;
    speed->compute();
    interval = static_cast<FLOAT32>(speed->last_ms);
    fps = speed->fps_last;
    fps_avg = speed->fps_average;
    interval_avg = static_cast<FLOAT32>(speed->average_ms);
}

void c_speed_ui::param_bind()
{
    void* const values[] = {
#define SPEED_UI_PARAMS_VALUE(storage, ...) storage,
        SPEED_UI_PARAMS_ROWS(SPEED_UI_PARAMS_VALUE)
#undef SPEED_UI_PARAMS_VALUE
    };
    bind_values(_params, values, SPEED_UI_PARAM_NB);
}

// ---------------------------------------------------------------------------
// c_speed_master

c_factory_base* c_speed_master::get_factory()
{
    static c_factory<c_speed_master> factory("speed_master", c_obj_ui::get_factory(), "Speed Master",
                                             "speed_master", nullptr);
    return &factory;
}

c_speed_master::c_speed_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The first master wins. A later one is an ordinary object whose flags the meters do not read,
    // and it does not take over when the first one goes.
    if (g_speed_master == nullptr)
        g_speed_master = this;
    param_init_with(speed_master_params, SPEED_MASTER_PARAM_NB);
}

c_speed_master::~c_speed_master()
{
    if (g_speed_master == this)
        g_speed_master = nullptr;
}

void c_speed_master::update()
{
    // Both results are cleared first, so an inactive master stops running and printing. Triggers
    // set meanwhile stay pending, because the return comes before they are cleared.
    run_effective = false;
    print_effective = false;
    if (!_active)
        return;
    print_effective = print_run;
    // Printing needs fresh measurements, so a print trigger also triggers a run. With run and
    // print_run off, it turns both results on until the next update.
    if (print_trig) {
        run_trig = true;
        print_effective = true;
    }
    run_effective = run;
    if (run_trig)
        run_effective = true;
    // Triggers are one-shot: each is used by a single active update.
    print_trig = false;
    run_trig = false;
}

void c_speed_master::param_bind()
{
    void* const values[] = {
#define SPEED_MASTER_PARAMS_VALUE(storage, ...) storage,
        SPEED_MASTER_PARAMS_ROWS(SPEED_MASTER_PARAMS_VALUE)
#undef SPEED_MASTER_PARAMS_VALUE
    };
    bind_values(_params, values, SPEED_MASTER_PARAM_NB);
}
