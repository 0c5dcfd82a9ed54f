// The display information object: its 128 parameters bound to the window
// rectangle and the process-wide screen records, the refresh from the
// display's monitor list, and the monitor power triggers. View thread only.
#include "ui/display_info.h"

#include <algorithm>

#include "base/print.h"
#include "files/env/app_helpers.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/monitor_ddc.h"
#include "platform/monitors.h"

// Everything published here lives in a shared array of seven records, and the parameters point
// straight at the fields of those records, so a refresh shows up without copying values. The
// per-frame update refreshes first when asked, refilling the records in place, sorting them and
// clearing the unused tail, and then consumes the power triggers. A trigger on a single screen
// goes through a DDC/CI handle found lazily by EDID, while the desktop record's triggers call the
// platform's functions for the whole display. Each refresh drops the handles, so the next power
// request looks for them again.
c_display_info* c_display_info::instance = nullptr;
// Parameters hold the addresses of fields inside these elements. Once bound, the vector must not
// grow, shrink or be reassigned; records are only changed in place, and sorting moves contents
// between fixed slots.
std::vector<display_screen> screen_info;

namespace {

constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 LOCKED_BOOL = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 LOCKED_I32 = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 LOCKED_STR = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;

const char* const sort_names[3] = {"NO", "BY_X", "BY_Y"};

// Each row: storage, type, name, default, initial, minimum, maximum, options.
#define DISPLAY_HEAD_ROWS(ROW) \
    ROW(&update_trig, BOOL, "update_trig", 0, 1, 0, 1, nullptr) \
    ROW(&sort, param_type::Symbolic, "sort", 1, 0, 0, 2, sort_names) \
    ROW(&just_updated, LOCKED_BOOL, "just_updated", 0, 0, 0, 1, nullptr) \
    ROW(&screen_nb, LOCKED_I32, "screen_nb", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&window_left, LOCKED_I32, "window_left", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&window_right, LOCKED_I32, "window_right", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&window_top, LOCKED_I32, "window_top", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&window_bottom, LOCKED_I32, "window_bottom", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&window_sx, LOCKED_I32, "window_sx", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&window_sy, LOCKED_I32, "window_sy", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(nullptr, GROUP, "Display...", 9, 0, 0, 0, nullptr) \
    ROW(&screen_info[0].left, LOCKED_I32, "display_left", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[0].right, LOCKED_I32, "display_right", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[0].top, LOCKED_I32, "display_top", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[0].bottom, LOCKED_I32, "display_bottom", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[0].sx, LOCKED_I32, "display_sx", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[0].sy, LOCKED_I32, "display_sy", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[0].off_trig, BOOL, "display_trig_off", 1, 0, 0, 1, nullptr) \
    ROW(&screen_info[0].standby_trig, BOOL, "display_trig_standby", 1, 0, 0, 1, nullptr) \
    ROW(&screen_info[0].on_trig, BOOL, "display_trig_on", 1, 0, 0, 1, nullptr)

// The group row's default, 17, is the number of rows that follow it and belong to the group, just
// as "Display..." carries 9. Adding or removing a row means changing that number, PARAM_NB and the
// total checked below.
#define DISPLAY_SCREEN_ROWS(ROW, N) \
    ROW(nullptr, GROUP, "screen_" #N "...", 17, 0, 0, 0, nullptr) \
    ROW(&screen_info[N].os_id, LOCKED_I32, "screen_" #N "_os_id", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].primary, LOCKED_BOOL, "screen_" #N "_primary", 0, 0, 0, 1, nullptr) \
    ROW(&screen_info[N].duplicate, LOCKED_BOOL, "screen_" #N "_duplicate", 0, 0, 0, 1, nullptr) \
    ROW(&screen_info[N].device_name, LOCKED_STR, "screen_" #N "_device_name", 0, 0, 0, 0, nullptr) \
    ROW(&screen_info[N].monitor_name, LOCKED_STR, "screen_" #N "_monitor_name", 0, 0, 0, 0, nullptr) \
    ROW(&screen_info[N].left, LOCKED_I32, "screen_" #N "_left", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].right, LOCKED_I32, "screen_" #N "_right", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].top, LOCKED_I32, "screen_" #N "_top", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].bottom, LOCKED_I32, "screen_" #N "_bottom", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].sx, LOCKED_I32, "screen_" #N "_sx", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].sy, LOCKED_I32, "screen_" #N "_sy", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].dpi_x, LOCKED_I32, "screen_" #N "_dpi_x", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].dpi_y, LOCKED_I32, "screen_" #N "_dpi_y", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].scale, LOCKED_I32, "screen_" #N "_scale", 0, 0, I32_MIN, I32_MAX, nullptr) \
    ROW(&screen_info[N].off_trig, BOOL, "screen_" #N "_off_trig", 1, 0, 0, 1, nullptr) \
    ROW(&screen_info[N].standby_trig, BOOL, "screen_" #N "_standby_trig", 1, 0, 0, 1, nullptr) \
    ROW(&screen_info[N].on_trig, BOOL, "screen_" #N "_on_trig", 1, 0, 0, 1, nullptr)

// One list is expanded twice, once into definitions and once into storage addresses, so entry i of
// both always describes the same parameter. The total is 20 head rows plus 6 screens of 18 rows,
// which gives 128.
#define DISPLAY_ROWS(ROW) \
    DISPLAY_HEAD_ROWS(ROW) \
    DISPLAY_SCREEN_ROWS(ROW, 1) \
    DISPLAY_SCREEN_ROWS(ROW, 2) \
    DISPLAY_SCREEN_ROWS(ROW, 3) \
    DISPLAY_SCREEN_ROWS(ROW, 4) \
    DISPLAY_SCREEN_ROWS(ROW, 5) \
    DISPLAY_SCREEN_ROWS(ROW, 6)

// This expansion drops the storage column, so the table needs no object even though the rows name
// member fields; param_bind expands the same rows for the addresses.
const c_param_def display_params[] = {
#define DISPLAY_DEF(storage, type, name, def, ina, min, max, options) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, options),
    DISPLAY_ROWS(DISPLAY_DEF)
#undef DISPLAY_DEF
};

static_assert(sizeof(display_params) / sizeof(display_params[0]) == c_display_info::PARAM_NB,
              "the display information has 128 rows");

void ensure_records()
{
    // Only the first call resizes. Later calls leave the elements where they are, which keeps the
    // bound addresses valid.
    if (screen_info.size() != 7)
        screen_info.resize(7);
}

// The DDC/CI handles are looked for once per refresh, at the first power
// request of a screen: finding the monitors on their buses takes the
// library a while, which a program that never asks should not pay.
bool handles_sought = false;

void say_query_failed(INT32 status)
{
    print_error("in %s(), problem calling GetPhysicalMonitorsFromHMONITOR() : %s",
                "`anonymous-namespace'::monitor_enum_proc", monitor_ddc::api.status_text(status).c_str());
}

// Gives each screen record the handle of the DDC/CI monitor that has its
// EDID. Without the library no screen has one, which the power requests
// say themselves.
void seek_handles()
{
    if (handles_sought)
        return;
    // Set before the attempt, so a missing library or a failed listing is not tried again at each
    // power request; a refresh or the object's end clears it.
    handles_sought = true;
    std::vector<monitor_ddc::display_entry> displays;
    const INT32 status = monitor_ddc::api.list(displays);
    if (status == monitor_ddc::STATUS_NO_LIBRARY)
        return;
    if (status != 0) {
        say_query_failed(status);
        return;
    }
    std::vector<std::vector<UINT8>> edids;
    // Unfilled records add their empty EDID too, so that entry i - 1 of the result always belongs
    // to record i.
    for (INT32 i = 1; i <= c_display_info::SCREEN_MAX; i++)
        edids.push_back(screen_info[static_cast<size_t>(i)].edid);
    const std::vector<INT32> found = monitor_ddc::match_by_edid(edids, displays);
    for (INT32 i = 1; i <= c_display_info::SCREEN_MAX; i++) {
        const INT32 at = found[static_cast<size_t>(i - 1)];
        display_screen& record = screen_info[static_cast<size_t>(i)];
        // A negative index means no monitor matched. A record that already holds a handle keeps
        // it, since overwriting the pointer would lose the open handle.
        if (at < 0 || record.physical != nullptr)
            continue;
        void* handle = nullptr;
        const INT32 opened = monitor_ddc::api.open(displays[static_cast<size_t>(at)].ref, &handle);
        if (opened != 0) {
            say_query_failed(opened);
            continue;
        }
        record.physical = handle;
    }
}

// One kind of power request: the record's trigger as a pointer to member, the message when there
// is no handle, the mode value to send, and the name used in the error text. With it, one loop
// serves all three triggers.
struct power_request {
    bool display_screen::*trigger;
    C_PCHAR no_handle;
    UINT8 mode;
    C_PCHAR name;
};
const power_request power_requests[3] = {
    {&display_screen::off_trig, "can't Turn Off Monitor with a 0 Handle", monitor_ddc::POWER_OFF, "Monitor Off"},
    {&display_screen::standby_trig, "can't set Monitor to Stand By with a 0 Handle", monitor_ddc::POWER_STANDBY,
     "Monitor Standby"},
    {&display_screen::on_trig, "can't Turn On Monitor with a 0 Handle", monitor_ddc::POWER_ON, "Monitor On"},
};

// Looks for the handles first if this has not been done since the last refresh, then sends the
// mode to the one monitor. A record without a handle, including an unfilled one, only gets the
// error message.
void power_request_run(display_screen& record, const power_request& request)
{
    seek_handles();
    if (record.physical == nullptr) {
        print_error("%s", request.no_handle);
        return;
    }
    const INT32 status = monitor_ddc::api.set_vcp(record.physical, monitor_ddc::FEATURE_POWER_MODE, request.mode);
    if (status != 0)
        print_error("%s, Windows error : %s", request.name, monitor_ddc::api.status_text(status).c_str());
}

}  // namespace

void display_screen::reset()
{
    os_id = 0;
    duplicate = primary = false;
    // The handle has to be closed before the pointer is cleared, as the record holds the only
    // copy.
    if (physical != nullptr)
        monitor_ddc::api.close(physical);
    monitor = physical = nullptr;
    edid.clear();
    left = bottom = right = top = sx = sy = 0;
    device_name.set("");
    monitor_name.set("");
    scale = 100;
    dpi_x = dpi_y = 0;
    off_trig = standby_trig = on_trig = false;
}

INT32 display_scale_of_dpi(INT32 dpi)
{
    if (dpi <= 0)
        return 100;
    // Adding 48, half of 96, rounds to the nearest percent in integer division: 110 DPI gives
    // 11048 / 96 = 115, where plain truncation would give 114.
    return (dpi * 100 + 48) / 96;
}

// Compares four edges in turn: left, right, top, bottom, or for mode 2 top, bottom, left, right.
// The first difference decides. With equal rectangles the original comes before its duplicate, and
// two records alike in everything compare false both ways, as std::sort requires.
bool display_screen_before(const display_screen& a, const display_screen& b, INT32 sort)
{
    const INT32 ka[4] = {sort == 2 ? a.top : a.left, sort == 2 ? a.bottom : a.right, sort == 2 ? a.left : a.top,
                         sort == 2 ? a.right : a.bottom};
    const INT32 kb[4] = {sort == 2 ? b.top : b.left, sort == 2 ? b.bottom : b.right, sort == 2 ? b.left : b.top,
                         sort == 2 ? b.right : b.bottom};
    for (INT32 i = 0; i < 4; i++)
        if (ka[i] != kb[i])
            return ka[i] < kb[i];
    return !a.duplicate && b.duplicate;
}

INT32 display_screens_fill(const monitor_list& list)
{
    ensure_records();
    // Both the next slot to fill and the result. Two monitors of which the first has one clone
    // fill records 1, 2 and 3, and 4 is returned.
    INT32 count = 1;
    for (INT32 i = 1; i <= list.count && count <= c_display_info::SCREEN_MAX; i++) {
        const monitor_record m = list.at(i);
        // The monitor's own output, then each clone: one physical monitor each.
        const INT32 outputs = 1 + static_cast<INT32>(m.clones.size());
        for (INT32 o = 0; o < outputs && count <= c_display_info::SCREEN_MAX; o++, count++) {
            display_screen& record = screen_info[static_cast<size_t>(count)];
            record.reset();
            // Numbered before any sorting, so the enumeration order can still be read from the
            // record after it has moved to another slot.
            record.os_id = count;
            record.duplicate = o > 0;
            // The first monitor of the list counts as primary, and its clones take the flag as
            // well.
            record.primary = i == 1;
            record.left = m.left;
            record.top = m.top;
            record.right = m.right;
            record.bottom = m.bottom;
            record.sx = m.right - m.left;
            record.sy = m.bottom - m.top;
            const monitor_output* clone = o > 0 ? &m.clones[static_cast<size_t>(o - 1)] : nullptr;
            record.edid = clone ? clone->edid : m.edid;
            record.device_name.set(m.device_name.c_str());
            record.monitor_name.set(clone ? clone->monitor_name.c_str() : m.monitor_name.c_str());
            // A clone has its own EDID and name, but takes its DPI and scale from the monitor it
            // repeats.
            record.dpi_x = monitor_dpi(m.width, m.width_mm);
            record.dpi_y = monitor_dpi(m.height, m.height_mm);
            record.scale = display_scale_of_dpi(record.dpi_x);
        }
    }
    return count;
}

c_factory_base* c_display_info::get_factory()
{
    static c_factory<c_display_info> factory("display_info", c_obj_ui::get_factory(), "Display infos", "display_info",
                                             nullptr);
    return &factory;
}

c_display_info::c_display_info(c_factory_base* factory) : c_obj_ui(factory)
{
    // The records must exist before the parameters are set up, because binding takes the addresses
    // of their fields.
    ensure_records();
    for (display_screen& record : screen_info)
        record.reset();
    param_init_with(display_params, PARAM_NB);
}

c_display_info::~c_display_info()
{
    // Only the registered object clears the pointer; another one ending leaves it alone.
    if (instance == this)
        instance = nullptr;
    // The DDC/CI handles end with the object that opened them.
    for (display_screen& record : screen_info) {
        if (record.physical != nullptr)
            monitor_ddc::api.close(record.physical);
        record.physical = nullptr;
    }
    handles_sought = false;
}

void c_display_info::param_bind()
{
    // Binding needs the full parameter array, as the loop below writes to all 128 entries.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    ensure_records();
    // Group rows contribute a null address, having no value of their own.
    void* const values[] = {
#define DISPLAY_VALUE(storage, ...) storage,
        DISPLAY_ROWS(DISPLAY_VALUE)
#undef DISPLAY_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_display_info::refresh_screens()
{
    ensure_records();
    monitor_list list;
    monitors_enumerate(list);
    // The count comes from its own query and is not capped at the six records.
    screen_nb = screen_monitor_count();
    display_screen& desktop = screen_info[0];
    desktop.reset();
    desktop.left = screen_virtual_left();
    desktop.top = screen_virtual_top();
    INT32 width = screen_virtual_width();
    // A virtual size of zero or less falls back to the primary screen's size, separately for width
    // and height.
    if (width <= 0)
        width = screen_primary_width();
    INT32 height = screen_virtual_height();
    if (height <= 0)
        height = screen_primary_height();
    desktop.right = desktop.left + width;
    desktop.bottom = desktop.top + height;
    desktop.sx = width;
    desktop.sy = height;
    const INT32 count = display_screens_fill(list);
    if (sort == 1 || sort == 2) {
        const INT32 mode = sort;
        // Record 0, the desktop, stays in place, and count serves as the end since it is the first
        // unfilled slot: with 4, records 1 to 3 are sorted. They were all just reset and hold no
        // handles yet, so nothing open changes slots.
        std::sort(screen_info.begin() + 1, screen_info.begin() + count,
                  [mode](const display_screen& a, const display_screen& b) { return display_screen_before(a, b, mode); });
    }
    // Clears what an earlier, longer list left behind and closes any handles still held there.
    for (INT32 i = count; i <= SCREEN_MAX; i++)
        screen_info[static_cast<size_t>(i)].reset();
    handles_sought = false;
    just_updated = true;
}

void c_display_info::update()
{
    ensure_records();
    if (update_trig) {
        refresh_screens();
        update_trig = false;
    } else {
        // The flag therefore stays up from the refreshing update until the next one that does not
        // refresh.
        just_updated = false;
    }
    for (INT32 i = 1; i <= SCREEN_MAX; i++) {
        display_screen& record = screen_info[static_cast<size_t>(i)];
        for (const power_request& request : power_requests) {
            if (!(record.*request.trigger))
                continue;
            // Cleared before the request runs, so a monitor that fails to answer is asked once and
            // not again each frame.
            record.*request.trigger = false;
            power_request_run(record, request);
        }
    }
    // The desktop record has no monitor handle; its triggers act on all screens together and so
    // are kept out of the loop above.
    display_screen& all = screen_info[0];
    if (all.off_trig) {
        all.off_trig = false;
        monitor_power_off();
    }
    if (all.standby_trig) {
        all.standby_trig = false;
        monitor_power_low();
    }
    if (all.on_trig) {
        all.on_trig = false;
        monitor_power_on();
    }
}

// A move keeps the size and a resize keeps the top left corner. At x 100 with width 800 the right
// edge is 900; resizing to 1000 then makes it 1100.
void c_display_info::window_moved(INT32 x, INT32 y)
{
    window_left = x;
    window_top = y;
    window_right = x + window_sx;
    window_bottom = y + window_sy;
}

void c_display_info::window_resized(INT32 width, INT32 height)
{
    window_sx = width;
    window_sy = height;
    window_right = window_left + width;
    window_bottom = window_top + height;
}

void c_display_info::get_screen_rect(INT32 index, INT32* left, INT32* bottom, INT32* right, INT32* top, INT32* sx,
                                     INT32* sy) const
{
    // Stands in for an index out of range, so the caller gets zeros. The six output pointers are
    // written unconditionally and must not be null.
    display_screen none;
    const display_screen& r =
        index >= 0 && index < static_cast<INT32>(screen_info.size()) ? screen_info[static_cast<size_t>(index)] : none;
    *left = r.left;
    *bottom = r.bottom;
    *right = r.right;
    *top = r.top;
    *sx = r.sx;
    *sy = r.sy;
}
