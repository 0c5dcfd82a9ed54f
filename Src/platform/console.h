#pragma once
// Console back-end: writes to standard output, text colours as ANSI SGR
// sequences when standard output is a terminal (plain text otherwise), and
// debugger output on standard error while a tracer is attached.
#include <cstddef>

// Text attribute bits, as the console colour operations pass them.
enum : int {
    CONSOLE_FOREGROUND_BLUE = 0x01,
    CONSOLE_FOREGROUND_GREEN = 0x02,
    CONSOLE_FOREGROUND_RED = 0x04,
    CONSOLE_FOREGROUND_INTENSITY = 0x08,
    CONSOLE_BACKGROUND_BLUE = 0x10,
    CONSOLE_BACKGROUND_GREEN = 0x20,
    CONSOLE_BACKGROUND_RED = 0x40,
    CONSOLE_BACKGROUND_INTENSITY = 0x80,
};

// Writes text to standard output (whole, flushed).
void platform_console_write(const char* text);
void platform_console_write_n(const char* text, size_t length);
// Writes text and a line end in one piece, so that no other write of the
// process comes between them.
void platform_console_write_line(const char* text);

// True when standard output is a terminal (or as forced by the override).
bool platform_console_is_terminal();
// Test hook: -1 follows standard output, 0 forces plain text, 1 forces colours.
void platform_console_set_terminal_override(int mode);

// Applies a text attribute to the console: an SGR sequence on a terminal,
// nothing otherwise.
void platform_console_set_attribute(int attribute);
// The SGR sequence of an attribute, NUL-terminated in out; gives its length.
int platform_console_attribute_to_sgr(int attribute, char* out, int size);

// True while a tracer (debugger) is attached to the process. The answer is
// refreshed at most every half second.
bool platform_debugger_attached();
// Test hook: -1 reads the process status, 0 forces off, 1 forces on.
void platform_debugger_set_override(int mode);
// Writes text to the debugger output (standard error) when a tracer is attached.
void platform_debugger_write(const char* text);

// Handle of the console output stream.
void* platform_console_handle();
