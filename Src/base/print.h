#pragma once
// The print and log layer: levelled, coloured console lines with a console
// history, debugger output and a remote copy of log lines to a peer.
// Every function is safe to call from any thread: one recursive lock keeps
// the shared message buffer, the history and the current colour consistent.
#include <cstdarg>
#include "base/types.h"

// Room of the message buffer and of one history line.
constexpr int PRINT_BUFFER_SIZE = 4095;
constexpr int PRINT_HISTORY_LINES = 1024;
constexpr int PRINT_HISTORY_LINE_SIZE = 4096;

struct console_color_rec {
    float red, green, blue;
    bool inverse;
};

// Settings (preferences object).
extern bool print_send_to_net;
extern INT32 print_net_dst;
extern bool print_receive_from_net;
// Console output switch (overlay parameter "message_print_to_console").
extern bool print_to_console;

// Levelled prints.
void debug_break(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void debug_break_if(bool flag, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_error_v(C_PCHAR extra, C_PCHAR format, va_list args) QVK_PRINTF(2, 0);
void print_error_prefixed(C_PCHAR extra, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_error_where(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_debug(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_debug_v(C_PCHAR format, va_list args) QVK_PRINTF(1, 0);
void print_verbose(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_verbose_v(C_PCHAR format, va_list args) QVK_PRINTF(1, 0);
void print_verbose_where(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_verbose_highlight(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_good_news(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_good_news_highlight(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_bad_news(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_ui(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_ui_v(C_PCHAR format, va_list args) QVK_PRINTF(1, 0);
void print_no_media(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_timing(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_gl_v(int ignored, C_PCHAR format, va_list args) QVK_PRINTF(2, 0);
void print_lua(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_lua_inverse(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_lua_debug(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_lua_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_prefixed_magenta(C_PCHAR prefix, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_prefixed_magenta_v(C_PCHAR prefix, C_PCHAR format, va_list args) QVK_PRINTF(2, 0);
typedef void (*console_color_fn)();
void print_leveled_v(int level, console_color_fn color, C_PCHAR prefix, C_PCHAR format, va_list args)
    QVK_PRINTF(4, 0);
void print_switch(C_PCHAR name, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_switch_bool(C_PCHAR name, int flag);
void print_null_pointer(C_PCHAR function_name);
void print_good_news_no_newline(C_PCHAR text);

// Unprefixed output.
void print_raw(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_word_list(C_PCHAR text);
void print_windows_error(C_PCHAR text);
int print_format_v(C_PCHAR format, va_list args) QVK_PRINTF(1, 0);
int print_format_into_v(char* buffer, int size, C_PCHAR format, va_list args) QVK_PRINTF(3, 0);
const char* print_get_message();

// Line primitives.
void print_line_prefixed(C_PCHAR prefix, C_PCHAR format, ...) QVK_PRINTF(2, 3);
void print_line_prefixed_v(C_PCHAR text, C_PCHAR format, va_list args) QVK_PRINTF(2, 0);
void print_line_parts(C_PCHAR first, C_PCHAR second, C_PCHAR text);
void print_line_emit();
void print_line_emit_no_newline();
void print_newline();
void console_write(C_PCHAR text);
void print_scratch_raw();
void console_write_text(C_PCHAR text);
// The current history line, where a line is built in place (under print_lock).
char* print_line_current();

// Console colours.
void console_color_default();
void console_color_red();
void console_color_cyan();
void console_color_yellow();
void console_color_magenta();
void console_color_white();
void console_color_green_bg();
void console_color_cyan_bg();
void console_color_yellow_bg();
void console_color_red_bg();
void console_color_white_bg();
void console_color_set(float red, float green, float blue, bool inverse, int attribute);
console_color_rec console_color_get();
void* console_get_handle();

// History access. A line's text lives in its slot until the slot is reused
// 1024 lines later: read it under print_lock while other threads print.
int print_history_count();
console_color_rec print_history_color(int n);
const char* print_history_text(int n);

// Place and codes. The place is the current layer's name while a layer is
// processed, the text of set_print_where otherwise.
C_PCHAR get_print_where();
void set_print_where(C_PCHAR text);
// The current layer's name ("" for a layer without one), null outside layer
// processing; the module tree sets it. The text is not copied.
void set_print_where_layer(C_PCHAR name);
C_PCHAR get_err_name(INT32 code);

// Remote log. The network hub plugs its side when it is made and unplugs it
// when it goes; while unplugged, or while the hub does not run, nothing is
// sent. Any thread (called under the print lock).
struct print_remote_services {
    // The sender id of the running hub; false when no hub runs.
    bool (*sender_id)(UINT8* id) = nullptr;
    // Sends one log block to the hub's link dst.
    void (*send)(INT32 dst, const unsigned char* block, INT32 length) = nullptr;
};
extern print_remote_services print_remote;
void print_send_remote(int level);
void print_from_net(int level, int sender_id, C_PCHAR text);

// Repeats held back. A line (its colour and whole text) printed again within
// a minute (in a later frame, in another report) is counted,
// not printed: "<line> (repeated N times)" is told 1 s, 10 s and 60 s after
// the line, then at most every 10 minutes while it goes on, and before the
// line is printed in full again (base/print_hold.h). The lines of one
// report (the start-up until the first frame, a print_report scope: a load,
// a device list) are said as they come, even equal ones; the lines of the
// frames are not reports.
// print_raw, the unprefixed writes and the lines printed under a
// print_unheld scope (a user's script prints) are never held back. Lines
// printed under a print_keyed scope are matched by their key instead.
// On from the start; a program's tests of other parts switch it off to see
// each line they cause.
void print_repeats_hold(bool on);
bool print_repeats_held();
// Tells the counts whose time has come; the frame calls it first (the
// first one ends the start-up's report). Costs two atomic reads while
// nothing is counted.
void print_repeats_flush_due();
// The program's start is one report, until the first frame: the program
// calls it first.
void print_repeats_start_up();
// Tells every count not told yet (at quit).
void print_repeats_flush();
// Tells the counts of the keyed lines (print_keyed) whose key begins with
// `prefix` now and forgets them: their source (an open movie) has ended.
void print_repeats_end_keys(C_PCHAR prefix);
// Forgets every line and count without telling, and ends the start-up's
// report (tests).
void print_repeats_reset();
// The clock of the rule in nanoseconds (tests: a fake clock; null: the
// system's monotonic clock). The rules of base/print_repeat.h read it too.
void print_repeats_clock(INT64 (*now_ns)());
INT64 print_repeats_now();
// While one lives, the line this thread prints next is held back by `key`
// instead of its text: a line of the same key and colour, whatever its
// text, is counted, not printed, and its count line names the first one.
// A key is said once for as long as it comes: it is printed in full again
// only when the table has forgotten it for room, never after a quiet time
// (a key names its source, such as one open movie, and what it says). The
// key is copied.
class print_keyed {
public:
    explicit print_keyed(C_PCHAR key);
    ~print_keyed();
    print_keyed(const print_keyed&) = delete;
    print_keyed& operator=(const print_keyed&) = delete;

private:
    C_PCHAR before_;
};
// The lines this thread prints while one lives are one report (a load, a
// device list): said as they come, even equal ones; a line of an earlier
// occasion said again is counted as ever. Scopes nest, each a report.
class print_report {
public:
    print_report();
    ~print_report();
    print_report(const print_report&) = delete;
    print_report& operator=(const print_report&) = delete;

private:
    INT64 before_;
};
// Asks the repeat rule about lines that are one to it (an object's header
// and its message): `text` is what it matches and what its count line
// names, in the colour of `color` (null: the current one). A text of the
// form "<line>" PRINT_UNIT_SEPARATOR "<more>" is counted as
// "<line> (repeated N times)<more>". True: the caller prints them now,
// under a print_unheld scope; false: they are counted.
constexpr char PRINT_UNIT_SEPARATOR = '\x1f';
bool print_repeats_admit(C_PCHAR text, console_color_fn color);
// Lines printed by this thread while one lives are never held back.
class print_unheld {
public:
    print_unheld();
    ~print_unheld();
    print_unheld(const print_unheld&) = delete;
    print_unheld& operator=(const print_unheld&) = delete;
};
// A user's action (a key, a menu item) runs under one: the switch lines
// it prints (print_switch) are said when asked, each flip its line, never
// held back as repeats; its other lines keep the repeat rule.
class print_asked {
public:
    print_asked();
    ~print_asked();
    print_asked(const print_asked&) = delete;
    print_asked& operator=(const print_asked&) = delete;
};
// True while a print_asked scope lives on this thread: a status a user's
// action asks for (a table of switches) may then be printed unheld too.
bool print_asked_now();

// The lock of the print layer (recursive). Code that builds a line in the
// current history line holds it from the first byte to the emit.
void print_lock();
void print_unlock();
struct print_guard {
    print_guard() { print_lock(); }
    ~print_guard() { print_unlock(); }
    print_guard(const print_guard&) = delete;
    print_guard& operator=(const print_guard&) = delete;
};
