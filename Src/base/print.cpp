// The print and log layer: levelled prints, the console history, colours and
// the remote copy of log lines (base/print.h). Any thread: one recursive lock
// covers the buffers, the history and the current colour.
#include "base/print.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>

#include "base/print_hold.h"
#include "base/print_prefix.h"
#include "platform/console.h"
#include "platform/event.h"
#include "platform/system_error.h"

bool print_send_to_net = false;
INT32 print_net_dst = 0;
bool print_receive_from_net = false;
bool print_to_console = true;
print_remote_services print_remote;

namespace {

const char* const TOO_LONG_NOTICE = "string too long : printed to stdout only";
const char* const NULL_FORMAT_TEXT = "HUH !!!! got a null string";
const char* const NULL_TEXT = "HUH !!!! got a null string to print";

const char* const PREFIX_ERROR = "!!! ERR-> ";
const char* const PREFIX_DEBUG = "### DBG-> ";
const char* const PREFIX_VERBOSE = "### VERBOSE-> ";
const char* const PREFIX_GOOD_NEWS = "# Good NewS ---> ";
const char* const PREFIX_BAD_NEWS = "# Bad NewS ---> ";
const char* const PREFIX_UI = "### User Interface -> ";
const char* const PREFIX_NO_MEDIA = "# NO MEDIA-> ";
const char* const PREFIX_TIMING = "### TIMING->";
const char* const PREFIX_LUA = "# LUA : ";

// One lock for the message buffer, the remote-log buffer, the history and
// the current colour: a whole line is built and emitted under it. Made
// before the objects of every other file (so destroyed after them: their
// destructors print).
__attribute__((init_priority(101))) std::recursive_mutex print_mutex;

char message_buffer[PRINT_BUFFER_SIZE];
unsigned char remote_buffer[PRINT_BUFFER_SIZE + 4];

struct history_rec {
    char lines[PRINT_HISTORY_LINES][PRINT_HISTORY_LINE_SIZE];
    console_color_rec colors[PRINT_HISTORY_LINES];
    INT32 next;
    INT32 count;
};
history_rec history;

console_color_rec color_current = {0.f, 0.f, 0.f, false};
bool console_handle_fetched = false;
std::atomic<const char*> print_where{"Starting"};
std::atomic<const char*> print_where_layer{nullptr};

// The repeat rule (under print_mutex), its switch and clock; the number of
// lines with a count not told and the earliest time one is due, read
// without the lock by the frame's flush. The table is never destroyed: the
// static destructors print until the process ends.
c_print_hold& hold_table_get()
{
    static c_print_hold* table = new c_print_hold();
    return *table;
}
std::atomic<bool> hold_on{true};
std::atomic<INT64 (*)()> hold_clock{nullptr};
std::atomic<INT32> hold_untold{0};
std::atomic<INT64> hold_next_due{0};
// Depth of the print_unheld scopes of this thread.
thread_local int unheld_depth = 0;
// Depth of the print_asked scopes of this thread.
thread_local int asked_depth = 0;
// The key of the print_keyed scope of this thread (null: the line's text).
thread_local C_PCHAR hold_key = nullptr;
// The reports of the repeat rule: the start-up's (occasion 0, from
// print_repeats_start_up to the first frame), the last occasion given to a
// print_report scope, and the one of this thread's scope (-1: none).
std::atomic<bool> start_up_report{false};
std::atomic<INT64> occasion_last{0};
thread_local INT64 occasion_report = -1;

// The report a line is printed in: its scope's, the start-up's, or -1 (a
// frame's line, no report).
INT64 occasion_now()
{
    if (occasion_report >= 0)
        return occasion_report;
    return start_up_report.load(std::memory_order_relaxed) ? 0 : -1;
}

INT64 hold_now()
{
    INT64 (*clock)() = hold_clock.load(std::memory_order_relaxed);
    return clock ? clock() : system_monotonic_ns();
}

void hold_sync()
{
    hold_untold.store(hold_table_get().untold_lines(), std::memory_order_relaxed);
    hold_next_due.store(hold_table_get().next_due_ns(), std::memory_order_relaxed);
}

void hold_tell(const std::string& text, const console_color_rec& color, INT32 repeats);
console_color_rec color_of(console_color_fn color);

// Set while this thread sends a log line: prints made by the network layer
// meanwhile are shown locally only.
thread_local bool remote_sending = false;

char* line_current()
{
    return history.lines[history.next];
}

void history_advance()
{
    history.colors[history.next] = color_current;
    if (history.count < PRINT_HISTORY_LINES)
        history.count++;
    history.next = (history.next + 1) % PRINT_HISTORY_LINES;
}

void color_apply(const console_color_rec& rec, int attribute)
{
    color_current = rec;
    if (print_to_console)
        platform_console_set_attribute(attribute);
}

// The first use of the console sets the default colour.
void console_fetch()
{
    if (console_handle_fetched)
        return;
    console_handle_fetched = true;
    color_apply({0.f, 1.f, 0.f, false}, CONSOLE_FOREGROUND_GREEN | CONSOLE_FOREGROUND_INTENSITY);
}

// Copies text after length bytes of dst, cutting so that at most room - 1
// characters are held; gives the new length.
int append_cut(char* dst, int length, int room, const char* text)
{
    if (!text || length >= room - 1)
        return length;
    size_t n = strlen(text);
    size_t left = (size_t)(room - 1 - length);
    if (n > left)
        n = left;
    memcpy(dst + length, text, n);
    length += (int)n;
    dst[length] = 0;
    return length;
}

// The formatting step: formats into dst (room bytes with the NUL); when the
// text doesn't fit or formatting fails, the text goes to standard output and
// dst receives the notice. Gives the length left in dst, -1 when even the
// notice does not fit.
int format_into(char* dst, int room, const char* format, va_list args)
{
    if (!dst || room <= 0)
        return -1;
    if (!format)
        format = NULL_FORMAT_TEXT;
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(dst, (size_t)room, format, args);
    if (n >= 0 && n < room) {
        va_end(again);
        return n;
    }
    if (n >= 0) {
        char* whole = (char*)malloc((size_t)n + 1);
        if (whole) {
            vsnprintf(whole, (size_t)n + 1, format, again);
            platform_console_write_n(whole, (size_t)n);
            free(whole);
        }
    }
    va_end(again);
    size_t notice_length = strlen(TOO_LONG_NOTICE);
    if ((int)notice_length >= room) {
        dst[0] = 0;
        return -1;
    }
    memcpy(dst, TOO_LONG_NOTICE, notice_length + 1);
    return (int)notice_length;
}

// Writes prefix + text into the current line (a too long text goes to
// standard output, the line gets the notice) and emits it.
void line_prefixed_text(const char* prefix, const char* text)
{
    print_line_prefixed(prefix, "%s", text);
}

// The repeat rule asked before anything is sent or coloured: the line that
// first + second + text makes, in the colour of `color` (null: the current
// one), is built in the current line and admitted. False: it is only
// counted. True: it is printed, and the caller prints it under a
// print_unheld scope so that it is not asked again.
bool hold_admit_parts(const char* first, const char* second, const char* text, console_color_fn color)
{
    if (unheld_depth > 0 || !hold_on.load(std::memory_order_relaxed))
        return true;
    char* line = line_current();
    line[0] = 0;
    int length = append_cut(line, 0, PRINT_HISTORY_LINE_SIZE, first);
    length = append_cut(line, length, PRINT_HISTORY_LINE_SIZE, second);
    append_cut(line, length, PRINT_HISTORY_LINE_SIZE, text);
    const bool full =
        hold_table_get().admit(line, color ? color_of(color) : color_current, hold_now(), hold_tell, hold_key,
                               occasion_now());
    hold_sync();
    return full;
}

// The levelled print with the message formatted into the message buffer.
void leveled(int level, console_color_fn color, const char* prefix, const char* format, va_list args)
{
    print_guard guard;
    format_into(message_buffer, PRINT_BUFFER_SIZE, format, args);
    if (!hold_admit_parts(prefix, nullptr, message_buffer, color))
        return;
    print_unheld admitted;
    if (level > 0 && print_send_to_net)
        print_send_remote(level);
    if (color)
        color();
    line_prefixed_text(prefix, message_buffer);
    if (color)
        console_color_default();
}

// The error form: prefix, extra text and message joined straight into the
// line, cut at the line's room.
void joined(int level, console_color_fn color, const char* first, const char* second, const char* format,
            va_list args)
{
    print_guard guard;
    format_into(message_buffer, PRINT_BUFFER_SIZE, format, args);
    if (!hold_admit_parts(first, second, message_buffer, color))
        return;
    print_unheld admitted;
    if (level > 0 && print_send_to_net)
        print_send_remote(level);
    if (color)
        color();
    char* line = line_current();
    line[0] = 0;
    int length = append_cut(line, 0, PRINT_HISTORY_LINE_SIZE, first);
    length = append_cut(line, length, PRINT_HISTORY_LINE_SIZE, second);
    append_cut(line, length, PRINT_HISTORY_LINE_SIZE, message_buffer);
    print_line_emit();
    if (color)
        console_color_default();
}

// The levelled kinds: the level a remote copy is sent with (0: none), the
// colour of the line (null: the current one) and the prefix.
enum print_kind {
    PRINT_DEBUG, PRINT_VERBOSE, PRINT_VERBOSE_V, PRINT_VERBOSE_HIGHLIGHT, PRINT_GOOD_NEWS,
    PRINT_GOOD_NEWS_HIGHLIGHT, PRINT_BAD_NEWS, PRINT_UI, PRINT_NO_MEDIA, PRINT_TIMING,
    PRINT_LUA, PRINT_LUA_INVERSE, PRINT_LUA_DEBUG, PRINT_LUA_ERROR, PRINT_KIND_NB
};
struct print_kind_rec {
    int level;
    console_color_fn color;
    const char* prefix;
};
const print_kind_rec print_kinds[] = {
    {4, console_color_cyan, PREFIX_DEBUG},            // print_debug
    {0, nullptr, PREFIX_VERBOSE},                     // print_verbose
    {4, nullptr, PREFIX_VERBOSE},                     // print_verbose_v
    {0, console_color_green_bg, PREFIX_VERBOSE},      // print_verbose_highlight
    {1, nullptr, PREFIX_GOOD_NEWS},                   // print_good_news
    {2, console_color_green_bg, PREFIX_GOOD_NEWS},    // print_good_news_highlight
    {0, console_color_cyan, PREFIX_BAD_NEWS},         // print_bad_news
    {5, console_color_cyan, PREFIX_UI},               // print_ui
    {8, console_color_yellow, PREFIX_NO_MEDIA},       // print_no_media
    {0, console_color_cyan, PREFIX_TIMING},           // print_timing
    {9, console_color_yellow, PREFIX_LUA},            // print_lua
    {10, console_color_yellow_bg, PREFIX_LUA},        // print_lua_inverse
    {11, console_color_cyan, PREFIX_LUA},             // print_lua_debug
    {12, console_color_red, PREFIX_LUA},              // print_lua_error
};
static_assert(std::size(print_kinds) == PRINT_KIND_NB);

void print_kind_v(print_kind kind, C_PCHAR format, va_list args)
{
    const print_kind_rec& k = print_kinds[kind];
    leveled(k.level, k.color, k.prefix, format, args);
}

}  // namespace

// ---------------------------------------------------------------- levelled kinds

#define PRINT_KIND_FUNCTIONS(name, kind)           \
    void name(C_PCHAR format, ...)                 \
    {                                              \
        va_list args;                              \
        va_start(args, format);                    \
        print_kind_v(kind, format, args);          \
        va_end(args);                              \
    }
PRINT_KIND_FUNCTIONS(print_debug, PRINT_DEBUG)
PRINT_KIND_FUNCTIONS(print_verbose, PRINT_VERBOSE)
PRINT_KIND_FUNCTIONS(print_verbose_highlight, PRINT_VERBOSE_HIGHLIGHT)
PRINT_KIND_FUNCTIONS(print_good_news, PRINT_GOOD_NEWS)
PRINT_KIND_FUNCTIONS(print_good_news_highlight, PRINT_GOOD_NEWS_HIGHLIGHT)
PRINT_KIND_FUNCTIONS(print_bad_news, PRINT_BAD_NEWS)
PRINT_KIND_FUNCTIONS(print_ui, PRINT_UI)
PRINT_KIND_FUNCTIONS(print_no_media, PRINT_NO_MEDIA)
PRINT_KIND_FUNCTIONS(print_timing, PRINT_TIMING)
PRINT_KIND_FUNCTIONS(print_lua, PRINT_LUA)
PRINT_KIND_FUNCTIONS(print_lua_inverse, PRINT_LUA_INVERSE)
PRINT_KIND_FUNCTIONS(print_lua_debug, PRINT_LUA_DEBUG)
PRINT_KIND_FUNCTIONS(print_lua_error, PRINT_LUA_ERROR)
#undef PRINT_KIND_FUNCTIONS

void print_debug_v(C_PCHAR format, va_list args)
{
    print_kind_v(PRINT_DEBUG, format, args);
}

void print_verbose_v(C_PCHAR format, va_list args)
{
    print_kind_v(PRINT_VERBOSE_V, format, args);
}

void print_ui_v(C_PCHAR format, va_list args)
{
    print_kind_v(PRINT_UI, format, args);
}

// ---------------------------------------------------------------- lock

void print_lock()
{
    print_mutex.lock();
}

void print_unlock()
{
    print_mutex.unlock();
}

// ---------------------------------------------------------------- repeats

void print_repeats_hold(bool on)
{
    hold_on.store(on);
}

bool print_repeats_held()
{
    return hold_on.load();
}

void print_repeats_flush_due()
{
    // The first frame ends the start-up's report.
    if (start_up_report.load(std::memory_order_relaxed))
        start_up_report.store(false, std::memory_order_relaxed);
    // The rules of the sites beside the layer tell their counts on its pace.
    c_print_repeat::flush_due_every_rule();
    if (hold_untold.load(std::memory_order_relaxed) == 0)
        return;
    const INT64 now = hold_now();
    if (now < hold_next_due.load(std::memory_order_relaxed))
        return;
    print_guard guard;
    hold_table_get().flush_due(now, hold_tell);
    hold_sync();
}

void print_repeats_flush()
{
    c_print_repeat::flush_every_rule();
    print_guard guard;
    hold_table_get().flush(hold_tell);
    hold_sync();
}

void print_repeats_end_keys(C_PCHAR prefix)
{
    if (prefix == nullptr || *prefix == 0)
        return;
    print_guard guard;
    hold_table_get().end_keys(prefix, hold_tell);
    hold_sync();
}

void print_repeats_start_up()
{
    start_up_report.store(true);
}

void print_repeats_reset()
{
    start_up_report.store(false);
    print_guard guard;
    hold_table_get().reset();
    hold_sync();
}

INT64 print_repeats_now()
{
    return hold_now();
}

void print_repeats_clock(INT64 (*now_ns)())
{
    hold_clock.store(now_ns);
}

namespace {

// The counts still untold when the process ends (lines of the static
// destructors run after the quit path) are told, and lines printed after
// that are printed as they come. Made before the objects of every other
// file, so destroyed after them.
struct hold_end_rec {
    hold_end_rec() = default;
    hold_end_rec(const hold_end_rec&) = delete;
    hold_end_rec& operator=(const hold_end_rec&) = delete;
    ~hold_end_rec()
    {
        print_repeats_flush();
        hold_on.store(false);
    }
};
__attribute__((init_priority(101))) hold_end_rec hold_end;

}  // namespace

print_keyed::print_keyed(C_PCHAR key) : before_(hold_key)
{
    // The table copies the key when it keeps it.
    hold_key = key;
}

print_keyed::~print_keyed()
{
    hold_key = before_;
}

print_report::print_report() : before_(occasion_report)
{
    occasion_report = occasion_last.fetch_add(1, std::memory_order_relaxed) + 1;
}

print_report::~print_report()
{
    occasion_report = before_;
}

bool print_repeats_admit(C_PCHAR text, console_color_fn color)
{
    print_guard guard;
    return hold_admit_parts(text, nullptr, nullptr, color);
}

print_unheld::print_unheld()
{
    unheld_depth++;
}

print_unheld::~print_unheld()
{
    unheld_depth--;
}

print_asked::print_asked()
{
    asked_depth++;
}

print_asked::~print_asked()
{
    asked_depth--;
}

bool print_asked_now()
{
    return asked_depth > 0;
}

// ---------------------------------------------------------------- levelled prints

namespace {

// The error line of debug_break and debug_break_if, never sent to a peer.
void debug_break_v(C_PCHAR format, va_list args)
{
    print_guard guard;
    format_into(message_buffer, PRINT_BUFFER_SIZE, format, args);
    if (!hold_admit_parts(PREFIX_ERROR, nullptr, message_buffer, console_color_red))
        return;
    print_unheld admitted;
    console_color_red();
    line_prefixed_text(PREFIX_ERROR, message_buffer);
    console_color_default();
}

}  // namespace

void debug_break(C_PCHAR format, ...)
{
    if (!format) {
        print_error("!!! debug_break() Try to print empty string.");
        return;
    }
    va_list args;
    va_start(args, format);
    debug_break_v(format, args);
    va_end(args);
}

void debug_break_if(bool, C_PCHAR format, ...)
{
    if (!format) {
        print_error("!!! debug_break_if() Try to print empty string.");
        return;
    }
    va_list args;
    va_start(args, format);
    debug_break_v(format, args);
    va_end(args);
}

C_PCHAR print_error_prefix()
{
    return PREFIX_ERROR;
}

C_PCHAR print_debug_prefix()
{
    return PREFIX_DEBUG;
}

C_PCHAR print_ui_prefix()
{
    return PREFIX_UI;
}

void print_error_v(C_PCHAR extra, C_PCHAR format, va_list args)
{
    joined(3, console_color_red, PREFIX_ERROR, extra, format, args);
}

void print_error(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v(nullptr, format, args);
    va_end(args);
}

void print_error_prefixed(C_PCHAR extra, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_v(extra, format, args);
    va_end(args);
}

void print_error_where(C_PCHAR format, ...)
{
    print_guard guard;
    print_error("# in %s : ", get_print_where());
    va_list args;
    va_start(args, format);
    print_error_v(nullptr, format, args);
    va_end(args);
}

void print_verbose_where(C_PCHAR format, ...)
{
    print_guard guard;
    print_verbose("# in %s : ", get_print_where());
    va_list args;
    va_start(args, format);
    print_verbose_v(format, args);
    va_end(args);
}

void print_gl_v(int, C_PCHAR format, va_list args)
{
    joined(0, console_color_cyan, PREFIX_BAD_NEWS, "# OpenGL : ", format, args);
}

void print_prefixed_magenta_v(C_PCHAR prefix, C_PCHAR format, va_list args)
{
    leveled(0, console_color_magenta, prefix ? prefix : "# ", format, args);
}

void print_prefixed_magenta(C_PCHAR prefix, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v(prefix, format, args);
    va_end(args);
}

void print_leveled_v(int level, console_color_fn color, C_PCHAR prefix, C_PCHAR format, va_list args)
{
    leveled(level, color, prefix, format, args);
}

void print_switch(C_PCHAR name, C_PCHAR format, ...)
{
    print_guard guard;
    va_list args;
    va_start(args, format);
    format_into(message_buffer, PRINT_BUFFER_SIZE, format, args);
    va_end(args);
    std::string prefix = "# Switch ";
    prefix += name ? name : "";
    prefix += " to ";
    if (asked_depth > 0) {
        print_unheld asked;
        line_prefixed_text(prefix.c_str(), message_buffer);
        return;
    }
    line_prefixed_text(prefix.c_str(), message_buffer);
}

void print_switch_bool(C_PCHAR name, int flag)
{
    print_switch(name, "%s", (flag & 0xFF) ? "On." : "Off.");
}

void print_null_pointer(C_PCHAR function_name)
{
    print_debug("%s() called with a null pointer, returning", function_name ? function_name : "");
}

void print_good_news_no_newline(C_PCHAR text)
{
    print_guard guard;
    char* line = line_current();
    line[0] = 0;
    int length = append_cut(line, 0, PRINT_HISTORY_LINE_SIZE, PREFIX_GOOD_NEWS);
    append_cut(line, length, PRINT_HISTORY_LINE_SIZE, text ? text : NULL_TEXT);
    print_line_emit_no_newline();
}

// ---------------------------------------------------------------- unprefixed output

void print_raw(C_PCHAR format, ...)
{
    print_guard guard;
    va_list args;
    va_start(args, format);
    format_into(message_buffer, PRINT_BUFFER_SIZE, format, args);
    va_end(args);
    print_scratch_raw();
}

void print_word_list(C_PCHAR text)
{
    if (!text || !*text) {
        print_raw("!!! Try to print empty string.");
        return;
    }
    print_guard guard;
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            p++;
        const char* start = p;
        while (*p && *p != ' ')
            p++;
        size_t length = (size_t)(p - start);
        if (length == 0)
            continue;
        // A word of any length is printed whole: the message buffer holds it
        // when it fits, else the line is written from its own storage.
        std::string line = "#\t\t\t";
        line.append(start, length);
        line += '\n';
        if (line.size() < (size_t)PRINT_BUFFER_SIZE) {
            memcpy(message_buffer, line.c_str(), line.size() + 1);
            print_scratch_raw();
        } else {
            console_write(line.c_str());
        }
    }
}

void print_windows_error(C_PCHAR text)
{
    std::string error_text = get_last_error_string();
    print_error("%s, Windows error : %s", text ? text : "", error_text.c_str());
}

int print_format_v(C_PCHAR format, va_list args)
{
    print_guard guard;
    return format_into(message_buffer, PRINT_BUFFER_SIZE, format, args);
}

int print_format_into_v(char* buffer, int size, C_PCHAR format, va_list args)
{
    print_guard guard;
    return format_into(buffer, size, format, args);
}

const char* print_get_message()
{
    return message_buffer;
}

// ---------------------------------------------------------------- line primitives

void print_line_prefixed_v(C_PCHAR text, C_PCHAR format, va_list args)
{
    print_guard guard;
    char* line = line_current();
    line[0] = 0;
    int length = 0;
    if (text && *text)
        length = append_cut(line, 0, PRINT_HISTORY_LINE_SIZE, text);
    format_into(line + length, PRINT_HISTORY_LINE_SIZE - length, format, args);
    print_line_emit();
}

void print_line_prefixed(C_PCHAR prefix, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_line_prefixed_v(prefix, format, args);
    va_end(args);
}

void print_line_parts(C_PCHAR first, C_PCHAR second, C_PCHAR text)
{
    print_guard guard;
    char* line = line_current();
    line[0] = 0;
    int length = append_cut(line, 0, PRINT_HISTORY_LINE_SIZE, first);
    length = append_cut(line, length, PRINT_HISTORY_LINE_SIZE, second);
    append_cut(line, length, PRINT_HISTORY_LINE_SIZE, text ? text : NULL_TEXT);
    print_line_emit();
}

namespace {

// Writes the current line with its line end and advances the history.
void emit_now()
{
    const char* line = line_current();
    // Text and line end in one write: no other output comes between them.
    if (print_to_console)
        platform_console_write_line(line);
    platform_debugger_write(line);
    platform_debugger_write("\n");
    history_advance();
}

}  // namespace

void print_line_emit()
{
    print_guard guard;
    console_fetch();
    if (unheld_depth == 0 && hold_on.load(std::memory_order_relaxed)) {
        const bool full =
            hold_table_get().admit(line_current(), color_current, hold_now(), hold_tell, hold_key, occasion_now());
        hold_sync();
        if (!full)
            return;
    }
    emit_now();
}

void print_line_emit_no_newline()
{
    print_guard guard;
    console_write(line_current());
    history_advance();
}

void print_newline()
{
    print_guard guard;
    console_fetch();
    if (print_to_console)
        platform_console_write("\n");
    platform_debugger_write("\n");
    line_current()[0] = 0;
    history_advance();
}

void console_write(C_PCHAR text)
{
    if (!text)
        return;
    print_guard guard;
    console_fetch();
    if (print_to_console)
        platform_console_write(text);
    platform_debugger_write(text);
}

void print_scratch_raw()
{
    console_write(message_buffer);
}

void console_write_text(C_PCHAR text)
{
    if (!text)
        return;
    print_guard guard;
    console_fetch();
    if (print_to_console)
        platform_console_write(text);
}

char* print_line_current()
{
    return line_current();
}

// ---------------------------------------------------------------- console colours

void console_color_set(float red, float green, float blue, bool inverse, int attribute)
{
    print_guard guard;
    console_fetch();
    color_apply({red, green, blue, inverse}, attribute);
}

namespace {

// The console colours: the colour kept in the history, then the console
// attribute that shows it.
struct color_kind_rec {
    console_color_rec color;
    int attribute;
};
enum color_kind {
    COLOR_DEFAULT, COLOR_RED, COLOR_CYAN, COLOR_YELLOW, COLOR_MAGENTA, COLOR_WHITE,
    COLOR_GREEN_BG, COLOR_CYAN_BG, COLOR_YELLOW_BG, COLOR_RED_BG, COLOR_WHITE_BG, COLOR_KIND_NB
};
constexpr int FG_I = CONSOLE_FOREGROUND_INTENSITY;
constexpr int BG_I = CONSOLE_BACKGROUND_INTENSITY;
const color_kind_rec color_kinds[] = {
    {{0, 1, 0, false}, CONSOLE_FOREGROUND_GREEN | FG_I},                                                // default
    {{1, 0, 0, false}, CONSOLE_FOREGROUND_RED | FG_I},                                                  // red
    {{0, 1, 1, false}, CONSOLE_FOREGROUND_GREEN | CONSOLE_FOREGROUND_BLUE | FG_I},                      // cyan
    {{1, 1, 0, false}, CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_GREEN | FG_I},                       // yellow
    {{1, 0, 1, false}, CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_BLUE | FG_I},                        // magenta
    {{1, 1, 1, false}, CONSOLE_FOREGROUND_RED | CONSOLE_FOREGROUND_GREEN | CONSOLE_FOREGROUND_BLUE | FG_I},  // white
    {{0, 1, 0, true}, CONSOLE_BACKGROUND_GREEN | BG_I},                                                 // green_bg
    {{0, 1, 1, true}, CONSOLE_BACKGROUND_GREEN | CONSOLE_BACKGROUND_BLUE | BG_I},                       // cyan_bg
    {{1, 1, 0, true}, CONSOLE_BACKGROUND_RED | CONSOLE_BACKGROUND_GREEN | BG_I},                        // yellow_bg
    {{1, 0, 0, true}, CONSOLE_BACKGROUND_RED | BG_I},                                                   // red_bg
    {{1, 1, 1, true}, CONSOLE_BACKGROUND_RED | CONSOLE_BACKGROUND_GREEN | CONSOLE_BACKGROUND_BLUE | BG_I},  // white_bg
};
static_assert(std::size(color_kinds) == COLOR_KIND_NB);

void color_set(color_kind kind)
{
    const color_kind_rec& k = color_kinds[kind];
    console_color_set(k.color.red, k.color.green, k.color.blue, k.color.inverse, k.attribute);
}

// The console attribute that shows a colour record (the default one for a
// colour of no kind).
int attribute_of(const console_color_rec& color)
{
    for (const color_kind_rec& k : color_kinds)
        if (k.color.red == color.red && k.color.green == color.green && k.color.blue == color.blue &&
            k.color.inverse == color.inverse)
            return k.attribute;
    return color_kinds[COLOR_DEFAULT].attribute;
}

// The colour record a colour operation sets (the current one for an
// operation of no kind).
console_color_rec color_of(console_color_fn color)
{
    static const std::pair<console_color_fn, color_kind> kinds[] = {
        {console_color_default, COLOR_DEFAULT}, {console_color_red, COLOR_RED},
        {console_color_cyan, COLOR_CYAN},       {console_color_yellow, COLOR_YELLOW},
        {console_color_magenta, COLOR_MAGENTA}, {console_color_white, COLOR_WHITE},
        {console_color_green_bg, COLOR_GREEN_BG}, {console_color_cyan_bg, COLOR_CYAN_BG},
        {console_color_yellow_bg, COLOR_YELLOW_BG}, {console_color_red_bg, COLOR_RED_BG},
        {console_color_white_bg, COLOR_WHITE_BG},
    };
    static_assert(std::size(kinds) == COLOR_KIND_NB);
    for (const auto& [fn, kind] : kinds)
        if (fn == color)
            return color_kinds[kind].color;
    return color_current;
}

// The count line of a line held back: its text (cut to leave room for the
// count) and the count, in its colour. A line being built in the current
// slot is kept for its own emit, and the colour is put back.
void hold_tell(const std::string& text, const console_color_rec& color, INT32 repeats)
{
    char suffix[48];
    const int suffix_length = std::snprintf(suffix, sizeof suffix, " (repeated %d times)", repeats);
    const std::string kept = line_current();
    const console_color_rec color_before = color_current;
    color_apply(color, attribute_of(color));
    // Lines that are one to the rule (print_repeats_admit) tell their count
    // after the line they count and before what follows it.
    const size_t unit = text.find(PRINT_UNIT_SEPARATOR);
    const std::string head = text.substr(0, unit);
    char* line = line_current();
    line[0] = 0;
    int length = append_cut(line, 0, PRINT_HISTORY_LINE_SIZE - suffix_length, head.c_str());
    length = append_cut(line, length, PRINT_HISTORY_LINE_SIZE, suffix);
    if (unit != std::string::npos)
        append_cut(line, length, PRINT_HISTORY_LINE_SIZE, text.c_str() + unit + 1);
    emit_now();
    color_apply(color_before, attribute_of(color_before));
    std::memcpy(line_current(), kept.c_str(), kept.size() + 1);
}

}  // namespace

void console_color_default() { color_set(COLOR_DEFAULT); }
void console_color_red() { color_set(COLOR_RED); }
void console_color_cyan() { color_set(COLOR_CYAN); }
void console_color_yellow() { color_set(COLOR_YELLOW); }
void console_color_magenta() { color_set(COLOR_MAGENTA); }
void console_color_white() { color_set(COLOR_WHITE); }
void console_color_green_bg() { color_set(COLOR_GREEN_BG); }
void console_color_cyan_bg() { color_set(COLOR_CYAN_BG); }
void console_color_yellow_bg() { color_set(COLOR_YELLOW_BG); }
void console_color_red_bg() { color_set(COLOR_RED_BG); }
void console_color_white_bg() { color_set(COLOR_WHITE_BG); }

console_color_rec console_color_get()
{
    print_guard guard;
    return color_current;
}

void* console_get_handle()
{
    print_guard guard;
    console_fetch();
    return platform_console_handle();
}

// ---------------------------------------------------------------- history

int print_history_count()
{
    print_guard guard;
    return history.count;
}

static int history_slot(int n)
{
    // In 64 bits: n may be any integer a script gives.
    const int slot = static_cast<int>((static_cast<long long>(history.next) - n) % PRINT_HISTORY_LINES);
    return slot < 0 ? slot + PRINT_HISTORY_LINES : slot;
}

console_color_rec print_history_color(int n)
{
    print_guard guard;
    return history.colors[history_slot(n)];
}

const char* print_history_text(int n)
{
    print_guard guard;
    return history.lines[history_slot(n)];
}

// ---------------------------------------------------------------- place and codes

C_PCHAR get_print_where()
{
    const char* name = print_where_layer.load();
    if (name)
        return name;
    const char* where = print_where.load();
    if (where)
        return where;
    debug_break("%s() no layer cur and no str_print_where : this should never happen.", "get_print_where");
    return "Strange place";
}

void set_print_where(C_PCHAR text)
{
    print_where.store(text);
}

void set_print_where_layer(C_PCHAR name)
{
    print_where_layer.store(name);
}

C_PCHAR get_err_name(INT32 code)
{
    switch (code) {
    case QVK_OK: return "QVK_OK";
    case ERR_ANY: return "ERR_ANY";
    case ERR_UNIMPLEMENTED_YET: return "ERR_UNIMPLEMENTED_YET";
    case ERR_OBJ_NULL: return "ERR_OBJ_NULL";
    case ERR_OUT_OF_BOUND: return "ERR_OUT_OF_BOUND";
    case ERR_HACK: return "ERR_HACK";
    case ERR_LOCKED: return "ERR_LOCKED";
    case ERR_DATA_INCOHERENT: return "ERR_DATA_INCOHERENT";
    case ERR_DATA_SKIPPED: return "ERR_DATA_SKIPPED";
    case ERR_STR_EMPTY: return "ERR_STR_EMPTY";
    case ERR_TYPE_UNUSED: return "ERR_TYPE_UNUSED";
    case ERR_CANCEL: return "ERR_CANCEL";
    default: return "Unknown error code.";
    }
}

// ---------------------------------------------------------------- remote log

void print_send_remote(int level)
{
    print_guard guard;
    if (remote_sending)
        return;
    UINT8 sender = 0;
    if (!print_remote.sender_id || !print_remote.send || !print_remote.sender_id(&sender))
        return;
    size_t text_length = strnlen(message_buffer, PRINT_BUFFER_SIZE - 1);
    remote_buffer[0] = 0;
    remote_buffer[1] = sender;
    remote_buffer[2] = (unsigned char)level;
    remote_buffer[3] = 0;
    memcpy(remote_buffer + 4, message_buffer, text_length);
    remote_buffer[4 + text_length] = 0;
    remote_sending = true;
    print_remote.send(print_net_dst, remote_buffer, (INT32)(text_length + 5));
    remote_sending = false;
    // The network layer's own messages went through the message buffer:
    // give the caller its message back.
    memcpy(message_buffer, remote_buffer + 4, text_length + 1);
}

void print_from_net(int level, int sender_id, C_PCHAR text)
{
    struct level_rec {
        console_color_fn color;
        const char* prefix;
    };
    static const level_rec levels[] = {
        {console_color_red, "# Net Unknowed : "},      // any other level
        {console_color_default, PREFIX_GOOD_NEWS},     // 1
        {console_color_green_bg, PREFIX_GOOD_NEWS},    // 2
        {console_color_red, PREFIX_ERROR},             // 3
        {console_color_cyan, PREFIX_DEBUG},            // 4
        {console_color_cyan, PREFIX_UI},               // 5
        {console_color_white, nullptr},                // 6
        {console_color_white_bg, nullptr},             // 7
        {console_color_yellow, PREFIX_NO_MEDIA},       // 8
        {console_color_yellow, PREFIX_LUA},            // 9
        {console_color_yellow_bg, PREFIX_LUA},         // 10
        {console_color_cyan, PREFIX_LUA},              // 11
        {console_color_red, PREFIX_LUA},               // 12
    };
    const level_rec& rec = (level >= 1 && level <= 12) ? levels[level] : levels[0];
    // A peer's text is shown with its control bytes replaced.
    std::string clean = text ? text : "";
    for (char& c : clean) {
        unsigned char u = (unsigned char)c;
        if (u < 0x20 || u == 0x7F)
            c = '?';
    }
    print_guard guard;
    rec.color();
    print_line_prefixed(rec.prefix, "%d -> %s", sender_id, clean.c_str());
    console_color_default();
}
