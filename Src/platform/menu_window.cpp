// Popup menus on the X display: one override-redirect window per open level
// and the modal loop, run on the window thread. Any thread may ask to close or
// read the open menu: that state is under state_mutex and atomics.
#include "platform/menu_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/system_window.h"

namespace {

// menu_window_run shows the top list of a tree of entries and loops on X events until an entry is
// chosen or the menu is dismissed. Its vector of levels runs from the top list to the deepest open
// sub-menu: modal_menu grows, shrinks and highlights it, while layout, create_level and draw turn
// one level into a window. hit maps a root position back to a level and entry. publish copies the
// geometry out for the query functions, which don't touch the live levels. The start goes painter,
// window, grab, publish; the end releases `running` last.
constexpr int PAD_LEFT = 24;   // room of the check mark
constexpr int PAD_RIGHT = 28;  // room of the sub-menu arrow
constexpr int ITEM_MIN_HEIGHT = 20;
constexpr int SEPARATOR_HEIGHT = 7;
constexpr int MIN_WIDTH = 80;
constexpr int BORDER = 1;
// Counts the top list too: open_sub opens nothing more once this many levels are up.
constexpr int MAX_LEVELS = 32;

// One open level: its window, its entries and where each one lies.
struct level {
    Window window = 0;
    Pixmap pixmap = 0;
    // Not owned: the caller's vector for the top level, an entry's own `sub` for a deeper one, so
    // the tree must stay unchanged while menu_window_run runs. Null in the published copies.
    const std::vector<menu_window_entry>* entries = nullptr;
    // Position on the root window and outer size, border included.
    int x = 0, y = 0, width = 0, height = 0;
    // Offsets from the window's top, one per entry, separators included; item_h runs parallel to
    // it.
    std::vector<int> item_y;
    std::vector<int> item_h;
    // Index of the entry last reached by pointer or keys, -1 for none. The pointer can leave a
    // separator's index here, which draw doesn't light.
    int hover = -1;
};

// What other threads may read of the open menu.
std::mutex state_mutex;
// Set together with state_levels under one lock, so a reader sees a matching pair.
bool state_open = false;
std::vector<level> state_levels;  // geometry copies only
std::atomic<bool> cancel_request{false};
// Claimed by menu_window_run before it touches anything shared and released after its clean-up:
// one menu at a time.
std::atomic<bool> running{false};

// Font, graphics context and colours for one run of the menu. There is no destructor: after a
// successful open(), menu_window_run must call close() on its way out.
struct painter {
    Display* d = nullptr;
    int screen = 0;
    XFontStruct* font = nullptr;
    // True when the font was loaded here; false when `font` merely describes the one in the
    // screen's default context.
    bool font_owned = false;
    GC gc = nullptr;
    unsigned long background = 0, highlight = 0, text = 0, text_highlight = 0, border = 0, separator = 0;

    // X wants 16 bits a channel. Multiplying by 257 maps 0xFF to 65535 exactly, where a shift by 8
    // would stop at 65280.
    unsigned long pixel(UINT32 rgb)
    {
        XColor c = {};
        c.red = (unsigned short)(((rgb >> 16) & 0xFF) * 257);
        c.green = (unsigned short)(((rgb >> 8) & 0xFF) * 257);
        c.blue = (unsigned short)((rgb & 0xFF) * 257);
        c.flags = DoRed | DoGreen | DoBlue;
        if (XAllocColor(d, DefaultColormap(d, screen), &c))
            return c.pixel;
        // When the colour can't be allocated, a channel of 128 or more gives white, otherwise
        // black: 0x800000 turns white, 0x7F7F7F black.
        return (rgb & 0x808080) ? WhitePixel(d, screen) : BlackPixel(d, screen);
    }

    bool open(Display* display)
    {
        d = display;
        screen = DefaultScreen(d);
        font = XLoadQueryFont(d, "fixed");
        font_owned = font != nullptr;
        if (!font)
            font = XQueryFont(d, XGContextFromGC(DefaultGC(d, screen)));
        gc = XCreateGC(d, RootWindow(d, screen), 0, nullptr);
        if (!gc)
            return false;
        // Skipped for a queried font: XQueryFont on a context puts the context's id in `fid`,
        // which is not a font that could be set.
        if (font_owned)
            XSetFont(d, gc, font->fid);
        background = pixel(MENU_WINDOW_COLOR_BACKGROUND);
        highlight = pixel(MENU_WINDOW_COLOR_HIGHLIGHT);
        text = pixel(MENU_WINDOW_COLOR_TEXT);
        text_highlight = pixel(MENU_WINDOW_COLOR_TEXT_HIGHLIGHT);
        border = pixel(MENU_WINDOW_COLOR_BORDER);
        separator = pixel(MENU_WINDOW_COLOR_SEPARATOR);
        return true;
    }

    void close()
    {
        if (gc)
            XFreeGC(d, gc);
        gc = nullptr;
        if (font) {
            // A loaded font is unloaded with its description; a queried one has just the
            // description to free.
            if (font_owned)
                XFreeFont(d, font);
            else
                XFreeFontInfo(nullptr, font, 1);
        }
        font = nullptr;
    }

    int text_width(const std::string& s) const
    {
        if (!font)
            return (int)s.size() * 7;
        return XTextWidth(font, s.c_str(), (int)s.size());
    }
    int line_height() const
    {
        // Four pixels above and four below the glyphs, but at least 20 in all: ascent 11 and
        // descent 2 give 21, ascent 8 and descent 2 give 18 and so 20.
        int h = font ? font->ascent + font->descent + 8 : 0;
        return std::max(h, ITEM_MIN_HEIGHT);
    }
    int ascent() const { return font ? font->ascent : 10; }
};

// Stacks the entries from the top and sizes the level to its widest text; it must run before the
// window is made, which takes its size from here. Item, separator, item with a line height of 20
// lie at 3, 23 and 30, and the height is 50 + 2 + 1 = 53. A widest text of 60 pixels gives 24 + 60
// + 28 = 112, plus two borders 114.
void layout(const painter& p, level& l)
{
    int y = BORDER + 2;
    int width = MIN_WIDTH;
    l.item_y.clear();
    l.item_h.clear();
    for (const menu_window_entry& e : *l.entries) {
        const int h = e.separator ? SEPARATOR_HEIGHT : p.line_height();
        l.item_y.push_back(y);
        l.item_h.push_back(h);
        y += h;
        if (!e.separator)
            width = std::max(width, PAD_LEFT + p.text_width(e.text) + PAD_RIGHT);
    }
    l.width = width + 2 * BORDER;
    l.height = y + 2 + BORDER;
}

// Redraws the whole level into its pixmap, then shows it in one step, so half-drawn states don't
// reach the screen. Needs the positions from layout.
void draw(painter& p, level& l)
{
    Display* d = p.d;
    // The pixmap is filled with the border colour, then all but a one-pixel rim with the
    // background; the rim left over is the frame.
    XSetForeground(d, p.gc, p.border);
    XFillRectangle(d, l.pixmap, p.gc, 0, 0, (unsigned)l.width, (unsigned)l.height);
    XSetForeground(d, p.gc, p.background);
    XFillRectangle(d, l.pixmap, p.gc, BORDER, BORDER, (unsigned)(l.width - 2 * BORDER),
                   (unsigned)(l.height - 2 * BORDER));
    const int inner = l.width - 2 * BORDER;
    for (size_t i = 0; i < l.entries->size(); i++) {
        const menu_window_entry& e = (*l.entries)[i];
        const int y = l.item_y[i];
        const int h = l.item_h[i];
        if (e.separator) {
            XSetForeground(d, p.gc, p.separator);
            // Keeps four pixels clear at both ends: with a width of 82, inner is 80 and the line
            // runs from 5 to 76 within 1 to 80.
            XDrawLine(d, l.pixmap, p.gc, BORDER + 4, y + h / 2, BORDER + inner - 5, y + h / 2);
            continue;
        }
        const bool lit = (int)i == l.hover;
        if (lit) {
            XSetForeground(d, p.gc, p.highlight);
            XFillRectangle(d, l.pixmap, p.gc, BORDER, y, (unsigned)inner, (unsigned)h);
        }
        // Stays the drawing colour for the check mark and arrow below, so they change with the
        // highlight too.
        XSetForeground(d, p.gc, lit ? p.text_highlight : p.text);
        // A text entry is as high as line_height(), so the middle term is zero and the baseline
        // lies at the top plus the four-pixel margin plus the ascent.
        const int base = y + (h - p.line_height()) / 2 + 4 + p.ascent();
        if (!e.text.empty())
            XDrawString(d, l.pixmap, p.gc, BORDER + PAD_LEFT, base, e.text.c_str(), (int)e.text.size());
        if (e.checked) {
            // Two strokes, drawn again one pixel lower to thicken them. They span x 8 to 18,
            // inside the 24 pixels kept left of the text.
            const int cx = BORDER + 7, cy = y + h / 2;
            XDrawLine(d, l.pixmap, p.gc, cx, cy, cx + 3, cy + 4);
            XDrawLine(d, l.pixmap, p.gc, cx + 3, cy + 4, cx + 10, cy - 4);
            XDrawLine(d, l.pixmap, p.gc, cx, cy + 1, cx + 3, cy + 5);
            XDrawLine(d, l.pixmap, p.gc, cx + 3, cy + 5, cx + 10, cy - 3);
        }
        if (e.is_sub_menu) {
            const int ax = BORDER + inner - 14, ay = y + h / 2;
            XPoint tri[3] = {{(short)ax, (short)(ay - 4)}, {(short)(ax + 5), (short)ay}, {(short)ax, (short)(ay + 4)}};
            XFillPolygon(d, l.pixmap, p.gc, tri, 3, Convex, CoordModeOrigin);
        }
    }
    XClearWindow(d, l.window);
}

// Replaces what other threads can read; the loop calls it after changing levels. Fields are copied
// singly so that `entries` stays null: the tree belongs to the caller and may be gone once the
// menu ends.
void publish(const std::vector<level>& levels, bool open)
{
    std::lock_guard<std::mutex> hold(state_mutex);
    state_open = open;
    state_levels.clear();
    if (open)
        for (const level& l : levels) {
            level copy;
            copy.window = l.window;
            copy.x = l.x;
            copy.y = l.y;
            copy.width = l.width;
            copy.height = l.height;
            copy.item_y = l.item_y;
            copy.item_h = l.item_h;
            state_levels.push_back(copy);
        }
}

// Lays out, places, draws and maps one level. `x` is the left edge, or the right edge with
// align_right; `flip_y` is where the bottom edge goes when the level doesn't fit below `y`. The
// caller stores the level afterwards and owes it one destroy_level.
bool create_level(painter& p, level& l, int x, int y, bool align_right, int flip_y)
{
    Display* d = p.d;
    layout(p, l);
    const int sw = DisplayWidth(d, p.screen);
    const int sh = DisplayHeight(d, p.screen);
    if (align_right)
        x -= l.width;
    // The right edge is corrected before the left, so a level wider than the screen starts at 0
    // and loses its right end.
    if (x + l.width > sw)
        x = sw - l.width;
    if (x < 0)
        x = 0;
    // On a screen 1080 high, a level of 200 at y 1000 would end at 1200; with flip_y 1000 it goes
    // to 800 instead.
    if (y + l.height > sh)
        y = std::max(0, flip_y - l.height);
    // Still too low when flip_y itself lies below the screen, or when the level is taller than the
    // screen, which then starts at 0.
    if (y + l.height > sh)
        y = std::max(0, sh - l.height);
    l.x = x;
    l.y = y;

    XSetWindowAttributes attributes = {};
    // Keeps the window manager from placing, framing or delaying the window, so mapping it takes
    // effect at once and it can be grabbed.
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    l.window = XCreateWindow(d, RootWindow(d, p.screen), l.x, l.y, (unsigned)l.width, (unsigned)l.height, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWSaveUnder | CWEventMask, &attributes);
    if (!l.window)
        return false;
    // A background pixmap must have the window's depth; the window copies the root's, which is the
    // screen's default depth.
    l.pixmap = XCreatePixmap(d, l.window, (unsigned)l.width, (unsigned)l.height,
                             (unsigned)DefaultDepth(d, p.screen));
    XSetWindowBackgroundPixmap(d, l.window, l.pixmap);
    draw(p, l);
    XMapRaised(d, l.window);
    return true;
}

void destroy_level(Display* d, level& l)
{
    if (l.window)
        XDestroyWindow(d, l.window);
    if (l.pixmap)
        XFreePixmap(d, l.pixmap);
    l.window = 0;
    l.pixmap = 0;
}

// The level and entry under a root point (deepest level first).
bool hit(const std::vector<level>& levels, int rx, int ry, int& which, int& index)
{
    // Sub-menus overlap their parent, so the deepest one, lying on top, has to win.
    for (int k = (int)levels.size() - 1; k >= 0; k--) {
        const level& l = levels[(size_t)k];
        if (rx < l.x || ry < l.y || rx >= l.x + l.width || ry >= l.y + l.height)
            continue;
        which = k;
        // Stays -1 on the border or the margin above and below the entries: the point is inside
        // the menu but on no entry.
        index = -1;
        const int ly = ry - l.y;
        for (size_t i = 0; i < l.item_y.size(); i++)
            if (ly >= l.item_y[i] && ly < l.item_y[i] + l.item_h[i])
                index = (int)i;
        return true;
    }
    return false;
}

// These types are kept from the caller's callback while the menu is up. Those without a case in
// the loop, such as KeyRelease, are simply dropped.
bool is_input(int type)
{
    switch (type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
        return true;
    default:
        return false;
    }
}

// An entry that opens a sub-menu can't be chosen itself, even when its list is empty and nothing
// opens.
bool choosable(const menu_window_entry& e)
{
    return !e.separator && !e.is_sub_menu;
}

// Changes to the open levels, made on the vector that menu_window_run owns. It doesn't publish:
// the loop does that once a whole step is finished.
class modal_menu {
public:
    modal_menu(painter& p, std::vector<level>& levels) : _p(p), _levels(levels) {}

    // Leaves `keep` levels open, deepest closed first. Callers pass at least 1, so the top list
    // stays until the run ends.
    void close_after(int keep)
    {
        while ((int)_levels.size() > keep) {
            destroy_level(_p.d, _levels.back());
            _levels.pop_back();
        }
    }

    // Touches one level alone, so the parent's entry stays lit while the pointer is in its
    // sub-menu. An unchanged index returns early, which spares a redraw for each small motion.
    void set_hover(int which, int index)
    {
        level& l = _levels[(size_t)which];
        if (l.hover == index)
            return;
        l.hover = index;
        draw(_p, l);
    }

    // Opens the sub menu of the hovered entry of a level, once.
    void open_sub(int which)
    {
        level& l = _levels[(size_t)which];
        if (l.hover < 0)
            return;
        const menu_window_entry& e = (*l.entries)[(size_t)l.hover];
        if (!e.is_sub_menu || e.sub.empty() || (int)_levels.size() >= MAX_LEVELS)
            return;
        // The address of the entry's list tells which sub-menu is open; without this test, motion
        // within the entry would close and reopen it.
        if ((int)_levels.size() > which + 1 && _levels[(size_t)which + 1].entries == &e.sub)
            return;
        close_after(which + 1);
        level sub;
        sub.entries = &e.sub;
        const int item_top = l.y + l.item_y[(size_t)l.hover];
        // The sub-menu overlaps its parent by two pixels, and its first entry lines up with the
        // parent's. If it must go up, its bottom edge meets the entry's bottom.
        if (create_level(_p, sub, l.x + l.width - 2, item_top - BORDER - 2, false,
                         item_top + l.item_h[(size_t)l.hover])) {
            // Kept on the left of its parent when it does not fit on the right.
            if (sub.x < l.x + l.width - 2 && l.x - sub.width + 2 >= 0) {
                // On a screen 1920 wide, a parent at 1700 of width 150 asks for 1848; a sub-menu
                // of 120 was pushed back to 1800, so it moves to 1700 - 120 + 2 = 1582. sub.x must
                // follow the window, since hit relies on it.
                sub.x = l.x - sub.width + 2;
                XMoveWindow(_p.d, sub.window, sub.x, sub.y);
            }
            _levels.push_back(sub);
        }
    }

    // Moves the highlight in the deepest level, passing over separators and wrapping at the ends.
    // It opens nothing: Right or Return does that.
    void step_hover(int direction)
    {
        const int which = (int)_levels.size() - 1;
        level& l = _levels[(size_t)which];
        const int n = (int)l.entries->size();
        if (n == 0)
            return;
        int i = l.hover;
        for (int tries = 0; tries < n; tries++) {
            // With no hover yet, Down starts at 0 and Up at the last entry. Adding n keeps the
            // remainder from going negative: from 0 upwards among 5, (0 - 1 + 5) % 5 = 4. At most
            // n tries, so a list of separators alone ends the search.
            i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
            if (!(*l.entries)[(size_t)i].separator) {
                set_hover(which, i);
                return;
            }
        }
    }

private:
    painter& _p;
    std::vector<level>& _levels;
};

// Blocks the window thread while it retries. The window must already be mapped. The result speaks
// for the pointer alone; without the keyboard the menu can still be worked by pointer.
bool grab_input(Display* d, Window window)
{
    // Another client may hold the pointer for a moment: try again for a second.
    for (int tries = 0; tries < 50; tries++) {
        const int r = XGrabPointer(d, window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (r == GrabSuccess) {
            XGrabKeyboard(d, window, True, GrabModeAsync, GrabModeAsync, CurrentTime);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

// menu_window_run doesn't ask this; it goes by the align_right it is given.
bool menu_window_align_right()
{
    return false;
}

// Does nothing without a running menu. The loop looks at the flag on each pass and waits 20 ms at
// most, so an idle menu closes soon after; the run then gives MENU_WINDOW_CLOSED.
void menu_window_cancel()
{
    if (running.load(std::memory_order_acquire))
        cancel_request.store(true, std::memory_order_release);
}

bool menu_window_is_open()
{
    std::lock_guard<std::mutex> hold(state_mutex);
    return state_open;
}

// Level 0 is the top list. Gives root coordinates as last published; on false the outputs are left
// untouched.
bool menu_window_level_rect(INT32 which, INT32& x, INT32& y, INT32& width, INT32& height)
{
    std::lock_guard<std::mutex> hold(state_mutex);
    if (!state_open || which < 0 || which >= (INT32)state_levels.size())
        return false;
    const level& l = state_levels[(size_t)which];
    x = l.x;
    y = l.y;
    width = l.width;
    height = l.height;
    return true;
}

// The rectangle spans the width inside the border. Separators count as entries, so `index` matches
// the position in the level's list.
bool menu_window_item_rect(INT32 which, INT32 index, INT32& x, INT32& y, INT32& width, INT32& height)
{
    std::lock_guard<std::mutex> hold(state_mutex);
    if (!state_open || which < 0 || which >= (INT32)state_levels.size())
        return false;
    const level& l = state_levels[(size_t)which];
    if (index < 0 || index >= (INT32)l.item_y.size())
        return false;
    x = l.x + BORDER;
    y = l.y + l.item_y[(size_t)index];
    width = l.width - 2 * BORDER;
    height = l.item_h[(size_t)index];
    return true;
}

// A snapshot: the window thread may destroy this window as soon as the lock is released.
UINT64 menu_window_native(INT32 which)
{
    std::lock_guard<std::mutex> hold(state_mutex);
    if (!state_open || which < 0 || which >= (INT32)state_levels.size())
        return 0;
    return state_levels[(size_t)which].window;
}

INT32 menu_window_run(const std::vector<menu_window_entry>& entries, INT32 x, INT32 y, bool align_right,
                      menu_window_other_fn other, void* user, menu_window_result& result)
{
    result = menu_window_result();
    if (entries.empty()) {
        result.error = "the menu has no item";
        return MENU_WINDOW_FAILED;
    }
    Display* d = static_cast<Display*>(system_display());
    if (!d) {
        result.error = "no display";
        return MENU_WINDOW_FAILED;
    }
    bool expected = false;
    // Also refuses a call made from within the `other` callback, since the outer run still holds
    // the flag.
    if (!running.compare_exchange_strong(expected, true)) {
        result.error = "a menu is already open";
        return MENU_WINDOW_FAILED;
    }
    cancel_request.store(false, std::memory_order_release);

    painter p;
    if (!p.open(d)) {
        running.store(false, std::memory_order_release);
        result.error = "can't create a graphics context";
        return MENU_WINDOW_FAILED;
    }
    std::vector<level> levels;
    // With this room and open_sub's limit, push_back doesn't move the levels, so a reference held
    // across open_sub stays valid.
    levels.reserve(MAX_LEVELS);
    level top;
    top.entries = &entries;
    const UINT64 trap = system_x_trap_begin();
    bool made = create_level(p, top, x, y, align_right, y);
    if (made)
        levels.push_back(top);
    // Requests are buffered and X errors come back later; the round trip brings them in while the
    // trap is still set.
    XSync(d, False);
    const INT32 error = system_x_trap_end(trap);
    // The grab is tried only when the window was made without error, so the text about another
    // client applies just to a refused grab.
    if (!made || error != 0 || !grab_input(d, levels.empty() ? 0 : levels[0].window)) {
        result.error = !made || error != 0 ? system_x_error_text(error) : "the pointer is grabbed by another client";
        for (level& l : levels)
            destroy_level(d, l);
        p.close();
        XFlush(d);
        running.store(false, std::memory_order_release);
        return MENU_WINDOW_FAILED;
    }
    publish(levels, true);

    modal_menu menu(p, levels);
    INT32 outcome = MENU_WINDOW_CLOSED;
    bool armed = false;  // a release chooses once the pointer moved over the menu or pressed on it
    bool done = false;
    const int start_x = x, start_y = y;
    while (!done) {
        // Reads and clears the flag in one step; the outcome is still MENU_WINDOW_CLOSED.
        if (cancel_request.exchange(false, std::memory_order_acq_rel))
            break;
        // XPending also sends buffered drawing and counts events Xlib has already read, which poll
        // on the socket wouldn't see. The 20 ms limit lets a cancel through when no event comes.
        if (XPending(d) == 0) {
            pollfd fd = {ConnectionNumber(d), POLLIN, 0};
            poll(&fd, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        // Input goes to the menu whatever window it names (the grab sends
        // it to our own windows): pointer input is placed by its root
        // position. Everything else of other windows goes to the caller.
        if (!is_input(e.type)) {
            bool mine = false;
            for (const level& l : levels)
                if (l.window == e.xany.window)
                    mine = true;
            if (!mine && other) {
                system_native_event native = {};
                // Copies the full XEvent, so native.data must be at least that large. A true
                // answer from the callback closes the menu.
                std::memcpy(native.data, &e, sizeof e);
                if (other(native, user))
                    done = true;
            }
            continue;
        }
        int which = -1, index = -1;
        switch (e.type) {
        case MotionNotify:
            // Outside the menu nothing changes: the highlight and open sub-menus stay as they
            // were.
            if (hit(levels, e.xmotion.x_root, e.xmotion.y_root, which, index)) {
                // A motion reported at the opening point itself doesn't arm, so releasing the
                // button that opened the menu there chooses nothing.
                if (e.xmotion.x_root != start_x || e.xmotion.y_root != start_y)
                    armed = true;
                menu.set_hover(which, index);
                if (index >= 0 && (*levels[(size_t)which].entries)[(size_t)index].is_sub_menu)
                    menu.open_sub(which);
                else
                    menu.close_after(which + 1);
                publish(levels, true);
            }
            break;
        case ButtonPress:
            if (!hit(levels, e.xbutton.x_root, e.xbutton.y_root, which, index))
                done = true;  // a press outside closes the menu
            else
                armed = true;
            break;
        case ButtonRelease:
            // A release outside, on a separator or on a sub-menu's entry leaves the menu open.
            if (armed && hit(levels, e.xbutton.x_root, e.xbutton.y_root, which, index) && index >= 0) {
                const menu_window_entry& chosen = (*levels[(size_t)which].entries)[(size_t)index];
                if (choosable(chosen)) {
                    result.item_id = chosen.item_id;
                    result.tag = chosen.tag;
                    outcome = MENU_WINDOW_CHOSEN;
                    done = true;
                }
            }
            break;
        case KeyPress: {
            // Index 0 is the key's unshifted symbol, so holding Shift doesn't change what a key
            // does.
            const KeySym sym = XLookupKeysym(&e.xkey, 0);
            const int deepest = (int)levels.size() - 1;
            level& l = levels[(size_t)deepest];
            // Closes one level at a time and ends the menu at the top list; Left does the same but
            // stops there.
            if (sym == XK_Escape) {
                if (deepest == 0)
                    done = true;
                else
                    menu.close_after(deepest);
            } else if (sym == XK_Up || sym == XK_KP_Up) {
                menu.step_hover(-1);
            } else if (sym == XK_Down || sym == XK_KP_Down) {
                menu.step_hover(1);
            } else if (sym == XK_Left || sym == XK_KP_Left) {
                if (deepest > 0)
                    menu.close_after(deepest);
            } else if (sym == XK_Right || sym == XK_KP_Right) {
                menu.open_sub(deepest);
            } else if (sym == XK_Return || sym == XK_KP_Enter) {
                // A sub-menu opened by key starts without a highlight, so a second Return does
                // nothing until an arrow key or the pointer has picked an entry.
                if (l.hover >= 0) {
                    const menu_window_entry& chosen = (*l.entries)[(size_t)l.hover];
                    if (chosen.is_sub_menu) {
                        menu.open_sub(deepest);
                    } else if (choosable(chosen)) {
                        result.item_id = chosen.item_id;
                        result.tag = chosen.tag;
                        outcome = MENU_WINDOW_CHOSEN;
                        done = true;
                    }
                }
            }
            publish(levels, true);
            break;
        }
        default:
            break;  // exposures are repainted by the server from the pixmap
        }
    }

    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    // Published as closed before the windows go, so new queries from here on find no menu.
    publish(levels, false);
    for (level& l : levels)
        destroy_level(d, l);
    levels.clear();
    p.close();
    // No event is read after this, so without the flush the ungrabs and destroyed windows could
    // sit in the buffer and the menu stay on screen.
    XFlush(d);
    // Drops a cancel that came too late for this menu. `running` is released last, so another run
    // can't start before the clean-up is done.
    cancel_request.store(false, std::memory_order_release);
    running.store(false, std::memory_order_release);
    return outcome;
}
