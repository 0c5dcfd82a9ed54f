// The dialog item helpers (dialog_items.h). The thread that runs the dialog.
#include "ui/dialog_items.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "files/ui_settings.h"

namespace {

// Reads and writes the controls a dlg_window holds, as lines of UTF-8 text with a selection. Reads
// look the control up without creating it, and the text readers share text_of, which joins and
// cuts the lines; the number readers parse a 256-byte copy of that text. Writes end in
// dlg_item_set_text or the selection setter, which create a control that is missing. The pointer
// returned here stays good until that control is erased from the map.
const dlg_control* control_of(const dlg_window* window, INT32 id)
{
    if (window == nullptr)
        return nullptr;
    auto it = window->controls.find(id);
    return it == window->controls.end() ? nullptr : &it->second;
}

// The byte length of the first `units` UTF-16 units of a UTF-8 line.
size_t utf8_prefix_of_units(const std::string& line, INT32 units)
{
    size_t i = 0;
    INT32 used = 0;
    while (i < line.size()) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // The lead byte's top bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means
        // 4. A byte that fits none of these counts as one character, so the loop always moves on.
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // Characters of four bytes take a surrogate pair in UTF-16.
        const INT32 need = len == 4 ? 2 : 1;
        // A pair is never split: after 1023 letters a four-byte character would need unit 1025 of
        // 1024, so the prefix ends at 1023 bytes.
        if (used + need > units)
            break;
        used += need;
        i += len;
    }
    // A line ending in the middle of a character can push i past its end.
    return i < line.size() ? i : line.size();
}

std::string text_of(const dlg_window* window, INT32 id)
{
    std::string out;
    const dlg_control* c = control_of(window, id);
    if (c == nullptr)
        return out;
    for (size_t i = 0; i < c->lines.size(); i++) {
        if (i)
            out += '\n';
        out.append(c->lines[i], 0, utf8_prefix_of_units(c->lines[i], DLG_LINE_MAX));
    }
    return out;
}

}  // namespace

void dlg_item_get_text_o_str(const dlg_window* window, INT32 id, o_str& out)
{
    out.set(text_of(window, id).c_str());
}

void dlg_item_get_text(const dlg_window* window, INT32 id, char* buffer, INT32 size)
{
    if (buffer == nullptr || size <= 0)
        return;
    const std::string text = text_of(window, id);
    // One byte is kept for the terminator: 300 bytes of text and size 256 give n = 255.
    const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

bool dlg_item_get_int(const dlg_window* window, INT32 id, INT32& out)
{
    char buffer[256];
    dlg_item_get_text(window, id, buffer, sizeof buffer);
    int value = 0;
    // Leading blanks are skipped and the rest is ignored, so "12abc" gives 12; an empty text
    // returns EOF and fails.
    if (std::sscanf(buffer, "%d", &value) != 1)
        return false;
    out = value;
    return true;
}

bool dlg_item_get_double(const dlg_window* window, double& out)
{
    char buffer[256];
    dlg_item_get_text(window, DLG_NUMBER_FIELD, buffer, sizeof buffer);
    double value = 0;
    if (std::sscanf(buffer, "%lf", &value) != 1)
        return false;
    out = value;
    return true;
}

void dlg_item_set_int(dlg_window* window, INT32 value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
    dlg_item_set_text(window, DLG_NUMBER_FIELD, text);
}

void dlg_item_set_float(dlg_window* window, double value)
{
    char text[512];
    // Six decimals, so 0.1234567 becomes 0.123457. The largest double needs about 317 characters
    // and fits.
    std::snprintf(text, sizeof text, "%f", value);
    dlg_item_set_text(window, DLG_NUMBER_FIELD, text);
}

void dlg_item_set_text(dlg_window* window, INT32 id, C_PCHAR text)
{
    if (window == nullptr)
        return;
    // Creates the control when the id is new; an existing one keeps its selection.
    dlg_control& c = window->controls[id];
    c.lines.clear();
    std::string line;
    for (C_PCHAR p = text ? text : ""; *p; p++) {
        // Only a CR right before an LF is dropped; a lone CR stays in the line.
        if (*p == '\r' && p[1] == '\n')
            continue;
        if (*p == '\n') {
            c.lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    // The last line is stored even when empty: "a\n" becomes "a" and "", which text_of joins back
    // to "a\n".
    c.lines.push_back(line);
}

void text_to_crlf(char* dst, INT32 dst_size, C_PCHAR src)
{
    if (dst == nullptr || dst_size <= 0)
        return;
    INT32 n = 0;
    for (C_PCHAR p = src ? src : ""; *p; p++) {
        const INT32 need = *p == '\n' ? 2 : 1;
        // An LF goes in with its CR or not at all: with dst_size 4, "ab\n" gives "ab", since 2 + 2
        // exceeds 3.
        if (n + need > dst_size - 1)
            break;
        if (*p == '\n')
            dst[n++] = '\r';
        dst[n++] = *p;
    }
    dst[n] = 0;
}

void dlg_item_set_text_crlf(dlg_window* window, INT32 id, C_PCHAR text)
{
    // Shared by all calls, hence one thread only. dlg_item_set_text takes the added CRs out again,
    // but they count towards the cut.
    static char buffer[DLG_CRLF_BUFFER];
    text_to_crlf(buffer, DLG_CRLF_BUFFER, text);
    dlg_item_set_text(window, id, buffer);
}

void set_control_str_select(dlg_window* window, INT32 id, INT32 start, INT32 end)
{
    if (window) {
        dlg_control& c = window->controls[id];
        c.select_start = start;
        c.select_end = end;
    }
    dialog_trace("%s() from %s start-end will was set to %d-%d", "set_control_str_select", "lua_refuse", start, end);
}

void get_control_str_select(const dlg_window* window, INT32 id, INT32& start, INT32& end, C_PCHAR caller)
{
    // For a missing control start and end keep the caller's values, and the trace prints those, so
    // they must be set before the call.
    if (const dlg_control* c = control_of(window, id)) {
        start = c->select_start;
        end = c->select_end;
    }
    dialog_trace("%s() from %s start-end %d-%d", "get_control_str_select", caller ? caller : "", start, end);
}

INT32 dlg_list_selection(const dlg_window* window, INT32 id)
{
    const dlg_control* c = control_of(window, id);
    // A control that exists but never had a selection set gives 0, not -1.
    return c ? c->select_start : -1;
}

void dialog_trace(C_PCHAR format, ...)
{
    if (!verbose_dialog)
        return;
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# DIALOG : ", format, args);
    va_end(args);
}
