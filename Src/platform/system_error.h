#pragma once
// Errors of the platform layer: the text of the calling thread's last system
// error, the reason the calling thread's last failed platform call left
// behind, and the one hook that carries the lines a platform call can give
// nobody back (the event pump, destructors, the steps of a context's making).
#include "base/types.h"

// The system's message for the calling thread's last error code (errno), or
// "strange because err_id is 0" when it is 0. The text lives in a buffer of
// the calling thread, valid until its next call.
const char* get_last_error_string();

// Why the calling thread's last failed platform call failed (empty before the
// first failure). Valid until that thread's next failure.
C_PCHAR platform_last_error();
// Keeps the reason of a failure for platform_last_error (the calling thread's
// text; longer texts are cut at 1023 bytes).
void platform_error_set(C_PCHAR format, ...) __attribute__((format(printf, 1, 2)));

// Kinds of the reported lines, as the console shows them.
enum platform_report_kind : INT32 {
    PLATFORM_REPORT_DEBUG = 0,      // a debug line
    PLATFORM_REPORT_ERROR = 1,      // an error line
    PLATFORM_REPORT_GOOD_NEWS = 2,  // a step done
    PLATFORM_REPORT_BAD_NEWS = 3,   // a warning
    PLATFORM_REPORT_BREAK = 4,      // a fault of the program (the error line of a debug break)
};

// Carries a line the platform layer reports where no caller can print it.
// Set by the base folder at start (base/platform_links.h base_platform_plug); while
// null the lines go nowhere. Any thread.
extern void (*platform_report_hook)(INT32 kind, C_PCHAR line);
// Formats a line and hands it to the hook (nothing when unset).
void platform_report(INT32 kind, C_PCHAR format, ...) __attribute__((format(printf, 2, 3)));
// Carries a line that the print layer's repeat rule matches by `key`
// instead of its text (a library's line whose numbers change from one time
// to the next, from one source). Set by the base folder at start with the
// hook above; while null, platform_report_keyed goes to that hook.
extern void (*platform_report_keyed_hook)(INT32 kind, C_PCHAR key, C_PCHAR line);
void platform_report_keyed(INT32 kind, C_PCHAR key, C_PCHAR line);
// Says that the source of the keys beginning with `prefix` has ended: the
// print layer tells their counts now. Set with the hooks above; nothing
// while null.
extern void (*platform_report_keys_end_hook)(C_PCHAR prefix);
void platform_report_keys_end(C_PCHAR prefix);
