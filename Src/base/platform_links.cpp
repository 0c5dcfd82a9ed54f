// The base folder's links into the platform layer (platform_links.h).
// Plugged once at start, before other threads; the lines come from any thread.
#include "base/platform_links.h"

#include "base/print.h"
#include "base/spy.h"
#include "platform/library_logs.h"
#include "platform/system_context.h"
#include "platform/system_error.h"

namespace {

void report_line(INT32 kind, C_PCHAR line)
{
    switch (kind) {
    case PLATFORM_REPORT_ERROR:
        print_error("%s", line);
        break;
    case PLATFORM_REPORT_GOOD_NEWS:
        print_good_news("%s", line);
        break;
    case PLATFORM_REPORT_BAD_NEWS:
        print_bad_news("%s", line);
        break;
    case PLATFORM_REPORT_BREAK:
        debug_break("%s", line);
        break;
    default:
        print_debug("%s", line);
        break;
    }
}

void report_keyed_line(INT32 kind, C_PCHAR key, C_PCHAR line)
{
    print_keyed keyed(key);
    report_line(kind, line);
}

// The hook is unplugged once the program's other statics have ended, just
// before the print layer's own (priority 101, made first): the libraries'
// destructors that run after the program's then write to the standard
// error, not into a print layer that is gone.
struct unplug_at_end {
    unplug_at_end() = default;
    unplug_at_end(const unplug_at_end&) = delete;
    unplug_at_end& operator=(const unplug_at_end&) = delete;
    ~unplug_at_end()
    {
        platform_report_keys_end_hook = nullptr;
        platform_report_keyed_hook = nullptr;
        platform_report_hook = nullptr;
    }
};
__attribute__((init_priority(102))) unplug_at_end unplug;

}  // namespace

void base_platform_plug()
{
    platform_report_hook = &report_line;
    platform_report_keyed_hook = &report_keyed_line;
    platform_report_keys_end_hook = &print_repeats_end_keys;
    // The libraries' own logs come through the report hook too.
    system_library_logs_route();
    context_service.swap_range_push = [] { PUSH_RANGE_DIRECT("SWAP", 0xFFFF8000u); };
    context_service.swap_range_pop = [] { POP_RANGE_DIRECT(); };
}
