#pragma once
// Plain text exchanged with the system clipboard: the context menus copy
// names and values to it, scripts put text on it (qvk.clipboard.move_to) and
// the parameter dialogs read it. Text goes out as it is and comes back in
// UTF-8. Each failure prints at most one line and gives false.
#include "base/types.h"

class o_str;

// Puts the text (length bytes, without the terminating zero) on the
// clipboard. False with no message for a null text or a length of 0 or
// less; "Cannot open the Clipboard" when the clipboard can't be opened (no
// display), "Cannot empty the Clipboard" when it can't be taken. On success
// prints "copy \"%s\" to clipboard".
bool clipboard_set_text(C_PCHAR text, INT32 length);
// clipboard_set_text of a zero-terminated string: false with no message
// for null or an empty string (the clipboard keeps what it held).
bool clipboard_set_cstring(C_PCHAR text);
// The same without the null and length test.
bool clipboard_set_text_unchecked(C_PCHAR text, INT32 length);
// Copies the clipboard's text into the destination. "Clipboard have mo text
// format" when it holds no text, "Cannot open the Clipboard" without a
// display; false with no message when the owner doesn't hand the text over.
// On success prints "copy \"%s\" from clipboard".
bool clipboard_get_text(o_str& destination);
// clipboard_set_text of the string; the quoted form puts it between two
// double quotes and gives false for an empty string.
bool clipboard_set_str(const o_str& text);
bool clipboard_set_str_quoted(const o_str& text);
