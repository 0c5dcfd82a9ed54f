// The profiler links: ranges and marks of the tools library, the frame
// marks and the print switches. Ranges from any thread; the start and the
// frame marks on the view thread.
#include "base/spy.h"

#include <cstdint>
#include <thread>

#include "base/print.h"
#include "platform/event.h"
#include "platform/library.h"

std::atomic<bool> nsight_started{false};
std::atomic<bool> nsight_active{false};
std::atomic<bool> nsight_active_event{false};
std::atomic<bool> spy_ranges_on{false};
std::atomic<bool> spy_event_ranges_on{false};
std::atomic<INT32> spy_stack_check{0};
std::atomic<bool> spy_stack_check_use_atomic{false};
std::atomic<INT32> spy_stack_atomic{0};
std::atomic<bool> spy_print_frame_trig{false};
std::atomic<bool> spy_print{false};

void* hLibNSight = nullptr;
nvtxRangePushEx_Pfn nvtxRangePushEx_dyn = nullptr;
nvtxRangePush_Pfn nvtxRangePush_dyn = nullptr;
nvtxRangePop_Pfn nvtxRangePop_dyn = nullptr;
nvtxMarkA_Pfn nvtxMarkA_dyn = nullptr;
nvtx_event_attributes spy_range_attributes{};
nvtx_event_attributes spy_event_attributes{};

// Four groups of eight (intensity 0xFF, 0xC0, 0x7F, 0x40): black, red, green,
// yellow, blue, magenta, cyan, white (grey in the darker groups).
const UINT32 spy_lua_colors[SPY_LUA_COLOR_COUNT] = {
    0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
    0xFF000000, 0xFFC00000, 0xFF00C000, 0xFFC0C000, 0xFF0000C0, 0xFFC000C0, 0xFF00C0C0, 0xFFC0C0C0,
    0xFF000000, 0xFF7F0000, 0xFF007F00, 0xFF7F7F00, 0xFF00007F, 0xFF7F007F, 0xFF007F7F, 0xFF7F7F7F,
    0xFF000000, 0xFF400000, 0xFF004000, 0xFF404000, 0xFF000040, 0xFF400040, 0xFF004040, 0xFF404040,
};

// Built at program load and destroyed at exit; it does nothing else.
class c_memory_leak_detector_wrapper {
public:
    virtual ~c_memory_leak_detector_wrapper() = default;
};
c_memory_leak_detector_wrapper memory_leak_detector_wrapper;

namespace {
constexpr UINT32 COLOR_WAIT = 0xFF00FFFF;
constexpr UINT32 COLOR_SLEEP = 0xFF00C0C0;

// Changes the depth of open ranges; gives the new depth.
INT32 depth_change(INT32 delta)
{
    if (spy_stack_check_use_atomic) {
        const INT32 depth = spy_stack_atomic.fetch_add(delta) + delta;
        spy_stack_check = depth;
        return depth;
    }
    return spy_stack_check.fetch_add(delta) + delta;
}

// Hands the tool a record of its own, built from the shared template, so
// pushes from several threads keep their colour and name apart.
void range_push(const nvtx_event_attributes& model, C_PCHAR name, UINT32 color)
{
    nvtxRangePushEx_Pfn push = nvtxRangePushEx_dyn;
    if (push == nullptr) {
        debug_break("PUSH_RANGE_DIRECT() nvtxRangePushEx_dyn is NULL !!!, message is \"%s\"",
                    name ? name : "");
        return;
    }
    nvtx_event_attributes record = model;
    record.color = color;
    record.message = name;
    push(&record);
    const INT32 depth = depth_change(1);
    if (spy_print)
        print_debug("%d %s", depth, name ? name : "");
}

void range_pop()
{
    nvtxRangePop_Pfn pop = nvtxRangePop_dyn;
    if (pop == nullptr) {
        debug_break("POP_RANGE_DIRECT() nvtxRangePop_dyn is NULL !!!");
        return;
    }
    pop();
    const INT32 depth = depth_change(-1);
    if (spy_print)
        print_debug("%d", depth);
}

void attributes_init(nvtx_event_attributes* record)
{
    *record = nvtx_event_attributes{};
    record->version = 1;
    record->size = static_cast<UINT16>(sizeof(nvtx_event_attributes));
    record->color_type = 1;
    record->color = 0xFF000000;
    record->message_type = 1;
}

// Last step of a successful start: both records ready, markers on.
void markers_available()
{
    attributes_init(&spy_range_attributes);
    attributes_init(&spy_event_attributes);
    nsight_started = true;
    print_good_news("Yes >> NSight Custom markers available !");
}

// now + count * unit nanoseconds, saturating at the largest 64-bit value.
INT64 instant_after(INT64 count, INT64 unit_ns)
{
    const INT64 now = system_monotonic_ns();
    if (count > (INT64_MAX - now) / unit_ns)
        return INT64_MAX;
    return now + count * unit_ns;
}
}  // namespace

void spy_range_push(C_PCHAR name, UINT32 color)
{
    if (!spy_ranges_on)
        return;
    range_push(spy_range_attributes, name, color);
}

void spy_range_pop()
{
    if (!spy_ranges_on)
        return;
    range_pop();
}

void spy_event_range_push(C_PCHAR name, UINT32 color)
{
    if (!spy_event_ranges_on)
        return;
    range_push(spy_event_attributes, name, color);
}

void spy_event_range_pop()
{
    if (!spy_event_ranges_on)
        return;
    range_pop();
}

bool spy_ranges_enabled()
{
    return spy_ranges_on;
}

bool spy_event_ranges_enabled()
{
    return spy_event_ranges_on;
}

spy_time_buffer_services spy_tbuf_service;

namespace spy {
void c_init()
{
    // Prints "Will do obj_get( g_tbuf_master )", creates the time-buffer
    // master when it does not exist and moves it under "NODE_PREF".
    if (spy_tbuf_service.create)
        spy_tbuf_service.create();
    nsight::init();
}

void update_switches()
{
    spy_ranges_on = nsight_active && nsight_started;
    spy_event_ranges_on = nsight_active_event && nsight_started;
}

void new_frame()
{
    if (spy_print_frame_trig) {
        if (spy_print) {
            spy_print_frame_trig = false;
            spy_print = false;
            print_debug("SPY NEW frame : End print.");
        } else {
            spy_print = true;
            print_debug("SPY NEW frame : Begin print.");
        }
    } else if (spy_print) {
        print_debug("SPY NEW frame.");
    }
    update_switches();
    // The time buffers are stamped and updated while their master is active.
    if (spy_tbuf_service.update)
        spy_tbuf_service.update();
}
}  // namespace spy

namespace nsight {
void init(C_PCHAR library_name)
{
    print_good_news("nsight::init()");
    nsight_started = false;
    spy_ranges_on = false;
    spy_event_ranges_on = false;
    if (library_name == nullptr)
        library_name = NSIGHT_LIBRARY_NAME;

    void* library = system_library_open(library_name);
    if (library == nullptr) {
        // The tools library comes with NVIDIA's CUDA kit, which most Linux
        // machines lack: its absence is the normal case, said once at the
        // start as bad news (a clean start prints no error line); the
        // ranges stay off.
        print_bad_news("No NSight Tool dll found : %s", library_name);
        return;
    }
    hLibNSight = library;  // never freed
    print_good_news("NSight : Will try to load lib %s", library_name);

    nvtxRangePushEx_dyn = reinterpret_cast<nvtxRangePushEx_Pfn>(system_library_symbol(hLibNSight, "nvtxRangePushEx"));
    if (nvtxRangePushEx_dyn == nullptr) {
        print_error("Error>> NSight dll doesn't havenvtxRangePushEx_dyn = (nvtxRangePushEx_Pfn) GetProcAddress( hLibNSight, \"nvtxRangePushEx\" )");
        return;
    }
    nvtxRangePush_dyn = reinterpret_cast<nvtxRangePush_Pfn>(system_library_symbol(hLibNSight, "nvtxRangePushA"));
    if (nvtxRangePush_dyn == nullptr) {
        print_error("Error>> NSight dll doesn't havenvtxRangePush_dyn = (nvtxRangePush_Pfn) GetProcAddress( hLibNSight, \"nvtxRangePushA\" )");
        return;
    }
    nvtxRangePop_dyn = reinterpret_cast<nvtxRangePop_Pfn>(system_library_symbol(hLibNSight, "nvtxRangePop"));
    if (nvtxRangePop_dyn == nullptr) {
        print_error("Error>> NSight dll doesn't havenvtxRangePop_dyn = (nvtxRangePop_Pfn) GetProcAddress( hLibNSight, \"nvtxRangePop\" )");
        return;
    }
    nvtxMarkA_dyn = reinterpret_cast<nvtxMarkA_Pfn>(system_library_symbol(hLibNSight, "nvtxMarkA"));
    if (nvtxMarkA_dyn == nullptr) {
        print_error("Error>> NSight dll doesn't havenvtxMarkA_dyn = (nvtxMarkA_Pfn) GetProcAddress( hLibNSight, \"nvtxMarkA\" )");
        return;
    }

    markers_available();
}

void bind_entry_points(nvtxRangePushEx_Pfn push_ex, nvtxRangePush_Pfn push, nvtxRangePop_Pfn pop,
                       nvtxMarkA_Pfn mark)
{
    nsight_started = false;
    spy_ranges_on = false;
    spy_event_ranges_on = false;
    nvtxRangePushEx_dyn = push_ex;
    nvtxRangePush_dyn = push;
    nvtxRangePop_dyn = pop;
    nvtxMarkA_dyn = mark;
    if (push_ex && push && pop && mark)
        markers_available();
}
}  // namespace nsight

void spy_lua_push_range(C_PCHAR name, int color_index)
{
    if (!spy_ranges_on)
        return;
    if (name == nullptr) {
        print_error("spy_lua_push_range() null name");
        return;
    }
    UINT32 color = spy_lua_colors[0];
    if (color_index >= 1 && color_index <= SPY_LUA_COLOR_COUNT)
        color = spy_lua_colors[color_index - 1];
    else
        print_error("spy_lua_push_range() colour index %d outside 1 to %d, black used for \"%s\"",
                    color_index, SPY_LUA_COLOR_COUNT, name);
    range_push(spy_range_attributes, name, color);
}

void spy_lua_pop_range()
{
    if (!spy_ranges_on)
        return;
    range_pop();
}

void spy_lua_add_mark(C_PCHAR text)
{
    if (!spy_ranges_on)
        return;
    if (nvtxMarkA_dyn == nullptr) {
        debug_break("POP_RANGE_DIRECT() nvtxMarkA_dyn is NULL !!!, mark is \"%s\"", text ? text : "");
        return;
    }
    nvtxMarkA_dyn(text ? text : "");
}

UINT32 wait_for_object(c_waitable* handle, UINT32 timeout_ms, C_PCHAR range_name)
{
    PUSH_RANGE_EVENT(range_name, COLOR_WAIT);
    UINT32 result = WAIT_FAILED_QVK;
    if (handle == nullptr)
        print_error("wait_for_object() null handle for \"%s\"", range_name ? range_name : "");
    else
        result = handle->wait(timeout_ms) ? WAIT_OBJECT_0_QVK : WAIT_TIMEOUT_QVK;
    POP_RANGE_EVENT();
    return result;
}

void sleep_alertable(UINT32 milliseconds, C_PCHAR range_name)
{
    PUSH_RANGE_EVENT(range_name, COLOR_SLEEP);
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        system_sleep_until_ns(instant_after(milliseconds, 1000000));
    POP_RANGE_EVENT();
}

void sleep_milliseconds(INT64 milliseconds, C_PCHAR range_name)
{
    PUSH_RANGE_EVENT(range_name, COLOR_SLEEP);
    if (milliseconds > 0)
        system_sleep_until_ns(instant_after(milliseconds, 1000000));
    POP_RANGE_EVENT();
}

void sleep_microseconds(INT64 microseconds)
{
    PUSH_RANGE_EVENT("sleep serial", COLOR_SLEEP);
    if (microseconds > 0)
        system_sleep_until_ns(instant_after(microseconds, 1000));
    POP_RANGE_EVENT();
}
