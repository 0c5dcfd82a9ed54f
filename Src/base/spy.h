#pragma once
// Profiling ranges and timed waits. Ranges go to the NVIDIA Tools Extension
// library when it is installed (looked up at start); every call site works
// without it, at the cost of one byte test.
#include <atomic>
#include "base/text_helpers.h"
#include "base/types.h"

// Switches (parameters of the time-buffer master). Written by the view thread
// and by parameter edits, read by every thread that opens a range: atomics,
// which the parameters reach through their address as plain bytes and words.
extern std::atomic<bool> nsight_started;       // the tools library and its four entry points were found
extern std::atomic<bool> nsight_active;        // user switch for ordinary ranges
extern std::atomic<bool> nsight_active_event;  // user switch for event ranges (waits, sleeps, message loop)
extern std::atomic<bool> spy_ranges_on;        // nsight_active && nsight_started
extern std::atomic<bool> spy_event_ranges_on;  // nsight_active_event && nsight_started
extern std::atomic<INT32> spy_stack_check;     // nesting depth of open ranges
extern std::atomic<bool> spy_stack_check_use_atomic;
extern std::atomic<INT32> spy_stack_atomic;
extern std::atomic<bool> spy_print_frame_trig; // one-shot: print the ranges of the next whole frame
extern std::atomic<bool> spy_print;            // print every push and pop as a debug line
static_assert(sizeof(std::atomic<bool>) == sizeof(bool) && sizeof(std::atomic<INT32>) == sizeof(INT32) &&
                  std::atomic<bool>::is_always_lock_free && std::atomic<INT32>::is_always_lock_free,
              "the switches are parameters read and written as plain bytes and words");

// Event-attribute record of the tools library (48 bytes).
struct nvtx_event_attributes {
    UINT16 version;        // 1
    UINT16 size;           // 48
    UINT32 category;       // 0
    INT32 color_type;      // 1: ARGB
    UINT32 color;
    INT32 payload_type;    // 0
    INT32 reserved0;
    UINT64 payload;        // 0
    INT32 message_type;    // 1: ASCII
    const char* message;
};
static_assert(sizeof(nvtx_event_attributes) == 48, "tools library record is 48 bytes");

typedef int (*nvtxRangePushEx_Pfn)(const nvtx_event_attributes* attributes);
typedef int (*nvtxRangePush_Pfn)(const char* message);
typedef int (*nvtxRangePop_Pfn)();
typedef void (*nvtxMarkA_Pfn)(const char* message);

// The tools library, kept loaded for the life of the process, and its entry
// points (null until found).
extern void* hLibNSight;
extern nvtxRangePushEx_Pfn nvtxRangePushEx_dyn;
extern nvtxRangePush_Pfn nvtxRangePush_dyn;
extern nvtxRangePop_Pfn nvtxRangePop_dyn;
extern nvtxMarkA_Pfn nvtxMarkA_dyn;
// Templates of the records handed to the library: ordinary and Lua ranges,
// and event ranges. Each push hands over its own copy with its colour and name.
extern nvtx_event_attributes spy_range_attributes;
extern nvtx_event_attributes spy_event_attributes;

// Linux name of the tools library.
constexpr const char* NSIGHT_LIBRARY_NAME = "libnvToolsExt.so.1";

void spy_range_push(C_PCHAR name, UINT32 color);
void spy_range_pop();
void spy_event_range_push(C_PCHAR name, UINT32 color);
void spy_event_range_pop();

#define PUSH_RANGE_DIRECT(name, color)                              \
    do {                                                            \
        if (spy_ranges_on.load(std::memory_order_relaxed))          \
            spy_range_push((name), (color));                        \
    } while (0)
#define POP_RANGE_DIRECT()                                          \
    do {                                                            \
        if (spy_ranges_on.load(std::memory_order_relaxed))          \
            spy_range_pop();                                        \
    } while (0)
#define PUSH_RANGE_EVENT(name, color)                               \
    do {                                                            \
        if (spy_event_ranges_on.load(std::memory_order_relaxed))    \
            spy_event_range_push((name), (color));                  \
    } while (0)
#define POP_RANGE_EVENT()                                           \
    do {                                                            \
        if (spy_event_ranges_on.load(std::memory_order_relaxed))    \
            spy_event_range_pop();                                  \
    } while (0)

bool spy_ranges_enabled();
bool spy_event_ranges_enabled();

// An ordinary range for the length of a scope: closed on every way out of
// it, an exception included (OpenCV's calls throw). Any thread.
class spy_range_scope {
public:
    spy_range_scope(C_PCHAR name, UINT32 color) : open_(spy_ranges_on.load(std::memory_order_relaxed))
    {
        if (open_)
            spy_range_push(name, color);
    }
    ~spy_range_scope()
    {
        if (open_)
            spy_range_pop();
    }
    spy_range_scope(const spy_range_scope&) = delete;
    spy_range_scope& operator=(const spy_range_scope&) = delete;

private:
    bool open_;
};

// The time buffers' master (object/tbuf.h), plugged by its folder at start
// (tbuf_plug): spy::c_init makes it, spy::new_frame updates it. While a
// pointer is null that step is skipped.
struct spy_time_buffer_services {
    void (*create)() = nullptr;
    void (*update)() = nullptr;
};
extern spy_time_buffer_services spy_tbuf_service;

namespace spy {
void c_init();
void new_frame();
// Recomputes spy_ranges_on and spy_event_ranges_on from the switches; run at
// each frame start and after the switches were loaded.
void update_switches();
}  // namespace spy
namespace nsight {
// Loads the tools library (the real one unless a name is given) and its
// entry points; ranges stay off when any is missing.
void init(C_PCHAR library_name = NSIGHT_LIBRARY_NAME);
// Test hook: takes the given entry points in place of the library's and, when
// all four are given, finishes the start as init does.
void bind_entry_points(nvtxRangePushEx_Pfn push_ex, nvtxRangePush_Pfn push, nvtxRangePop_Pfn pop,
                       nvtxMarkA_Pfn mark);
}

// Script side of the ranges (the Lua table qvk.spy checks the arguments and
// calls these). Colours are addressed 1 to 32.
constexpr int SPY_LUA_COLOR_COUNT = 32;
extern const UINT32 spy_lua_colors[SPY_LUA_COLOR_COUNT];
void spy_lua_push_range(C_PCHAR name, int color_index);
void spy_lua_pop_range();
void spy_lua_add_mark(C_PCHAR text);

// Timed waits, each inside an event range.
// Waits for a waitable object (see platform/event.h) with a timeout in ms
// (WAIT_INFINITE_QVK: no timeout); returns WAIT_OBJECT_0_QVK (0) when
// signalled, WAIT_TIMEOUT_QVK (258) otherwise, WAIT_FAILED_QVK for no object.
class c_waitable;
constexpr UINT32 WAIT_OBJECT_0_QVK = 0;
constexpr UINT32 WAIT_TIMEOUT_QVK = 258;
constexpr UINT32 WAIT_FAILED_QVK = 0xFFFFFFFFu;
constexpr UINT32 WAIT_INFINITE_QVK = 0xFFFFFFFFu;
UINT32 wait_for_object(c_waitable* handle, UINT32 timeout_ms, C_PCHAR range_name);
void sleep_alertable(UINT32 milliseconds, C_PCHAR range_name);
void sleep_milliseconds(INT64 milliseconds, C_PCHAR range_name);
void sleep_microseconds(INT64 microseconds);
