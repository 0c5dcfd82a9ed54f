#pragma once
// The system clipboard: the X11 CLIPBOARD selection, reached through a
// hidden window on an X connection of its own, opened on first use.
//
// While the system owns the selection, a thread of the layer answers the
// requests of other programs with the text (targets TARGETS, UTF8_STRING and
// STRING, the last in Latin-1). Reading asks the owner for UTF8_STRING (or
// STRING, converted from Latin-1) and waits for the answer for at most
// CLIPBOARD_TIMEOUT_MS; large answers sent in pieces (INCR) are gathered.
// Every function may be called from any thread.
#include <string>

// Results.
enum : int {
    CLIPBOARD_OK = 0,
    CLIPBOARD_NO_DISPLAY = -1,  // no X display: the clipboard can't be opened
    CLIPBOARD_NOT_OWNER = -2,   // the selection could not be taken
    CLIPBOARD_NO_TEXT = -3,     // nobody owns the selection, or it holds no text
    CLIPBOARD_FAILED = -4,      // the owner did not answer in time, or refused
    CLIPBOARD_TOO_LARGE = -5,   // an answer in pieces ran past CLIPBOARD_TEXT_MAX
};

// Most bytes gathered from an answer sent in pieces (INCR); the owner could
// otherwise send without end.
constexpr int CLIPBOARD_TEXT_MAX = 16 * 1024 * 1024;

// Longest wait for the owner's answer (each piece of a large answer).
constexpr int CLIPBOARD_TIMEOUT_MS = 1000;

// Opens the connection and the window when not yet done: CLIPBOARD_OK or
// CLIPBOARD_NO_DISPLAY.
int system_clipboard_open();
// Takes the selection with a copy of the bytes (UTF-8 text, may be empty):
// CLIPBOARD_OK, CLIPBOARD_NO_DISPLAY or CLIPBOARD_NOT_OWNER.
int system_clipboard_set_text(const char* bytes, int length);
// CLIPBOARD_OK when the selection offers text, CLIPBOARD_NO_TEXT when not,
// CLIPBOARD_NO_DISPLAY, or CLIPBOARD_FAILED when the owner doesn't answer.
int system_clipboard_has_text();
// The selection's text in UTF-8 (cut at a zero byte): CLIPBOARD_OK,
// CLIPBOARD_NO_DISPLAY, CLIPBOARD_NO_TEXT, CLIPBOARD_FAILED or
// CLIPBOARD_TOO_LARGE (out empty).
int system_clipboard_get_text(std::string& out);
// True while the system owns the selection.
bool system_clipboard_is_owner();
// Gives up the selection, stops the thread and closes the connection. The
// next call opens them again.
void system_clipboard_close();
