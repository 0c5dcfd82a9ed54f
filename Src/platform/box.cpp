// System message boxes and developer dialogs: a small modal X11 window, or a
// scripted back-end that prints the box and gives its default answer; the
// quit closes the open ones. Any thread, blocked until the box closes; the
// script hook and the closing flag are atomics.
#include "platform/box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/console.h"

namespace {

// Loaded and stored atomically because a hook may be set on one thread while another is answering
// a box. Null means the default answer is used.
std::atomic<system_box_script_fn> script_hook{nullptr};

// The quit's closing of the boxes: the flag, and a pipe that becomes
// readable for good once it is set (it is never read), which every box's
// wait watches beside its X connection.
std::atomic<bool> boxes_dismissed{false};
std::once_flag dismiss_once;
// Read end first, write end second. Both stay -1 until dismiss_fd has run, and also when the pipe
// could not be made.
int dismiss_pipe[2] = {-1, -1};

// Makes the pipe on first use, whichever thread comes first, and gives its read end, or -1 without
// a pipe. Code that wants the write end must call this before it touches dismiss_pipe[1].
int dismiss_fd()
{
    std::call_once(dismiss_once, [] {
        // Close-on-exec keeps the ends out of programs started later. Non-blocking keeps a write
        // to a full pipe from hanging the quit.
        if (pipe2(dismiss_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            dismiss_pipe[0] = dismiss_pipe[1] = -1;
    });
    return dismiss_pipe[0];
}

// A box asked for once the quit has closed the boxes: its line, and the
// answer Escape gives (Cancel, or OK when there is no Cancel).
int dismissed_answer(const char* title, const char* text, int escape_answer)
{
    // A std::string can't be built from a null pointer, so a missing title or text is replaced by
    // an empty one here.
    std::string line = "[box] ";
    line += title ? title : "";
    line += ": ";
    line += text ? text : "";
    line += " (not shown: the program quits)\n";
    platform_console_write_n(line.data(), line.size());
    return escape_answer;
}

// ---------------------------------------------------------------- scripted back-end

// The box's title and text as one console line.
void box_console_line(const char* title, const char* text)
{
    // The title "Error" with the text "Disk full" gives "[box] Error: Disk full" and a line end.
    // The line is built whole and handed over in one call.
    std::string line = "[box] ";
    line += title ? title : "";
    line += ": ";
    line += text ? text : "";
    line += '\n';
    platform_console_write_n(line.data(), line.size());
}

// Prints the box first, so the text is on the console even if the hook takes long or never
// returns. The hook's result replaces the default answer unchecked.
int scripted_answer(const char* title, const char* text, int default_answer)
{
    box_console_line(title, text);
    // Loaded once into a local: if the atomic were read again for the call, another thread could
    // have set it to null after the test.
    system_box_script_fn hook = script_hook.load();
    return hook ? hook(title, text, default_answer) : default_answer;
}

// Only the exact value "auto" counts. The variable is read at each call, so there is no stored
// mode to keep up to date.
bool scripted_by_environment()
{
    const char* mode = getenv("QVK_BOX");
    return mode && strcmp(mode, "auto") == 0;
}

// Opens a new connection for each box, so boxes on different threads don't take events from each
// other's queue. The caller closes it; null means there is no display to reach.
Display* display_open()
{
    // Xlib's thread support has to be switched on before other Xlib calls, and call_once holds
    // back a second thread until that is done.
    static std::once_flag threads_once;
    std::call_once(threads_once, [] { XInitThreads(); });
    return XOpenDisplay(nullptr);
}

// ---------------------------------------------------------------- X11 dialog

enum { DLG_INIT = 1, DLG_COMMAND = 2 };

// One push button. The control number is what the dialog procedure receives; the rectangle is in
// window pixels and is set by dlg_layout_buttons. A hidden button keeps its place in the list, so
// indexes don't shift.
struct dlg_button {
    std::string label;
    int control;
    bool visible;
    int x, y, w, h;
};

enum dlg_icon { ICON_NONE, ICON_ERROR, ICON_WARNING, ICON_INFORMATION };

// Declared ahead because the procedure type takes a dlg_state and dlg_state in turn holds such a
// procedure.
struct dlg_state;
typedef bool (*dlg_proc)(dlg_state& dlg, int message, int control);

// Everything about one open box, kept on the stack of the thread that shows it. The show function
// fills in the texts, buttons and options and owns the display connection; dlg_run makes and frees
// the window, the graphics context and the font.
struct dlg_state {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    // Tells which of two ways the font was obtained, since each is freed differently at the end of
    // dlg_run.
    bool font_loaded = false;
    Atom wm_delete = 0;

    std::string title;
    std::string text;
    // The text as dlg_wrap cut it, one entry for each drawn row. It depends on the font and the
    // text width, so it must be made again if either changes.
    std::vector<std::string> lines;
    dlg_icon icon = ICON_NONE;
    int picture = 0;   // resource number, 0 for none
    bool edit_frame = false;
    std::vector<dlg_button> buttons;
    // This and escape_control are control numbers, while focus and pressed below are indexes into
    // buttons. The two kinds must not be mixed.
    int default_control = 1;
    int escape_control = 2;
    // Governs only the window manager's close request. Escape and the quit still end the box when
    // it is false.
    bool close_enabled = true;
    bool topmost = false;
    bool foreground = false;

    int width = 0, height = 0;
    int text_x = 0, text_y = 0, text_w = 0, text_h = 0;
    // Row height in pixels, replaced once a font is known. visible_line_count divides by it, so it
    // must stay above 0.
    int line_h = 13;
    // Index of the first row shown, kept by dlg_scroll between 0 and the number of rows that don't
    // fit.
    int scroll = 0;
    int focus = 0;      // index into buttons
    int pressed = -1;   // button under a mouse press
    // Set at the first attempt, so that later exposures don't pull the focus back from another
    // window.
    bool focus_taken = false;
    bool window_gone = false;

    bool ended = false;
    int end_code = 0;
    dlg_proc proc = nullptr;

    unsigned long pixel_bg = 0, pixel_fg = 0, pixel_button = 0, pixel_frame = 0;
    unsigned long pixel_error = 0, pixel_warning = 0, pixel_info = 0, pixel_white = 0;
    unsigned long pixel_picture_a = 0, pixel_picture_b = 0;
};

// Only records the result: the loop in dlg_run sees the flag at its next test and then cleans up.
// A second call would replace the code.
void dlg_end(dlg_state& dlg, int code)
{
    dlg.ended = true;
    dlg.end_code = code;
}

// Dialog procedure of the message boxes: a button ends the box with its number.
bool box_message_proc(dlg_state& dlg, int message, int control)
{
    if (message == DLG_COMMAND) {
        dlg_end(dlg, control);
        return true;
    }
    // The return value says whether the message was handled; dlg_run and dlg_command don't use it.
    return message == DLG_INIT;
}

// Dialog procedure of the developer dialogs 144 and 146.
bool box_dev_dialog_proc(dlg_state& dlg, int message, int control)
{
    if (message == DLG_INIT) {
        // The picture and the texts are in place; the Close item is greyed,
        // "Other" shows only when asked, button 1 is the default.
        dlg.close_enabled = false;
        // This takes effect because dlg_run sends DLG_INIT before it lays out the buttons and
        // picks the one with the focus.
        dlg.default_control = BOX_DEV_BUTTON_OK;
        return true;
    }
    if (message == DLG_COMMAND) {
        // Control numbers and end codes differ here: OK ends with 1, Cancel with 0 and Other with
        // 2. An unknown control leaves the box open.
        switch (control) {
        case BOX_DEV_BUTTON_OK: dlg_end(dlg, 1); return true;
        case BOX_DEV_BUTTON_CANCEL: dlg_end(dlg, 0); return true;
        case BOX_DEV_BUTTON_OTHER: dlg_end(dlg, 2); return true;
        default: return false;
        }
    }
    return false;
}

// Asks the server for the nearest colour it can give and returns its pixel value, or the fallback,
// black or white at the callers, when the colour map has no room.
unsigned long pixel_of(Display* display, int screen, unsigned short r, unsigned short g, unsigned short b,
                       unsigned long fallback)
{
    XColor color{};
    // X colour parts have 16 bits. Multiplying by 257 spreads 0..255 over the full range: 255 *
    // 257 = 65535, where a shift by 8 would stop at 65280.
    color.red = (unsigned short)(r * 257);
    color.green = (unsigned short)(g * 257);
    color.blue = (unsigned short)(b * 257);
    color.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(display, DefaultColormap(display, screen), &color))
        return color.pixel;
    return fallback;
}

int text_width(const dlg_state& dlg, const std::string& s)
{
    // Without a font each byte counts as 6 pixels, so "Cancel" measures 36. Layout then still gets
    // usable sizes.
    if (!dlg.font)
        return (int)s.size() * 6;
    return XTextWidth(dlg.font, s.data(), (int)s.size());
}

// Splits the text into lines no wider than max_width pixels.
void dlg_wrap(dlg_state& dlg, int max_width)
{
    dlg.lines.clear();
    std::string paragraph;
    // Fills lines greedily, word by word. With room for 60 pixels at 6 a character, "hello big
    // world" first holds "hello big" (54); adding "world" would need 90, so that line is stored
    // and "world" starts the next one.
    auto flush_paragraph = [&](const std::string& para) {
        std::string line;
        size_t i = 0;
        // An empty paragraph still makes a row, which keeps blank lines of the text visible.
        if (para.empty()) {
            dlg.lines.emplace_back();
            return;
        }
        while (i < para.size()) {
            size_t space = para.find(' ', i);
            std::string word = para.substr(i, space == std::string::npos ? std::string::npos : space - i);
            i = space == std::string::npos ? para.size() : space + 1;
            std::string candidate = line.empty() ? word : line + " " + word;
            if (text_width(dlg, candidate) <= max_width) {
                line = candidate;
                continue;
            }
            if (!line.empty()) {
                dlg.lines.push_back(line);
                line.clear();
            }
            // A word wider than the room is broken between characters.
            while (text_width(dlg, word) > max_width && word.size() > 1) {
                // Shortens the piece from the end until it fits. With room for 10 characters, a
                // word of 15 gives a row of 10 and leaves 5. At least one character is taken each
                // time, so the loop ends even when the room is narrower than a character.
                size_t n = word.size();
                while (n > 1 && text_width(dlg, word.substr(0, n)) > max_width)
                    n--;
                dlg.lines.push_back(word.substr(0, n));
                word.erase(0, n);
            }
            // The remainder of a broken word starts the next line, and following words may still
            // join it.
            line = word;
        }
        dlg.lines.push_back(line);
    };
    for (char c : dlg.text) {
        // Dropping the carriage return makes "\r\n" a single line break.
        if (c == '\r')
            continue;
        if (c == '\n') {
            flush_paragraph(paragraph);
            paragraph.clear();
        } else if (c == '\t') {
            paragraph += "    ";
        } else {
            paragraph += c;
        }
    }
    // The last paragraph has no line break to end it. This call also gives an empty text one empty
    // row, so lines is never empty after wrapping.
    flush_paragraph(paragraph);
}

// Whole rows that fit the text area: 189 pixels at 15 a row give 12. At least 1, so paging always
// moves.
int visible_line_count(const dlg_state& dlg)
{
    return std::max(1, dlg.text_h / dlg.line_h);
}

// Moves by delta rows and holds the result in range. With 30 rows and 24 visible the last start is
// 6, so 5 + 3 ends at 6. When everything fits, the range is 0 to 0 and nothing moves.
void dlg_scroll(dlg_state& dlg, int delta)
{
    int last = std::max(0, (int)dlg.lines.size() - visible_line_count(dlg));
    dlg.scroll = std::clamp(dlg.scroll + delta, 0, last);
}

// Text is drawn from its baseline, so half of ascent minus descent is added to the middle of the
// height. For a 28 pixel button with ascent 11 and descent 2 the baseline lies (28 + 11 - 2) / 2 =
// 18 pixels below the top.
void draw_centered(dlg_state& dlg, int x, int y, int w, int h, const std::string& s)
{
    int tw = text_width(dlg, s);
    int ascent = dlg.font ? dlg.font->ascent : 10;
    int descent = dlg.font ? dlg.font->descent : 3;
    XDrawString(dlg.display, dlg.window, dlg.gc, x + (w - tw) / 2, y + (h + ascent - descent) / 2, s.data(),
                (int)s.size());
}

// Repaints the whole window from the state, with no stored image. It starts with the background
// and each later part is drawn over the earlier ones, so the order of the steps matters.
void dlg_draw(dlg_state& dlg)
{
    Display* d = dlg.display;
    Window w = dlg.window;
    GC gc = dlg.gc;
    XSetForeground(d, gc, dlg.pixel_bg);
    XFillRectangle(d, w, gc, 0, 0, (unsigned)dlg.width, (unsigned)dlg.height);

    const int margin = 16;
    if (dlg.icon != ICON_NONE) {
        unsigned long pixel = dlg.icon == ICON_ERROR     ? dlg.pixel_error
                              : dlg.icon == ICON_WARNING ? dlg.pixel_warning
                                                         : dlg.pixel_info;
        XSetForeground(d, gc, pixel);
        // X measures arcs in 64ths of a degree, so 360 * 64 is a full circle.
        XFillArc(d, w, gc, margin, margin, 32, 32, 0, 360 * 64);
        XSetForeground(d, gc, dlg.pixel_white);
        draw_centered(dlg, margin, margin, 32, 32,
                      dlg.icon == ICON_ERROR ? "X" : dlg.icon == ICON_WARNING ? "!" : "i");
    }
    if (dlg.picture) {
        // The dialog's picture: a small emblem in the colours of its number.
        XSetForeground(d, gc, dlg.pixel_picture_a);
        XFillRectangle(d, w, gc, margin, margin, 96, 96);
        XSetForeground(d, gc, dlg.pixel_picture_b);
        XFillArc(d, w, gc, margin + 16, margin + 16, 64, 64, 0, 360 * 64);
        XSetForeground(d, gc, dlg.pixel_white);
        draw_centered(dlg, margin, margin, 96, 96, "QVK");
        draw_centered(dlg, margin, margin + 80, 96, 16, std::to_string(dlg.picture));
    }
    if (dlg.edit_frame) {
        // The frame lies 4 pixels outside the text on each side; dlg_run leaves that room when
        // edit_frame is set.
        XSetForeground(d, gc, dlg.pixel_white);
        XFillRectangle(d, w, gc, dlg.text_x - 4, dlg.text_y - 4, (unsigned)dlg.text_w + 8,
                       (unsigned)dlg.text_h + 8);
        XSetForeground(d, gc, dlg.pixel_frame);
        XDrawRectangle(d, w, gc, dlg.text_x - 4, dlg.text_y - 4, (unsigned)dlg.text_w + 8,
                       (unsigned)dlg.text_h + 8);
    }

    XSetForeground(d, gc, dlg.pixel_fg);
    int ascent = dlg.font ? dlg.font->ascent : 10;
    int visible = visible_line_count(dlg);
    // Stops at the last visible row or the last row of the text, whichever comes first, so a short
    // text reads no row past its end.
    for (int i = 0; i < visible && dlg.scroll + i < (int)dlg.lines.size(); i++) {
        const std::string& line = dlg.lines[(size_t)(dlg.scroll + i)];
        XDrawString(d, w, gc, dlg.text_x, dlg.text_y + i * dlg.line_h + ascent, line.data(), (int)line.size());
    }
    if ((int)dlg.lines.size() > visible) {
        // Scroll position mark along the right edge of the text.
        int total = (int)dlg.lines.size();
        // The mark's length shows the visible share, and its place the scrolled share. With 48
        // rows, 24 visible and 360 pixels, the mark is 180 long; at scroll 24 it starts 180 down
        // and so ends at the bottom. It is never shorter than 8 pixels.
        int bar_h = std::max(8, dlg.text_h * visible / total);
        int bar_y = dlg.text_y + (dlg.text_h - bar_h) * dlg.scroll / std::max(1, total - visible);
        XSetForeground(d, gc, dlg.pixel_frame);
        XFillRectangle(d, w, gc, dlg.text_x + dlg.text_w + 1, bar_y, 3, (unsigned)bar_h);
    }

    for (size_t i = 0; i < dlg.buttons.size(); i++) {
        const dlg_button& b = dlg.buttons[i];
        if (!b.visible)
            continue;
        XSetForeground(d, gc, dlg.pixel_button);
        XFillRectangle(d, w, gc, b.x, b.y, (unsigned)b.w, (unsigned)b.h);
        XSetForeground(d, gc, dlg.pixel_frame);
        XDrawRectangle(d, w, gc, b.x, b.y, (unsigned)b.w, (unsigned)b.h);
        // The default button gets a second outer frame and the focused one an inner frame. They
        // can be different buttons once the focus has been moved.
        if (b.control == dlg.default_control)
            XDrawRectangle(d, w, gc, b.x - 1, b.y - 1, (unsigned)b.w + 2, (unsigned)b.h + 2);
        if ((int)i == dlg.focus) {
            XSetForeground(d, gc, dlg.pixel_fg);
            XDrawRectangle(d, w, gc, b.x + 3, b.y + 3, (unsigned)b.w - 6, (unsigned)b.h - 6);
        }
        XSetForeground(d, gc, dlg.pixel_fg);
        draw_centered(dlg, b.x, b.y, b.w, b.h, b.label);
    }
    XFlush(d);
}

// Moves the focus to the next visible button in the given direction, going round at the ends. If
// no other button is visible it ends where it began, and with no buttons the loop doesn't run.
void dlg_focus_step(dlg_state& dlg, int step)
{
    int n = (int)dlg.buttons.size();
    for (int k = 1; k <= n; k++) {
        // The remainder of a negative number is negative in C++, hence the added n. With three
        // buttons and focus 0, step -1 gives (-1 + 3) % 3 = 2; if that one is hidden, k = 2 gives
        // 1.
        int i = ((dlg.focus + step * k) % n + n) % n;
        if (dlg.buttons[(size_t)i].visible) {
            dlg.focus = i;
            return;
        }
    }
}

// Mouse, keys, the close request and the quit all answer through here, so the dialog procedure
// alone turns a control into an end code.
void dlg_command(dlg_state& dlg, int control)
{
    if (dlg.proc)
        dlg.proc(dlg, DLG_COMMAND, control);
}

// Called after an exposure because the server refuses the input focus to a window that is not yet
// viewable. It acts once, and only for boxes that asked for the foreground.
void dlg_take_focus(dlg_state& dlg)
{
    if (!dlg.foreground || dlg.focus_taken)
        return;
    dlg.focus_taken = true;
    XRaiseWindow(dlg.display, dlg.window);
    // Asking the window manager first; the direct request covers the case
    // without one. The window is viewable here (it has been exposed).
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = dlg.window;
    ev.xclient.message_type = XInternAtom(dlg.display, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;
    ev.xclient.data.l[1] = CurrentTime;
    // The request goes to the root window with the substructure masks, which is where a window
    // manager listens for it.
    XSendEvent(dlg.display, DefaultRootWindow(dlg.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSetInputFocus(dlg.display, dlg.window, RevertToParent, CurrentTime);
}

// Places the visible buttons in list order as a row that ends at the right margin. For a width of
// 286 and two buttons the first starts at 286 - 16 - 220 - 10 = 40 and the second at 160, ending
// at 270.
void dlg_layout_buttons(dlg_state& dlg)
{
    const int margin = 16, bw = 110, bh = 28, gap = 10;
    int count = 0;
    for (const dlg_button& b : dlg.buttons)
        if (b.visible)
            count++;
    int x = dlg.width - margin - count * bw - (count > 0 ? (count - 1) * gap : 0);
    for (dlg_button& b : dlg.buttons) {
        b.w = bw;
        b.h = bh;
        b.y = dlg.height - margin - bh;
        // A hidden button gets no x position and takes no space; drawing, clicks and focus steps
        // pass over it.
        if (!b.visible)
            continue;
        b.x = x;
        x += bw + gap;
    }
}

// One event of the box's window.
void dlg_event(dlg_state& dlg, XEvent& ev)
{
    switch (ev.type) {
    case Expose:
        // An exposure may come as several events, and count tells how many follow. Drawing waits
        // for the last one, since dlg_draw repaints everything anyway.
        if (ev.xexpose.count == 0) {
            dlg_draw(dlg);
            dlg_take_focus(dlg);
        }
        break;
    case ButtonPress:
        // X reports the mouse wheel as buttons 4 (up) and 5 (down); each notch moves three rows.
        if (ev.xbutton.button == Button4) {
            dlg_scroll(dlg, -3);
            dlg_draw(dlg);
        } else if (ev.xbutton.button == Button5) {
            dlg_scroll(dlg, 3);
            dlg_draw(dlg);
        } else if (ev.xbutton.button == Button1) {
            // A press only remembers the button. The command follows on release, so a press
            // outside the buttons must clear the old value.
            dlg.pressed = -1;
            for (size_t i = 0; i < dlg.buttons.size(); i++) {
                const dlg_button& b = dlg.buttons[i];
                if (b.visible && ev.xbutton.x >= b.x && ev.xbutton.x < b.x + b.w && ev.xbutton.y >= b.y &&
                    ev.xbutton.y < b.y + b.h)
                    dlg.pressed = (int)i;
            }
        }
        break;
    case ButtonRelease:
        if (ev.xbutton.button == Button1 && dlg.pressed >= 0) {
            const dlg_button& b = dlg.buttons[(size_t)dlg.pressed];
            dlg.pressed = -1;
            // The release must fall on the same button as the press, so sliding off before letting
            // go cancels the click.
            if (ev.xbutton.x >= b.x && ev.xbutton.x < b.x + b.w && ev.xbutton.y >= b.y &&
                ev.xbutton.y < b.y + b.h)
                dlg_command(dlg, b.control);
        }
        break;
    case KeyPress: {
        // Index 0 is the key without modifiers, so letter case or Shift doesn't change it. That is
        // why Shift+Tab is told apart by the modifier state below.
        KeySym key = XLookupKeysym(&ev.xkey, 0);
        switch (key) {
        case XK_Escape: dlg_command(dlg, dlg.escape_control); break;
        case XK_Return:
        case XK_KP_Enter:
        case XK_space:
            // Enter and Space press the focused button, not the default one. The two are the same
            // until the focus moves.
            if (dlg.focus >= 0 && dlg.focus < (int)dlg.buttons.size())
                dlg_command(dlg, dlg.buttons[(size_t)dlg.focus].control);
            break;
        case XK_Tab:
        case XK_Right: dlg_focus_step(dlg, (ev.xkey.state & ShiftMask) && key == XK_Tab ? -1 : 1); break;
        case XK_ISO_Left_Tab:
        case XK_Left: dlg_focus_step(dlg, -1); break;
        case XK_Up: dlg_scroll(dlg, -1); break;
        case XK_Down: dlg_scroll(dlg, 1); break;
        case XK_Prior: dlg_scroll(dlg, -visible_line_count(dlg)); break;
        case XK_Next: dlg_scroll(dlg, visible_line_count(dlg)); break;
        // A step of the whole row count is more than enough either way, and dlg_scroll cuts it to
        // the first or last position.
        case XK_Home: dlg_scroll(dlg, -(int)dlg.lines.size()); break;
        case XK_End: dlg_scroll(dlg, (int)dlg.lines.size()); break;
        default: break;
        }
        // After a command that ended the box there is no need to paint it again.
        if (!dlg.ended)
            dlg_draw(dlg);
        break;
    }
    case ClientMessage:
        // The window manager sends its close request as a message instead of destroying the
        // window, because dlg_run registered WM_DELETE_WINDOW. With close_enabled false it is
        // ignored.
        if ((Atom)ev.xclient.data.l[0] == dlg.wm_delete && dlg.close_enabled)
            dlg_command(dlg, dlg.escape_control);
        break;
    case DestroyNotify:
        // Destroyed from outside: ends as Escape would, without the window.
        if (ev.xdestroywindow.window == dlg.window) {
            dlg.window_gone = true;
            dlg_command(dlg, dlg.escape_control);
            // Makes sure the loop ends even if the procedure did not accept the escape control,
            // since there is no window left to get events from.
            if (!dlg.ended)
                dlg_end(dlg, -1);
        }
        break;
    default: break;
    }
}

// Builds the window, runs the modal loop and gives the end code; -1 when the
// window can't be made.
int dlg_run(dlg_state& dlg, int fixed_width, int fixed_height)
{
    Display* d = dlg.display;
    int screen = DefaultScreen(d);
    // The font comes first because the wrapping, and with it the size of the box, is measured with
    // it. If "fixed" can't be loaded, the font of the default graphics context is asked for.
    dlg.font = XLoadQueryFont(d, "fixed");
    dlg.font_loaded = dlg.font != nullptr;
    if (!dlg.font)
        dlg.font = XQueryFont(d, XGContextFromGC(DefaultGC(d, screen)));
    if (dlg.font)
        dlg.line_h = dlg.font->ascent + dlg.font->descent + 2;

    // Sent before sizes and focus are worked out, so the procedure may still change the default
    // button or which buttons are visible.
    if (dlg.proc)
        dlg.proc(dlg, DLG_INIT, 0);

    const int margin = 16, button_h = 28;
    int visible_buttons = 0;
    for (const dlg_button& b : dlg.buttons)
        if (b.visible)
            visible_buttons++;
    int buttons_w = visible_buttons * 110 + std::max(0, visible_buttons - 1) * 10 + 2 * margin;
    // The text starts after the icon or picture: 16 for a plain box, 16 + 32 + 16 = 64 with an
    // icon, 16 + 96 + 16 = 128 with a picture.
    int left = margin + (dlg.icon != ICON_NONE ? 32 + margin : 0) + (dlg.picture ? 96 + margin : 0);

    // A given size fixes the window and the text gets what remains. For 474 by 273 with a picture
    // and a frame, the text starts at 132, 20 and is 318 wide and 189 high; rows that don't fit
    // are reached by scrolling.
    if (fixed_width > 0) {
        dlg.width = fixed_width;
        dlg.height = fixed_height;
        dlg.text_x = left + (dlg.edit_frame ? 4 : 0);
        dlg.text_y = margin + (dlg.edit_frame ? 4 : 0);
        dlg.text_w = dlg.width - dlg.text_x - margin - (dlg.edit_frame ? 8 : 0);
        dlg.text_h = dlg.height - dlg.text_y - margin - button_h - margin - (dlg.edit_frame ? 4 : 0);
        dlg_wrap(dlg, dlg.text_w);
    } else {
        // Otherwise the box grows with its text, up to 640 pixels of width and 24 rows; longer
        // texts scroll.
        const int text_max = 640, lines_max = 24;
        dlg_wrap(dlg, text_max);
        int widest = 0;
        for (const std::string& line : dlg.lines)
            widest = std::max(widest, text_width(dlg, line));
        int shown = std::min((int)dlg.lines.size(), lines_max);
        dlg.text_x = left;
        dlg.text_y = margin;
        dlg.text_w = std::max(widest, 1);
        dlg.text_h = std::max(shown * dlg.line_h, dlg.icon != ICON_NONE ? 32 : dlg.line_h);
        // Takes the widest need of text, buttons and a minimum of 220. With an icon and 200 pixels
        // of text it is 64 + 200 + 16 + 6 = 286, against 262 for two buttons. The extra 6 leave
        // room for the scroll mark.
        dlg.width = std::max({left + dlg.text_w + margin + 6, buttons_w, 220});
        dlg.height = margin + dlg.text_h + margin + button_h + margin;
    }
    dlg_layout_buttons(dlg);
    // Turns the default control number into an index. If no visible button has that number, the
    // focus stays on index 0.
    for (size_t i = 0; i < dlg.buttons.size(); i++)
        if (dlg.buttons[i].control == dlg.default_control && dlg.buttons[i].visible)
            dlg.focus = (int)i;

    dlg.pixel_bg = pixel_of(d, screen, 236, 236, 236, WhitePixel(d, screen));
    dlg.pixel_fg = pixel_of(d, screen, 0, 0, 0, BlackPixel(d, screen));
    dlg.pixel_button = pixel_of(d, screen, 215, 215, 215, WhitePixel(d, screen));
    dlg.pixel_frame = pixel_of(d, screen, 110, 110, 110, BlackPixel(d, screen));
    dlg.pixel_error = pixel_of(d, screen, 200, 30, 30, BlackPixel(d, screen));
    dlg.pixel_warning = pixel_of(d, screen, 220, 160, 0, BlackPixel(d, screen));
    dlg.pixel_info = pixel_of(d, screen, 30, 90, 200, BlackPixel(d, screen));
    dlg.pixel_white = pixel_of(d, screen, 255, 255, 255, WhitePixel(d, screen));
    // Derives the emblem's colours from the picture number: 10 gives red 40 + 3 * 25 = 115 here
    // and green 100 + 0 below. The remainders keep both parts below 256 for any number from 0 up.
    dlg.pixel_picture_a = pixel_of(d, screen, (unsigned short)(40 + dlg.picture % 7 * 25), 60, 120,
                                   BlackPixel(d, screen));
    dlg.pixel_picture_b = pixel_of(d, screen, 240, (unsigned short)(100 + dlg.picture % 5 * 30), 40,
                                   WhitePixel(d, screen));

    // Centred on the screen, but never starting left of or above it when the box is larger.
    int x = std::max(0, (DisplayWidth(d, screen) - dlg.width) / 2);
    int y = std::max(0, (DisplayHeight(d, screen) - dlg.height) / 2);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = dlg.pixel_bg;
    // The events dlg_event handles must be selected here; the structure mask is what brings
    // DestroyNotify. Client messages arrive without a mask.
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    dlg.window = XCreateWindow(d, RootWindow(d, screen), x, y, (unsigned)dlg.width, (unsigned)dlg.height, 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                               &attributes);
    if (!dlg.window)
        return -1;

    // The name is set twice: the old property for simple window managers, and the UTF-8 one that
    // newer ones prefer.
    XStoreName(d, dlg.window, dlg.title.c_str());
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    XChangeProperty(d, dlg.window, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    (const unsigned char*)dlg.title.data(), (int)dlg.title.size());
    Atom type_dialog = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, dlg.window, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    (const unsigned char*)&type_dialog, 1);
    // Set before the window is mapped, when the window manager reads its first state from this
    // property. A later change would have to be sent as a request.
    if (dlg.topmost) {
        Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        XChangeProperty(d, dlg.window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)&above, 1);
    }
    dlg.wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, dlg.window, &dlg.wm_delete, 1);
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = x;
        hints->y = y;
        // Equal minimum and maximum keep the window at one size. The layout is worked out once and
        // resizing isn't handled.
        hints->min_width = hints->max_width = dlg.width;
        hints->min_height = hints->max_height = dlg.height;
        XSetWMNormalHints(d, dlg.window, hints);
        XFree(hints);
    }
    XWMHints* wm_hints = XAllocWMHints();
    if (wm_hints) {
        wm_hints->flags = InputHint;
        wm_hints->input = True;
        XSetWMHints(d, dlg.window, wm_hints);
        XFree(wm_hints);
    }

    dlg.gc = XCreateGC(d, dlg.window, 0, nullptr);
    if (dlg.font)
        XSetFont(d, dlg.gc, dlg.font->fid);
    XMapRaised(d, dlg.window);
    XFlush(d);

    // The X events, and the quit's closing of every box: the box ends as
    // Escape would, and the caller goes on.
    const int closing = dismiss_fd();
    // Runs on the calling thread until something calls dlg_end. The quit's flag is tested before
    // each event, so a box opened just as the quit began closes at its first pass.
    while (!dlg.ended) {
        if (boxes_dismissed.load()) {
            dlg_command(dlg, dlg.escape_control);
            if (!dlg.ended)
                dlg_end(dlg, -1);
            break;
        }
        // Events Xlib has already read no longer make the connection readable, so its queue must
        // be empty before the poll; otherwise the box could sleep on a waiting event. XPending
        // also sends the drawing still in the output buffer.
        if (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            dlg_event(dlg, ev);
            continue;
        }
        // Sleeps without a time limit until X or the quit's pipe has something. When there is no
        // pipe, only the first entry is polled.
        struct pollfd ready[2] = {{ConnectionNumber(d), POLLIN, 0}, {closing, POLLIN, 0}};
        poll(ready, closing >= 0 ? 2 : 1, -1);
    }

    XFreeGC(d, dlg.gc);
    if (dlg.font) {
        // XFreeFont also unloads the font, which fits only one loaded here. For the default
        // context's font just the description is freed.
        if (dlg.font_loaded)
            XFreeFont(d, dlg.font);
        else
            XFreeFontInfo(nullptr, dlg.font, 1);
    }
    // Destroying a window that is already gone would raise an X error, which by Xlib's default
    // handler ends the program.
    if (!dlg.window_gone)
        XDestroyWindow(d, dlg.window);
    XFlush(d);
    return dlg.end_code;
}

} // namespace

int system_box_scripted_answer(const char* title, const char* text, int default_answer)
{
    return scripted_answer(title, text, default_answer);
}

// True when the environment asks for scripted boxes or no display can be opened. The connection is
// opened just to find out and closed again; the show functions make this choice for themselves.
bool system_box_scripted()
{
    if (scripted_by_environment())
        return true;
    Display* display = display_open();
    if (!display)
        return true;
    XCloseDisplay(display);
    return false;
}

// Takes effect for the next scripted box; null goes back to the default answers.
void system_box_set_script_hook(system_box_script_fn hook)
{
    script_hook.store(hook);
}

void system_boxes_dismiss()
{
    // The flag is set before the pipe is written, so a box woken by the pipe finds it true. The
    // other way round, the box would go round its loop without ending until the flag came.
    boxes_dismissed = true;
    // Also makes the pipe if no box has been shown yet, which must happen before its write end is
    // used.
    const int fd = dismiss_fd();
    if (fd < 0)
        return;
    const unsigned char byte = 1;
    // One byte is enough for all waiting boxes since nobody takes it out. Further calls add bytes
    // at most, and a failed write on a full pipe changes nothing because it is readable already.
    const ssize_t written = write(dismiss_pipe[1], &byte, 1);
    (void)written;
}

bool system_boxes_dismissed()
{
    return boxes_dismissed.load();
}

// For waits elsewhere that should also end at the quit. The descriptor may be polled but not read
// or closed: taking the byte out would let the boxes sleep on. It is -1 when there is no pipe.
int system_boxes_dismiss_fd()
{
    return dismiss_fd();
}

// Shows the box and gives the result number of the chosen button. The first parameter is not used.
// Without a display, or when the environment asks for it, the scripted answer is given instead.
int system_box_show(void*, const char* text, const char* title, uint32_t style)
{
    if (!text)
        text = "";
    if (!title)
        title = "";
    // The second-button default counts only when there is a Cancel button. OK/Cancel with that
    // flag defaults to Cancel, while a plain OK box with it still defaults to OK.
    bool ok_cancel = (style & BOX_BUTTONS_MASK) == BOX_OK_CANCEL;
    int default_answer = ok_cancel && (style & BOX_DEFAULT_BUTTON2) ? BOX_RESULT_CANCEL : BOX_RESULT_OK;

    const int escape_answer = ok_cancel ? BOX_RESULT_CANCEL : BOX_RESULT_OK;
    // The environment is asked first, so a scripted run makes no X connection. Both cases end in
    // the null test below.
    Display* display = scripted_by_environment() ? nullptr : display_open();
    if (!display)
        return scripted_answer(title, text, default_answer);
    // Keeps a box from flashing up during the quit. If the flag is set after this test, the loop
    // in dlg_run catches it.
    if (boxes_dismissed.load()) {
        XCloseDisplay(display);
        return dismissed_answer(title, text, escape_answer);
    }

    dlg_state dlg;
    dlg.display = display;
    dlg.title = title;
    dlg.text = text;
    switch (style & BOX_ICON_MASK) {
    case BOX_ICON_ERROR: dlg.icon = ICON_ERROR; break;
    case BOX_ICON_WARNING: dlg.icon = ICON_WARNING; break;
    case BOX_ICON_INFORMATION: dlg.icon = ICON_INFORMATION; break;
    default: dlg.icon = ICON_NONE; break;
    }
    // The control numbers are the result numbers themselves, so box_message_proc can end the box
    // with the control it gets.
    dlg.buttons.push_back({"OK", BOX_RESULT_OK, true, 0, 0, 0, 0});
    if (ok_cancel)
        dlg.buttons.push_back({"Cancel", BOX_RESULT_CANCEL, true, 0, 0, 0, 0});
    dlg.default_control = default_answer;
    // Escape and the window's Close answer Cancel, or OK when there is no Cancel.
    dlg.escape_control = escape_answer;
    dlg.topmost = (style & BOX_TOPMOST) != 0;
    dlg.foreground = (style & BOX_SETFOREGROUND) != 0;
    dlg.proc = box_message_proc;
    // A width of 0 makes dlg_run fit the window to the text.
    int result = dlg_run(dlg, 0, 0);
    XCloseDisplay(display);
    // A negative code means that no answer was given, so the caller gets the default and always
    // sees a valid result number.
    return result < 0 ? default_answer : result;
}

// Gives 1 for OK, 0 for Cancel and 2 for Other, or -1 for an unknown dialog number or a box that
// could not be made. The caller must tell -1 from Cancel's 0.
int system_dev_dialog_show(int dialog, const char* title, const char* text, bool other, int picture)
{
    if (dialog != BOX_DEV_DIALOG_SMALL && dialog != BOX_DEV_DIALOG_LARGE)
        return -1;
    if (!text)
        text = "";
    if (!title)
        title = "";

    // The default 1 is the end code of the OK button, not a control number.
    if (scripted_by_environment())
        return scripted_answer(title, text, 1);
    Display* display = display_open();
    if (!display) {
        // Nowhere to show it: its text goes to the console and the box
        // answers that it could not be created.
        box_console_line(title, text);
        // Unlike system_box_show, a missing display does not lead to the script hook here.
        return -1;
    }
    if (boxes_dismissed.load()) {
        XCloseDisplay(display);
        // 0 is what Cancel would give, so a dialog refused during the quit answers the same as one
        // closed by it.
        return dismissed_answer(title, text, 0);
    }

    dlg_state dlg;
    dlg.display = display;
    dlg.title = title;
    dlg.text = text;
    dlg.picture = picture;
    // Draws the white framed field behind the text, and makes dlg_run shrink the text area to fit
    // inside it.
    dlg.edit_frame = true;
    dlg.foreground = true;
    dlg.buttons.push_back({"OK", BOX_DEV_BUTTON_OK, true, 0, 0, 0, 0});
    dlg.buttons.push_back({dialog == BOX_DEV_DIALOG_LARGE ? "No More Error" : "Cancel", BOX_DEV_BUTTON_CANCEL,
                           true, 0, 0, 0, 0});
    // The button is in the list even when it isn't wanted, only hidden; then it takes no room and
    // can't get the focus or a click.
    dlg.buttons.push_back({"Other", BOX_DEV_BUTTON_OTHER, other, 0, 0, 0, 0});
    // Escape is the Cancel button, as in any dialog.
    dlg.escape_control = BOX_DEV_BUTTON_CANCEL;
    dlg.proc = box_dev_dialog_proc;
    // The sizes of the two dialog templates, in pixels.
    int width = dialog == BOX_DEV_DIALOG_LARGE ? 651 : 474;
    int height = dialog == BOX_DEV_DIALOG_LARGE ? 429 : 273;
    // The end code goes to the caller unchanged, -1 included, where system_box_show would put in a
    // default.
    int result = dlg_run(dlg, width, height);
    XCloseDisplay(display);
    return result;
}
