// The system clipboard's text: copying to it and from it, with the
// messages the user sees. Any thread (the platform layer serialises).
#include "files/clipboard.h"

#include <cstring>
#include <string>

#include "base/o_str.h"
#include "base/print.h"
#include "platform/clipboard.h"

// Passes text to and from the platform clipboard, turning its result codes into a bool and at most
// one error line. The other setters end up here through clipboard_set_text, which turns away null
// and empty texts; called directly, this one hands them on with a count of 0. Success alone leaves
// the switch, so the good news is never printed for a failed copy.
bool clipboard_set_text_unchecked(C_PCHAR text, INT32 length)
{
    // Only the bytes before the terminating zero are taken.
    const INT32 n = (text && length > 0) ? (INT32)strnlen(text, (size_t)length) : 0;
    switch (system_clipboard_set_text(text, n)) {
    case CLIPBOARD_OK:
        break;
    case CLIPBOARD_NO_DISPLAY:
        print_error("Cannot open the Clipboard");
        return false;
    default:
        print_error("Cannot empty the Clipboard");
        return false;
    }
    print_good_news("copy \"%s\" to clipboard", text ? text : "");
    return true;
}

bool clipboard_set_text(C_PCHAR text, INT32 length)
{
    if (text == nullptr || length <= 0)
        return false;
    return clipboard_set_text_unchecked(text, length);
}

bool clipboard_set_cstring(C_PCHAR text)
{
    // Tested here because strlen must not be given null, and it runs before clipboard_set_text can
    // make its own test.
    if (text == nullptr)
        return false;
    return clipboard_set_text(text, static_cast<INT32>(std::strlen(text)));
}

bool clipboard_get_text(o_str& destination)
{
    // The text arrives in a local string first, so the destination keeps its contents on every
    // failure.
    std::string text;
    switch (system_clipboard_get_text(text)) {
    case CLIPBOARD_OK:
        break;
    case CLIPBOARD_NO_DISPLAY:
        print_error("Cannot open the Clipboard");
        return false;
    case CLIPBOARD_NO_TEXT:
        print_error("Clipboard have mo text format");
        return false;
    // A text over the limit is refused whole, not cut.
    case CLIPBOARD_TOO_LARGE:
        print_error("%s() clipboard text larger than %d bytes refused", "clipboard_get_text", CLIPBOARD_TEXT_MAX);
        return false;
    default:
        return false;
    }
    destination.set_n(text.data(), (INT32)text.size(), -1);
    print_good_news("copy \"%s\" from clipboard", destination.c_str());
    return true;
}

bool clipboard_set_str(const o_str& text)
{
    return clipboard_set_text(text.data, text.len);
}

bool clipboard_set_str_quoted(const o_str& text)
{
    // The test can't be left to clipboard_set_text: the two quotes alone would make a length of 2,
    // which it accepts.
    if (text.len <= 0)
        return false;
    o_str quoted("\"");
    quoted.add_n(text.data, text.len);
    quoted.add_char('"');
    return clipboard_set_text(quoted.data, quoted.len);
}
