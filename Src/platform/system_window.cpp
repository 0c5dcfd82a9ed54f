// The program's X window: the display connection, X error traps, the window
// map, creation, modes, placement, posts and the pointer helpers. Threads as
// system_window.h says (window thread; the window mutex for the others).
#include "platform/system_window.h"

#include "platform/display_power.h"
#include "platform/key_block.h"
#include "platform/tablet.h"
#include "platform/touch_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/event.h"
#include "platform/monitors.h"
#include "platform/system_error.h"

// After the system's own headers: X defines short macro names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/dpms.h>
#include <X11/keysym.h>

window_placement_file_services window_placement_file;

static_assert(sizeof(XEvent) <= sizeof(system_native_event), "an XEvent fits a native event");

namespace {

// ---------------------------------------------------------------------------
// The display connection and its X errors

std::mutex display_lock;
Display* display = nullptr;
XErrorHandler previous_handler = nullptr;

// Errors of our display, by request serial; the oldest are dropped.
struct x_error_record {
    unsigned long serial;
    int code;
};
std::mutex errors_lock;
std::deque<x_error_record> errors;
constexpr size_t ERRORS_KEPT = 256;

int on_x_error(Display* d, XErrorEvent* event)
{
    if (d != nullptr && d == display) {
        std::lock_guard<std::mutex> hold(errors_lock);
        errors.push_back({event->serial, event->error_code});
        if (errors.size() > ERRORS_KEPT)
            errors.pop_front();
        return 0;
    }
    return previous_handler ? previous_handler(d, event) : 0;
}

// The X connection's loss: one report, then the process ends at once.
std::atomic<system_window::display_lost_fn> display_lost_handler{nullptr};

int on_x_io_error(Display* d)
{
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        char reason[256];
        const char* name = d ? DisplayString(d) : "";
        std::snprintf(reason, sizeof reason, "the connection to the X display \"%s\" is lost", name ? name : "");
        if (system_window::display_lost_fn report = display_lost_handler.load())
            report(reason);
        else
            std::fprintf(stderr, "%s\n", reason);
    }
    std::fflush(nullptr);
    _exit(1);
}

Display* get_display(bool report = true)
{
    std::lock_guard<std::mutex> hold(display_lock);
    if (display)
        return display;
    static std::once_flag threads_once;
    std::call_once(threads_once, [] { XInitThreads(); });
    display = XOpenDisplay(nullptr);
    if (!display) {
        // Said at each failed open; the print layer counts the repeats.
        if (report) {
            const char* name = getenv("DISPLAY");
            platform_report(PLATFORM_REPORT_ERROR, "%s() can't open the X display \"%s\"", "system_display",
                            name ? name : "");
        }
        return nullptr;
    }
    static std::once_flag handler_once;
    std::call_once(handler_once, [] {
        previous_handler = XSetErrorHandler(on_x_error);
        XSetIOErrorHandler(on_x_io_error);
    });
    return display;
}

Atom atom(Display* d, const char* name)
{
    return XInternAtom(d, name, False);
}

// ---------------------------------------------------------------------------
// The windows by X window

std::mutex windows_lock;
std::unordered_map<Window, system_window*> windows;
std::atomic<system_window*> main_window{nullptr};
std::atomic<UINT8> window_counter{0};

void windows_add(Window w, system_window* object)
{
    std::lock_guard<std::mutex> hold(windows_lock);
    windows[w] = object;
}

void windows_remove(Window w)
{
    std::lock_guard<std::mutex> hold(windows_lock);
    windows.erase(w);
}

system_window* windows_find(Window w)
{
    std::lock_guard<std::mutex> hold(windows_lock);
    auto found = windows.find(w);
    return found == windows.end() ? nullptr : found->second;
}

// X sizes are 16-bit and never 0; positions 16-bit signed.
unsigned clamp_size(INT64 v)
{
    return static_cast<unsigned>(std::clamp<INT64>(v, 1, 32767));
}

int clamp_pos(INT64 v)
{
    return static_cast<int>(std::clamp<INT64>(v, -32768, 32767));
}

// Motif hints: decorations on or off.
void set_decorations(Display* d, Window w, bool on)
{
    struct {
        unsigned long flags, functions, decorations;
        long input_mode;
        unsigned long status;
    } hints = {2, 0, on ? 1ul : 0ul, 0, 0};
    Atom motif = atom(d, "_MOTIF_WM_HINTS");
    XChangeProperty(d, w, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
}

// Adds or removes a _NET_WM_STATE atom: on the property while unmapped, by
// a message to the root window (the window manager) while mapped.
void set_net_state(Display* d, Window w, bool mapped, const char* state_name, bool add, const char* second = nullptr)
{
    Atom net_state = atom(d, "_NET_WM_STATE");
    Atom state = atom(d, state_name);
    Atom state2 = second ? atom(d, second) : 0;
    if (mapped) {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = net_state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = add ? 1 : 0;
        e.xclient.data.l[1] = static_cast<long>(state);
        e.xclient.data.l[2] = static_cast<long>(state2);
        e.xclient.data.l[3] = 1;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    // The property itself, read by a window manager when the window maps.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> list;
    if (XGetWindowProperty(d, w, net_state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (format == 32) {
            const unsigned long* atoms = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; i++)
                list.push_back(static_cast<Atom>(atoms[i]));
        }
        XFree(data);
    }
    for (Atom a : {state, state2}) {
        if (!a)
            continue;
        auto it = std::find(list.begin(), list.end(), a);
        if (add && it == list.end())
            list.push_back(a);
        if (!add && it != list.end())
            list.erase(it);
    }
    if (!mapped)
        XChangeProperty(d, w, net_state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
}

bool has_net_state(Display* d, Window w, const char* state_name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    Atom state = atom(d, state_name);
    if (XGetWindowProperty(d, w, atom(d, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32) {
            const unsigned long* atoms = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; i++)
                found = found || atoms[i] == state;
        }
        XFree(data);
    }
    return found;
}

bool is_iconic(Display* d, Window w)
{
    Atom wm_state = atom(d, "WM_STATE");
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(d, w, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32 && count >= 1)
            iconic = reinterpret_cast<const unsigned long*>(data)[0] == IconicState;
        XFree(data);
    }
    return iconic;
}

thread_local char error_text[256];

}  // namespace

// ---------------------------------------------------------------------------
// Display and errors

void* system_display()
{
    return get_display();
}

void* system_display_try(char* why, int room)
{
    Display* d = get_display(false);
    if (d == nullptr && why != nullptr && room > 0) {
        const char* name = getenv("DISPLAY");
        if (name == nullptr || *name == '\0')
            std::snprintf(why, (size_t)room, "DISPLAY is not set");
        else
            std::snprintf(why, (size_t)room, "the X display \"%s\" can not be opened", name);
    }
    return d;
}

void system_display_close()
{
    std::lock_guard<std::mutex> hold(display_lock);
    if (!display)
        return;
    {
        std::lock_guard<std::mutex> hold_windows(windows_lock);
        windows.clear();
    }
    main_window.store(nullptr, std::memory_order_release);
    XCloseDisplay(display);
    display = nullptr;
    // The errors went with their connection: a connection opened later
    // counts its requests from the start again, and its traps must not take
    // them for its own.
    std::lock_guard<std::mutex> hold_errors(errors_lock);
    errors.clear();
}

UINT64 system_x_trap_begin()
{
    Display* d = get_display();
    return d ? NextRequest(d) : 0;
}

INT32 system_x_trap_end(UINT64 start)
{
    Display* d = get_display();
    if (!d)
        return BadImplementation;
    XSync(d, False);
    std::lock_guard<std::mutex> hold(errors_lock);
    for (const x_error_record& e : errors)
        if (e.serial >= start)
            return e.code;
    return 0;
}

const char* system_x_error_text(INT32 code)
{
    Display* d = get_display();
    if (code == 0 || !d) {
        snprintf(error_text, sizeof error_text, "%s", code == 0 ? "strange because err_id is 0" : "no X display");
        return error_text;
    }
    char text[200];
    text[0] = 0;
    XGetErrorText(d, code, text, sizeof text);
    snprintf(error_text, sizeof error_text, "%s (X error %d)", text, code);
    return error_text;
}

// ---------------------------------------------------------------------------
// Pointer, cursors, keys, monitor power

UINT64 system_cursor_load(INT32 shape)
{
    Display* d = get_display();
    if (!d)
        return 0;
    unsigned int glyph = XC_left_ptr;
    switch (shape) {
    case SYSTEM_CURSOR_ARROW: glyph = XC_left_ptr; break;
    case SYSTEM_CURSOR_HELP: glyph = XC_question_arrow; break;
    case SYSTEM_CURSOR_CROSS: glyph = XC_crosshair; break;
    case SYSTEM_CURSOR_SIZE_ALL: glyph = XC_fleur; break;
    case SYSTEM_CURSOR_WAIT: glyph = XC_watch; break;
    case SYSTEM_CURSOR_TEXT: glyph = XC_xterm; break;
    case SYSTEM_CURSOR_SIZE_NS: glyph = XC_sb_v_double_arrow; break;
    case SYSTEM_CURSOR_SIZE_WE: glyph = XC_sb_h_double_arrow; break;
    case SYSTEM_CURSOR_SIZE_NWSE: glyph = XC_bottom_right_corner; break;
    case SYSTEM_CURSOR_SIZE_NESW: glyph = XC_bottom_left_corner; break;
    default: return 0;
    }
    return XCreateFontCursor(d, glyph);
}

bool system_cursor_define(system_window* window, UINT64 cursor)
{
    Display* d = get_display();
    if (!d || !window || !window->native_window())
        return false;
    Window w = static_cast<Window>(window->native_window());
    Cursor c = static_cast<Cursor>(cursor);
    if (!c) {
        // A blank cursor hides the pointer over the window.
        static Cursor blank = 0;
        static std::mutex blank_lock;
        std::lock_guard<std::mutex> hold(blank_lock);
        if (!blank) {
            static const char bits[1] = {0};
            Pixmap p = XCreateBitmapFromData(d, DefaultRootWindow(d), bits, 1, 1);
            XColor black;
            memset(&black, 0, sizeof black);
            blank = XCreatePixmapCursor(d, p, p, &black, &black, 0, 0);
            XFreePixmap(d, p);
        }
        c = blank;
    }
    XDefineCursor(d, w, c);
    XFlush(d);
    return true;
}

bool system_pointer_position(INT32& x, INT32& y)
{
    Display* d = get_display();
    if (!d)
        return false;
    Window root_return = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root_return, &child, &rx, &ry, &wx, &wy, &mask))
        return false;
    x = rx;
    y = ry;
    return true;
}

namespace {

// The core modifier bit that Alt is mapped to (Mod1 when the map names
// none), read once from the server's modifier map.
unsigned int alt_modifier_mask(Display* d)
{
    static std::atomic<unsigned int> cached{0};
    unsigned int mask = cached.load(std::memory_order_acquire);
    if (mask != 0)
        return mask;
    mask = Mod1Mask;
    if (XModifierKeymap* map = XGetModifierMapping(d)) {
        const KeyCode left = XKeysymToKeycode(d, XK_Alt_L), right = XKeysymToKeycode(d, XK_Alt_R);
        bool found = false;
        for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex && !found; modifier++)
            for (int k = 0; k < map->max_keypermod && !found; k++) {
                const KeyCode code = map->modifiermap[modifier * map->max_keypermod + k];
                if (code != 0 && (code == left || code == right)) {
                    mask = 1u << modifier;
                    found = true;
                }
            }
        XFreeModifiermap(map);
    }
    cached.store(mask, std::memory_order_release);
    return mask;
}

}  // namespace

bool system_pointer_state_in(system_window* window, INT32& x, INT32& y, INT32& client_x, INT32& client_y,
                             bool& in_window, UINT32& modifiers)
{
    in_window = false;
    modifiers = 0;
    Display* d = get_display();
    const Window w = window ? static_cast<Window>(window->native_window()) : 0;
    if (!d || !w)
        return false;
    Window root_return = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // One round trip: a request with a reply gets its error (a window gone)
    // instead of the reply, recorded by the error handler, and no root.
    const Bool same_screen = XQueryPointer(d, w, &root_return, &child, &rx, &ry, &wx, &wy, &mask);
    if (!root_return)
        return false;
    x = rx;
    y = ry;
    in_window = same_screen;
    if (same_screen) {
        client_x = wx;
        client_y = wy;
    }
    if (mask & ShiftMask)
        modifiers |= 1;
    if (mask & ControlMask)
        modifiers |= 2;
    if (mask & alt_modifier_mask(d))
        modifiers |= 4;
    return true;
}

bool system_pointer_position_in(system_window* window, INT32& x, INT32& y, INT32& client_x, INT32& client_y,
                                bool& in_window)
{
    UINT32 modifiers = 0;
    return system_pointer_state_in(window, x, y, client_x, client_y, in_window, modifiers);
}

bool system_pointer_move_relative(INT32 dx, INT32 dy)
{
    Display* d = get_display();
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!d || !XTestQueryExtension(d, &event_base, &error_base, &major, &minor))
        return false;
    XTestFakeRelativeMotionEvent(d, dx, dy, CurrentTime);
    XFlush(d);
    return true;
}

bool system_pointer_set(INT32 x, INT32 y)
{
    Display* d = get_display();
    if (!d)
        return false;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XFlush(d);
    return true;
}

UINT32 system_modifier_keys()
{
    Display* d = get_display();
    if (!d)
        return 0;
    char keys[32];
    XQueryKeymap(d, keys);
    auto down = [&](KeySym sym) {
        KeyCode code = XKeysymToKeycode(d, sym);
        return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    UINT32 word = 0;
    if (down(XK_Shift_L) || down(XK_Shift_R))
        word |= 1;
    if (down(XK_Control_L) || down(XK_Control_R))
        word |= 2;
    if (down(XK_Alt_L) || down(XK_Alt_R))
        word |= 4;
    return word;
}

bool system_monitor_power(INT32 level)
{
    Display* d = get_display();
    int event_base = 0, error_base = 0;
    if (!d || !DPMSQueryExtension(d, &event_base, &error_base) || !DPMSCapable(d))
        return false;
    CARD16 mode = DPMSModeOn;
    if (level == 1)
        mode = DPMSModeStandby;
    else if (level == 2)
        mode = DPMSModeOff;
    DPMSEnable(d);
    DPMSForceLevel(d, mode);
    XFlush(d);
    return true;
}

// ---------------------------------------------------------------------------
// system_window

system_window::system_window(INT32 x_, INT32 y_, INT32 width_, INT32 height_)
    : x(x_), y(y_), width(width_), height(height_)
{
    title = "system_window";
}

system_window::~system_window()
{
    destroy_native();
    system_window* self = this;
    main_window.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    title.clear();
}

std::mutex& system_window::get_mutex()
{
    static std::mutex mutex;
    return mutex;
}

UINT8 system_window::window_count()
{
    return window_counter.load(std::memory_order_acquire);
}

void* system_window::native_display() const
{
    return get_display();
}

bool system_window::init()
{
    // The unique name: the address, lowest byte first, low half first.
    static const char hex[] = "0123456789abcdef";
    UINT64 address = reinterpret_cast<UINT64>(this);
    for (int i = 0; i < 8; i++) {
        UINT8 byte = static_cast<UINT8>(address >> (8 * i));
        _class_name[2 * i] = hex[byte & 0xF];
        _class_name[2 * i + 1] = hex[byte >> 4];
    }
    _class_name[16] = static_cast<char>(window_counter.fetch_add(1, std::memory_order_acq_rel) + 1);
    _class_name[17] = 0;

    // The window has no frame of its own: the outer rectangle is the client
    // rectangle.
    return create_native(0);
}

bool system_window::create_native(UINT64 visual_id)
{
    Display* d = get_display();
    if (!d) {
        platform_report(PLATFORM_REPORT_DEBUG, "%s() can not create window handle: error was%s", "system_window::init",
                        " no X display");
        return false;
    }
    int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    int depth = DefaultDepth(d, screen);
    Colormap colormap = 0;
    if (visual_id != 0 && visual_id != XVisualIDFromVisual(visual)) {
        XVisualInfo pattern;
        memset(&pattern, 0, sizeof pattern);
        pattern.visualid = static_cast<VisualID>(visual_id);
        int n = 0;
        XVisualInfo* info = XGetVisualInfo(d, VisualIDMask, &pattern, &n);
        if (!info || n < 1) {
            if (info)
                XFree(info);
            platform_report(PLATFORM_REPORT_DEBUG, "%s() can not create window handle: error was%s",
                            "system_window::init", " no such visual");
            return false;
        }
        visual = info[0].visual;
        depth = info[0].depth;
        XFree(info);
        colormap = XCreateColormap(d, RootWindow(d, screen), visual, AllocNone);
    }

    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask |
                            ExposureMask | PropertyChangeMask;
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    unsigned long mask = CWEventMask | CWBorderPixel | CWBackPixmap;
    if (colormap) {
        attributes.colormap = colormap;
        mask |= CWColormap;
    }
    UINT64 trap = system_x_trap_begin();
    Window w = XCreateWindow(d, RootWindow(d, screen), clamp_pos(x), clamp_pos(y), clamp_size(width),
                             clamp_size(height), 0, depth, InputOutput, visual, mask, &attributes);
    INT32 code = system_x_trap_end(trap);
    if (!w || code) {
        platform_report(PLATFORM_REPORT_DEBUG, "%s() can not create window handle: error was%s", "system_window::init",
                        system_x_error_text(code));
        if (w)
            XDestroyWindow(d, w);
        if (colormap)
            XFreeColormap(d, colormap);
        return false;
    }
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;

    Atom protocols[1] = {atom(d, "WM_DELETE_WINDOW")};
    XSetWMProtocols(d, w, protocols, 1);
    XClassHint class_hint;
    char res_name[] = "quorvel";
    char res_class[] = "Quorvel";
    class_hint.res_name = res_name;
    class_hint.res_class = res_class;
    XSetClassHint(d, w, &class_hint);
    // Place the window where asked, even under a window manager.
    XSizeHints* size_hints = XAllocSizeHints();
    if (size_hints) {
        size_hints->flags = USPosition | USSize;
        size_hints->x = x;
        size_hints->y = y;
        size_hints->width = width;
        size_hints->height = height;
        XSetWMNormalHints(d, w, size_hints);
        XFree(size_hints);
    }
    if (_fullscreen.load(std::memory_order_acquire))
        set_decorations(d, w, false);

    UINT64 old_colormap = _colormap;
    _colormap = colormap;
    _visual_id = XVisualIDFromVisual(visual);
    _xwindow.store(w, std::memory_order_release);
    windows_add(w, this);
    if (old_colormap)
        XFreeColormap(d, static_cast<Colormap>(old_colormap));
    if (title.c_str() && *title.c_str() && strcmp(title.c_str(), "system_window") != 0)
        set_title(title.c_str());
    XFlush(d);
    return true;
}

void system_window::destroy_native()
{
    Window w = static_cast<Window>(_xwindow.exchange(0, std::memory_order_acq_rel));
    if (!w)
        return;
    windows_remove(w);
    Display* d = get_display();
    if (!d)
        return;
    UINT64 trap = system_x_trap_begin();
    XDestroyWindow(d, w);
    if (_colormap)
        XFreeColormap(d, static_cast<Colormap>(_colormap));
    _colormap = 0;
    INT32 code = system_x_trap_end(trap);
    if (code)
        platform_report(PLATFORM_REPORT_DEBUG, "%s() Can't destroy window: %s", "system_window::~system_window",
                        system_x_error_text(code));
    _mapped = false;
}

bool system_window::native_set_visual(UINT64 visual_id)
{
    if (visual_id == 0 || visual_id == _visual_id)
        return _xwindow.load(std::memory_order_acquire) != 0;
    std::lock_guard<std::mutex> hold(get_mutex());
    bool was_mapped = _mapped;
    destroy_native();
    if (!create_native(visual_id))
        return false;
    if (was_mapped)
        show();
    return true;
}

void system_window::set_styles(bool fullscreen, C_PCHAR context)
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w) {
        platform_report(PLATFORM_REPORT_ERROR, "%s because SetWindowLong() failed %s", context, "no window");
        platform_report(PLATFORM_REPORT_ERROR, "%s because SetWindowLong() failed %s", context, "no window");
        return;
    }
    UINT64 trap = system_x_trap_begin();
    set_decorations(d, w, !fullscreen);
    INT32 code = system_x_trap_end(trap);
    if (code)
        platform_report(PLATFORM_REPORT_ERROR, "%s because SetWindowLong() failed %s", context,
                        system_x_error_text(code));
    trap = system_x_trap_begin();
    set_net_state(d, w, _mapped, "_NET_WM_STATE_ABOVE", fullscreen);
    code = system_x_trap_end(trap);
    if (code)
        platform_report(PLATFORM_REPORT_ERROR, "%s because SetWindowLong() failed %s", context,
                        system_x_error_text(code));
    _fullscreen.store(fullscreen, std::memory_order_release);
}

void system_window::set_windowed(INT32 left, INT32 top, INT32 right, INT32 bottom)
{
    std::lock_guard<std::mutex> hold(get_mutex());
    set_styles(false, "Can't switch to windowed mode");
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w) {
        platform_report(PLATFORM_REPORT_ERROR, "Can't resize window, unable to query window style: error was %s",
                        "no window");
        _placement_lock.store(true, std::memory_order_release);
        platform_report(PLATFORM_REPORT_DEBUG, "Can't resize qvk_system window: error was %s", "no window");
        return;
    }
    INT64 w64 = static_cast<INT64>(right) - left;
    INT64 h64 = static_cast<INT64>(bottom) - top;
    x = left;
    y = top;
    width = static_cast<INT32>(clamp_size(w64));
    height = static_cast<INT32>(clamp_size(h64));
    _placement_lock.store(true, std::memory_order_release);
    UINT64 trap = system_x_trap_begin();
    XMoveResizeWindow(d, w, clamp_pos(x), clamp_pos(y), clamp_size(width), clamp_size(height));
    XMapWindow(d, w);
    INT32 code = system_x_trap_end(trap);
    if (code) {
        platform_report(PLATFORM_REPORT_DEBUG, "Can't resize qvk_system window: error was %s",
                        system_x_error_text(code));
        return;
    }
    _mapped = true;
    _placement_lock.store(false, std::memory_order_release);
}

void system_window::set_fullscreen(INT32 x_, INT32 y_, INT32 width_, INT32 height_)
{
    std::lock_guard<std::mutex> hold(get_mutex());
    set_styles(true, "Can't set full screen mode");
    x = x_;
    y = y_;
    width = static_cast<INT32>(clamp_size(width_));
    height = static_cast<INT32>(clamp_size(height_));
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w) {
        platform_report(PLATFORM_REPORT_ERROR, "Can't set full screen mode, SetWindowPos() failed %s", "no window");
        return;
    }
    UINT64 trap = system_x_trap_begin();
    XMoveResizeWindow(d, w, clamp_pos(x), clamp_pos(y), clamp_size(width), clamp_size(height));
    XMapRaised(d, w);
    INT32 code = system_x_trap_end(trap);
    if (code) {
        platform_report(PLATFORM_REPORT_ERROR, "Can't set full screen mode, SetWindowPos() failed %s",
                        system_x_error_text(code));
        return;
    }
    _mapped = true;
    _placement_lock.store(true, std::memory_order_release);
}

bool system_window::set_title(C_PCHAR text)
{
    if (!text) {
        title.clear();
        return true;
    }
    if (text != title.c_str())
        title = text;
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return true;
    const UINT64 trap = system_x_trap_begin();
    XStoreName(d, w, title.c_str());
    XChangeProperty(d, w, atom(d, "_NET_WM_NAME"), atom(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.c_str()),
                    static_cast<int>(strlen(title.c_str())));
    const INT32 code = system_x_trap_end(trap);
    if (code) {
        platform_error_set("%s", system_x_error_text(code));
        return false;
    }
    return true;
}

bool system_window::placement_get(window_placement_t& record)
{
    memset(&record, 0, sizeof record);
    record.length = (INT32)sizeof(window_placement_t);
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return false;
    INT32 rx = 0, ry = 0, rw = 0, rh = 0;
    if (!get_rect(rx, ry, rw, rh))
        return false;
    record.flags = 0;
    if (is_iconic(d, w))
        record.show_cmd = WINDOW_SHOW_MINIMIZED;
    else if (has_net_state(d, w, "_NET_WM_STATE_MAXIMIZED_VERT") && has_net_state(d, w, "_NET_WM_STATE_MAXIMIZED_HORZ"))
        record.show_cmd = WINDOW_SHOW_MAXIMIZED;
    else
        record.show_cmd = WINDOW_SHOW_NORMAL;
    record.min_x = record.min_y = -1;
    record.max_x = record.max_y = -1;
    record.normal_left = rx;
    record.normal_top = ry;
    record.normal_right = rx + rw;
    record.normal_bottom = ry + rh;
    return true;
}

bool system_window::placement_set(const window_placement_t& record)
{
    if (record.length != (INT32)sizeof(window_placement_t))
        return false;
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return false;
    std::lock_guard<std::mutex> hold(get_mutex());
    x = clamp_pos(record.normal_left);
    y = clamp_pos(record.normal_top);
    width = static_cast<INT32>(clamp_size(static_cast<INT64>(record.normal_right) - record.normal_left));
    height = static_cast<INT32>(clamp_size(static_cast<INT64>(record.normal_bottom) - record.normal_top));
    UINT64 trap = system_x_trap_begin();
    XMoveResizeWindow(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    switch (record.show_cmd) {
    case WINDOW_SHOW_HIDE:
        XUnmapWindow(d, w);
        _mapped = false;
        break;
    case WINDOW_SHOW_MINIMIZED:
        XMapWindow(d, w);
        _mapped = true;
        XIconifyWindow(d, w, DefaultScreen(d));
        break;
    case WINDOW_SHOW_MAXIMIZED:
        XMapWindow(d, w);
        _mapped = true;
        set_net_state(d, w, true, "_NET_WM_STATE_MAXIMIZED_VERT", true, "_NET_WM_STATE_MAXIMIZED_HORZ");
        break;
    default:
        XMapWindow(d, w);
        _mapped = true;
        set_net_state(d, w, true, "_NET_WM_STATE_MAXIMIZED_VERT", false, "_NET_WM_STATE_MAXIMIZED_HORZ");
        break;
    }
    return system_x_trap_end(trap) == 0;
}

C_PCHAR window_placement_refusal(const window_placement_t& record, const monitor_list& monitors)
{
    if (record.show_cmd == WINDOW_SHOW_HIDE)
        return "it would hide the window (show command 0)";
    if (record.show_cmd == WINDOW_SHOW_MINIMIZED)
        return "it would minimise the window";
    if (monitors.count < 1)
        return nullptr;
    const INT64 left = record.normal_left;
    const INT64 top = record.normal_top;
    const INT64 right = record.normal_right;
    const INT64 bottom = record.normal_bottom;
    for (INT32 i = 1; i <= monitors.count; i++) {
        const monitor_record m = monitors.at(i);
        if (std::max<INT64>(left, m.left) < std::min<INT64>(right, m.right) &&
            std::max<INT64>(top, m.top) < std::min<INT64>(bottom, m.bottom))
            return nullptr;
    }
    return "its rectangle lies off every monitor";
}

void system_window::winpos_load()
{
    // A missing file is no error: nothing to restore yet.
    if (!window_placement_file.exists || !window_placement_file.load || !window_placement_file.exists())
        return;
    window_placement_t record;
    memset(&record, 0, sizeof record);
    if (window_placement_file.load(&record) != QVK_OK)
        return;
    monitor_list monitors;
    monitors_enumerate(monitors);
    if (C_PCHAR refusal = window_placement_refusal(record, monitors)) {
        platform_report(PLATFORM_REPORT_BAD_NEWS,
                        "%s() the saved window placement (%d %d %d %d, show command %u) is not applied: %s; the "
                        "window keeps its place",
                        "system_window::winpos_load", record.normal_left, record.normal_top, record.normal_right,
                        record.normal_bottom, record.show_cmd, refusal);
    } else {
        placement_set(record);
    }
    // Saved again from the window as it is.
    _placement_lock.store(false, std::memory_order_release);
}

void system_window::winpos_save()
{
    if (_placement_lock.load(std::memory_order_acquire))
        return;
    window_placement_t record;
    if (!window_placement_file.save || !placement_get(record))
        return;
    window_placement_file.save(&record);
}

void system_window::show()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return;
    XMapWindow(d, w);
    XFlush(d);
    _mapped = true;
}

void system_window::hide()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return;
    XUnmapWindow(d, w);
    XFlush(d);
    _mapped = false;
}

void system_window::to_top()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return;
    XRaiseWindow(d, w);
    XFlush(d);
}

void system_window::to_bottom()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return;
    XLowerWindow(d, w);
    XFlush(d);
}

void system_window::set_topmost()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return;
    set_net_state(d, w, _mapped, "_NET_WM_STATE_ABOVE", true);
    XRaiseWindow(d, w);
    XFlush(d);
}

void system_window::set_not_topmost()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return;
    set_net_state(d, w, _mapped, "_NET_WM_STATE_ABOVE", false);
    XFlush(d);
}

bool system_window::get_rect(INT32& rx, INT32& ry, INT32& rw, INT32& rh)
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w) {
        platform_report(PLATFORM_REPORT_ERROR, "Can't get system window client area size: error was %s", "no window");
        return false;
    }
    Window root = 0, child = 0;
    int gx = 0, gy = 0, tx = 0, ty = 0;
    unsigned int gw = 0, gh = 0, border = 0, depth = 0;
    UINT64 trap = system_x_trap_begin();
    Status ok = XGetGeometry(d, w, &root, &gx, &gy, &gw, &gh, &border, &depth);
    Bool moved = ok ? XTranslateCoordinates(d, w, root, 0, 0, &tx, &ty, &child) : False;
    INT32 code = system_x_trap_end(trap);
    if (!ok || !moved || code) {
        platform_report(PLATFORM_REPORT_ERROR, "Can't get system window client area size: error was %s",
                        system_x_error_text(code));
        return false;
    }
    rx = tx;
    ry = ty;
    rw = static_cast<INT32>(gw);
    rh = static_cast<INT32>(gh);
    return true;
}

bool system_window::is_visible()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes))
        return false;
    return attributes.map_state == IsViewable;
}

system_window* system_window::at_point(INT32 px, INT32 py)
{
    std::vector<system_window*> list;
    {
        std::lock_guard<std::mutex> hold(windows_lock);
        for (auto& entry : windows)
            list.push_back(entry.second);
    }
    for (system_window* window : list) {
        if (!window->is_visible())
            continue;
        INT32 rx = 0, ry = 0, rw = 0, rh = 0;
        if (window->get_rect(rx, ry, rw, rh) && px >= rx && px < rx + rw && py >= ry && py < ry + rh)
            return window;
    }
    return nullptr;
}

system_window* system_window::get_main_window()
{
    return main_window.load(std::memory_order_acquire);
}

void system_window::set_main_window(system_window* window)
{
    main_window.store(window, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Event pump

INT32 system_window::pending()
{
    Display* d = get_display();
    return d ? XPending(d) : 0;
}

bool system_window::wait_event(INT32 timeout_ms)
{
    Display* d = get_display();
    if (timeout_ms < 0)
        timeout_ms = 0;
    if (!d) {
        system_sleep_until_ns(system_monotonic_ns() + static_cast<INT64>(timeout_ms) * 1000000);
        return false;
    }
    if (XPending(d) > 0)
        return true;
    // Another thread's round trip may read our events into the queue while
    // this waits on the socket: the time-out bounds that delay.
    pollfd p = {ConnectionNumber(d), POLLIN, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno != EINTR)
        return false;
    if (XPending(d) > 0)
        return true;
    // The bytes that woke the poll were another thread's replies (a GL
    // swap, a query): a short pause, so that their traffic does not keep
    // this thread busy.
    if (ready > 0)
        system_sleep_until_ns(system_monotonic_ns() + static_cast<INT64>(timeout_ms) * 1000000);
    return XPending(d) > 0;
}

bool system_window::is_escape_press(const system_native_event& event)
{
    const XEvent* e = reinterpret_cast<const XEvent*>(event.data);
    if (e->type != KeyPress)
        return false;
    XKeyEvent key = e->xkey;
    return XLookupKeysym(&key, 0) == XK_Escape;
}

void system_window::set_display_lost_handler(display_lost_fn handler)
{
    display_lost_handler.store(handler);
}

bool system_window::next_event(system_native_event& event)
{
    Display* d = get_display();
    if (!d)
        return false;
    XNextEvent(d, reinterpret_cast<XEvent*>(event.data));
    // Screen changes arrive on the root window: they go to the main window.
    system_display_change_route(event.data);
    // Pen motion and buttons of an open tablet context become its packet
    // messages (first: the touch route takes the data of every XInput event).
    tablet_event_route(event.data);
    // Touches of a window that asked for them go to the touch master.
    touch_event_route(event.data);
    // A key blocked for every application comes through its grab on the
    // root window: no window of ours gets it either.
    if (key_block_event_route(event.data))
        reinterpret_cast<XAnyEvent*>(event.data)->window = 0;
    return true;
}

system_window* system_window::from_event(const system_native_event& event)
{
    const XAnyEvent* any = reinterpret_cast<const XAnyEvent*>(event.data);
    return windows_find(any->window);
}

INT32 system_window::event_type(const system_native_event& event)
{
    return reinterpret_cast<const XAnyEvent*>(event.data)->type;
}

bool system_window::is_close_request(const system_native_event& event)
{
    const XEvent* e = reinterpret_cast<const XEvent*>(event.data);
    Display* d = get_display();
    if (!d || e->type != ClientMessage || e->xclient.format != 32)
        return false;
    return e->xclient.message_type == atom(d, "WM_PROTOCOLS") &&
           static_cast<Atom>(e->xclient.data.l[0]) == atom(d, "WM_DELETE_WINDOW");
}

bool system_window::make_post(system_native_event& event, UINT64 native_window, INT32 message, INT64 param1,
                              INT64 param2)
{
    Display* d = get_display();
    if (!d)
        return false;
    XEvent& e = *reinterpret_cast<XEvent*>(event.data);
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = static_cast<Window>(native_window);
    e.xclient.message_type = atom(d, "QVK_POST");
    e.xclient.format = 32;
    // Format 32 carries 32 bits per item: each parameter in two halves.
    e.xclient.data.l[0] = static_cast<long>(static_cast<UINT32>(message));
    e.xclient.data.l[1] = static_cast<long>(static_cast<UINT64>(param1) & 0xFFFFFFFFu);
    e.xclient.data.l[2] = static_cast<long>(static_cast<UINT64>(param1) >> 32);
    e.xclient.data.l[3] = static_cast<long>(static_cast<UINT64>(param2) & 0xFFFFFFFFu);
    e.xclient.data.l[4] = static_cast<long>(static_cast<UINT64>(param2) >> 32);
    return true;
}

bool system_window::post(INT32 message, INT64 param1, INT64 param2)
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return false;
    system_native_event event;
    make_post(event, w, message, param1, param2);
    Status sent = XSendEvent(d, w, False, NoEventMask, reinterpret_cast<XEvent*>(event.data));
    XFlush(d);
    return sent != 0;
}

void system_window::drop_posts()
{
    Display* d = get_display();
    Window w = static_cast<Window>(native_window());
    if (!d || !w)
        return;
    XSync(d, False);
    XEvent e;
    while (XCheckTypedWindowEvent(d, w, ClientMessage, &e)) {
    }
}

bool system_window::read_post(const system_native_event& event, INT32& message, INT64& param1, INT64& param2)
{
    const XEvent* e = reinterpret_cast<const XEvent*>(event.data);
    Display* d = get_display();
    if (!d || e->type != ClientMessage || e->xclient.format != 32 || e->xclient.message_type != atom(d, "QVK_POST"))
        return false;
    auto half = [&](int i) { return static_cast<UINT64>(static_cast<unsigned long>(e->xclient.data.l[i]) & 0xFFFFFFFFu); };
    message = static_cast<INT32>(static_cast<UINT32>(half(0)));
    param1 = static_cast<INT64>(half(1) | (half(2) << 32));
    param2 = static_cast<INT64>(half(3) | (half(4) << 32));
    return true;
}
