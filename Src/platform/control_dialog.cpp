// The window of controls of the parameter dialogs (control_dialog.h): Xlib
// window, drawing, mouse and keys, and a wake pipe so that the loop sleeps
// in poll() until an X event or a wake comes. Runs on the calling thread.
#include "platform/control_dialog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "platform/box.h"

namespace {

// What one run of the window shares with the drawing helpers. It lives on the stack of
// system_control_dialog_run, which also frees what it holds. The font may be null, so code that
// measures text needs a fallback.
struct window_state {
    Display* d = nullptr;
    Window w = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    int screen = 0;
    // Pixel values for the screen's default colormap, not RGB triples.
    unsigned long bg = 0, fg = 0, button = 0, frame = 0, field = 0, mark = 0;
    Atom wm_delete = 0;
};

// Takes 8-bit components. X wants 16 bits, and the factor 257 maps the full range exactly: 255 *
// 257 = 65535. When the colormap can't supply the colour, the caller's black or white fallback is
// used.
unsigned long color(window_state& s, unsigned short r, unsigned short g, unsigned short b, unsigned long fallback)
{
    XColor c{};
    c.red = static_cast<unsigned short>(r * 257);
    c.green = static_cast<unsigned short>(g * 257);
    c.blue = static_cast<unsigned short>(b * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    return XAllocColor(s.d, DefaultColormap(s.d, s.screen), &c) ? c.pixel : fallback;
}

// y is the baseline of the text, not its top, so callers add the ascent themselves.
void text_at(window_state& s, int x, int y, const std::string& t)
{
    XDrawString(s.d, s.w, s.gc, x, y, t.c_str(), static_cast<int>(t.size()));
}

int line_height(const window_state& s)
{
    return s.font ? s.font->ascent + s.font->descent + 2 : 13;
}

// Repaints the whole window from the items and the client's present answers. No control state is
// kept on this side, so a change in the client shows up with the next call.
void draw(window_state& s, const std::vector<control_item>& items, control_dialog_client& client)
{
    XClearWindow(s.d, s.w);
    const int ascent = s.font ? s.font->ascent : 10;
    for (const control_item& it : items) {
        switch (it.kind) {
        case control_kind::button:
            XSetForeground(s.d, s.gc, s.button);
            XFillRectangle(s.d, s.w, s.gc, it.x, it.y, static_cast<unsigned>(it.w), static_cast<unsigned>(it.h));
            XSetForeground(s.d, s.gc, s.frame);
            XDrawRectangle(s.d, s.w, s.gc, it.x, it.y, static_cast<unsigned>(it.w), static_cast<unsigned>(it.h));
            XSetForeground(s.d, s.gc, s.fg);
            // Centres the label vertically: with a height of 24 and an ascent of 10 the baseline
            // lies (24 + 10) / 2 - 1 = 16 pixels below the top.
            text_at(s, it.x + 4, it.y + (it.h + ascent) / 2 - 1, it.label);
            break;
        case control_kind::check: {
            // The square is 4 pixels smaller than the item's height and starts 2 lower. For a
            // height of 20 it is 16 wide, and the mark inside is 11 wide at offset 3, which leaves
            // a gap to the frame on each side.
            const int box = it.h - 4;
            XSetForeground(s.d, s.gc, s.field);
            XFillRectangle(s.d, s.w, s.gc, it.x, it.y + 2, static_cast<unsigned>(box), static_cast<unsigned>(box));
            XSetForeground(s.d, s.gc, s.frame);
            XDrawRectangle(s.d, s.w, s.gc, it.x, it.y + 2, static_cast<unsigned>(box), static_cast<unsigned>(box));
            if (client.is_checked(it.id)) {
                XSetForeground(s.d, s.gc, s.mark);
                XFillRectangle(s.d, s.w, s.gc, it.x + 3, it.y + 5, static_cast<unsigned>(box - 5),
                               static_cast<unsigned>(box - 5));
            }
            XSetForeground(s.d, s.gc, s.fg);
            text_at(s, it.x + box + 4, it.y + (it.h + ascent) / 2 - 1, it.label);
            break;
        }
        case control_kind::label:
            XSetForeground(s.d, s.gc, s.fg);
            text_at(s, it.x, it.y + (it.h + ascent) / 2 - 1, it.label);
            break;
        case control_kind::edit:
        case control_kind::list: {
            XSetForeground(s.d, s.gc, s.field);
            XFillRectangle(s.d, s.w, s.gc, it.x, it.y, static_cast<unsigned>(it.w), static_cast<unsigned>(it.h));
            XSetForeground(s.d, s.gc, s.frame);
            XDrawRectangle(s.d, s.w, s.gc, it.x, it.y, static_cast<unsigned>(it.w), static_cast<unsigned>(it.h));
            XSetForeground(s.d, s.gc, s.fg);
            const std::string all = client.text_of(it.id);
            // The selected line of a list: a band of the mark colour with
            // its text in the field colour.
            const int selected = it.kind == control_kind::list ? client.selected_line(it.id) : -1;
            const int lh = line_height(s);
            int y = it.y + ascent + 2;
            size_t at = 0;
            // The test is <= so that a text ending in LF, or an empty one, still gives its empty
            // last line. "a\nb" has size 3: lines start at 0 and 2, then at becomes 4 and the loop
            // ends. Lines whose baseline would fall below the box are not drawn.
            for (int line = 0; at <= all.size() && y < it.y + it.h; line++) {
                size_t end = all.find('\n', at);
                if (end == std::string::npos)
                    end = all.size();
                if (line == selected) {
                    const int top = it.y + 2 + line * lh;
                    const int bottom = top + lh < it.y + it.h ? top + lh : it.y + it.h;
                    XSetForeground(s.d, s.gc, s.mark);
                    XFillRectangle(s.d, s.w, s.gc, it.x + 1, top, static_cast<unsigned>(it.w - 1),
                                   static_cast<unsigned>(bottom - top));
                    XSetForeground(s.d, s.gc, s.field);
                    text_at(s, it.x + 3, y, all.substr(at, end - at));
                    // The lines after the selected one rely on the text colour being set again.
                    XSetForeground(s.d, s.gc, s.fg);
                } else {
                    text_at(s, it.x + 3, y, all.substr(at, end - at));
                }
                y += lh;
                at = end + 1;
            }
            break;
        }
        }
    }
    XFlush(s.d);
}

// The list line under a point of the window; -1 outside the list.
int list_line_at(const window_state& s, const control_item& list, int x, int y)
{
    if (x < list.x || x >= list.x + list.w || y < list.y || y >= list.y + list.h)
        return -1;
    return (y - list.y - 2) / line_height(s);
}

// The right and lower edges are excluded, so items that touch don't both match. Where items
// overlap, the first in the vector wins.
const control_item* item_at(const std::vector<control_item>& items, int x, int y)
{
    for (const control_item& it : items)
        if (x >= it.x && x < it.x + it.w && y >= it.y && y < it.y + it.h)
            return &it;
    return nullptr;
}

}  // namespace

bool system_control_dialog_available()
{
    return !system_box_scripted();
}

// Each run has its own X connection and pipe. Both are made before the client hears of the window,
// so a false return leaves the client untouched. Client methods are called on this thread from the
// loop below; the wake function is the one part meant for other threads.
bool system_control_dialog_run(const char* title, int width, int height, const std::vector<control_item>& items,
                               control_dialog_client& client)
{
    window_state s;
    s.d = XOpenDisplay(nullptr);
    if (s.d == nullptr)
        return false;
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) {
        XCloseDisplay(s.d);
        return false;
    }
    // The read end must not block, or the loop that drains it would hang once the pipe is empty.
    // The write end must not block either, so that a wake can't stall its caller when the pipe is
    // full.
    fcntl(pipe_fd[0], F_SETFL, O_NONBLOCK);
    fcntl(pipe_fd[1], F_SETFL, O_NONBLOCK);
    s.screen = DefaultScreen(s.d);
    s.font = XLoadQueryFont(s.d, "fixed");
    s.bg = color(s, 236, 236, 236, WhitePixel(s.d, s.screen));
    s.fg = BlackPixel(s.d, s.screen);
    s.button = color(s, 215, 215, 215, WhitePixel(s.d, s.screen));
    s.frame = color(s, 110, 110, 110, BlackPixel(s.d, s.screen));
    s.field = WhitePixel(s.d, s.screen);
    s.mark = color(s, 30, 90, 200, BlackPixel(s.d, s.screen));
    XSetWindowAttributes attributes{};
    attributes.background_pixel = s.bg;
    // Motion is reported only while button 1 is held, which is all that dragging needs.
    // StructureNotifyMask brings the DestroyNotify handled below.
    attributes.event_mask =
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | StructureNotifyMask;
    const int x = (DisplayWidth(s.d, s.screen) - width) / 2;
    const int y = (DisplayHeight(s.d, s.screen) - height) / 2;
    // A window larger than the screen would get a negative origin, so it starts at 0 instead.
    s.w = XCreateWindow(s.d, RootWindow(s.d, s.screen), x > 0 ? x : 0, y > 0 ? y : 0, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWBackPixel | CWEventMask, &attributes);
    XStoreName(s.d, s.w, title ? title : "");
    XClassHint* class_hint = XAllocClassHint();
    if (class_hint) {
        // The hint's fields are non-const pointers, hence the local arrays. XSetClassHint stores
        // the strings as a window property, and XFree then releases just the struct.
        char name[] = "quorvel_dialog";
        char klass[] = "QuorvelDialog";
        class_hint->res_name = name;
        class_hint->res_class = klass;
        XSetClassHint(s.d, s.w, class_hint);
        XFree(class_hint);
    }
    s.wm_delete = XInternAtom(s.d, "WM_DELETE_WINDOW", False);
    // With this protocol set, the window manager sends a ClientMessage for the close box instead
    // of cutting the connection.
    XSetWMProtocols(s.d, s.w, &s.wm_delete, 1);
    s.gc = XCreateGC(s.d, s.w, 0, nullptr);
    if (s.font)
        XSetFont(s.d, s.gc, s.font->fid);
    XMapRaised(s.d, s.w);
    XFlush(s.d);

    const int wake_fd = pipe_fd[1];
    // The function captures the descriptor by value and touches no other local or X state, so
    // another thread can call it while the loop runs. A write that fails on a full pipe does no
    // harm, since the bytes already there wake the loop.
    client.started([wake_fd] {
        const char c = 1;
        (void)!write(wake_fd, &c, 1);
    });
    // Keys go to this field without any focus. If there were several edit items, the last would
    // get them.
    const control_item* edit = nullptr;
    for (const control_item& it : items)
        if (it.kind == control_kind::edit)
            edit = &it;

    bool window_gone = false;
    const control_item* drag_list = nullptr;  // the list whose line is being dragged
    while (!client.finished()) {
        // Xlib may already have read events into its own queue, where poll() can't see them.
        // Sleeping without this check could leave such an event waiting until something else
        // arrives.
        if (XPending(s.d) == 0) {
            // The client's descriptor is asked for anew before each wait, so it may change between
            // rounds; poll() ignores an entry of -1.
            pollfd fds[3] = {
                {ConnectionNumber(s.d), POLLIN, 0}, {pipe_fd[0], POLLIN, 0}, {client.watch_fd(), POLLIN, 0}};
            poll(fds, 3, -1);
            char drain[64];
            // Empties the pipe, so that many wakes cost one round and old bytes don't end the next
            // wait.
            while (read(pipe_fd[0], drain, sizeof drain) > 0) {
            }
            // No X event means that a wake or the watched descriptor ended the wait. The client's
            // state may have changed, so the window is redrawn and finished() is asked again.
            if (XPending(s.d) == 0) {
                if (!client.finished())
                    draw(s, items, client);
                continue;
            }
        }
        XEvent ev;
        XNextEvent(s.d, &ev);
        switch (ev.type) {
        case Expose:
            // count says how many Expose events still follow. As draw() repaints everything, the
            // last of them is enough.
            if (ev.xexpose.count == 0)
                draw(s, items, client);
            break;
        case ButtonPress:
            if (ev.xbutton.button == Button1) {
                const control_item* it = item_at(items, ev.xbutton.x, ev.xbutton.y);
                if (it && (it->kind == control_kind::button || it->kind == control_kind::check))
                    client.pressed(it->id);
                else if (it && it->kind == control_kind::list) {
                    const int line = list_line_at(s, *it, ev.xbutton.x, ev.xbutton.y);
                    // The click comes before the drag begins, so the client can select the line
                    // first. Every press on a list starts a drag, even if the pointer then stays
                    // still.
                    client.list_clicked(it->id, line);
                    drag_list = it;
                    client.list_dragged(it->id, list_drag_step::begin, line);
                }
                if (!client.finished())
                    draw(s, items, client);
            }
            break;
        case MotionNotify:
            if (drag_list) {
                // Only the newest position counts.
                while (XCheckTypedWindowEvent(s.d, s.w, MotionNotify, &ev)) {
                }
                // The drag stays tied to the list it began in, and -1 tells the client that the
                // pointer is outside it.
                client.list_dragged(drag_list->id, list_drag_step::move,
                                    list_line_at(s, *drag_list, ev.xmotion.x, ev.xmotion.y));
                if (!client.finished())
                    draw(s, items, client);
            }
            break;
        case ButtonRelease:
            if (ev.xbutton.button == Button1 && drag_list) {
                // A release outside the list is also reported as a drop, with -1 as its line.
                client.list_dragged(drag_list->id, list_drag_step::drop,
                                    list_line_at(s, *drag_list, ev.xbutton.x, ev.xbutton.y));
                drag_list = nullptr;
            }
            break;
        case KeyPress: {
            char buffer[16] = {};
            KeySym key = 0;
            const int n = XLookupString(&ev.xkey, buffer, sizeof buffer - 1, &key, nullptr);
            // A drag takes Escape before the dialog does. With drag_list cleared, the button
            // release that follows reports no drop.
            if (key == XK_Escape && drag_list) {
                client.list_dragged(drag_list->id, list_drag_step::cancel, -1);
                drag_list = nullptr;
            } else if (key == XK_Escape) {
                client.pressed(2);
            } else if (key == XK_Return || key == XK_KP_Enter) {
                client.pressed(1);
            } else if (edit && key == XK_BackSpace) {
                std::string t = client.text_of(edit->id);
                if (!t.empty())
                    t.pop_back();
                // The client holds the text, so an edit means fetching it, changing it and handing
                // back the whole string. The redraw below then asks for it again.
                client.typed(edit->id, t);
            } else if (edit && n > 0 && static_cast<unsigned char>(buffer[0]) >= 32) {
                // The test above keeps out codes below 32, such as Tab (9), and keys that give no
                // character.
                client.typed(edit->id, client.text_of(edit->id) + std::string(buffer, static_cast<size_t>(n)));
            }
            if (!client.finished())
                draw(s, items, client);
            break;
        }
        case ClientMessage:
            if (static_cast<Atom>(ev.xclient.data.l[0]) == s.wm_delete)
                client.pressed(2);
            break;
        case DestroyNotify:
            if (ev.xdestroywindow.window == s.w) {
                // The window was destroyed from outside the loop. The flag keeps the cleanup from
                // destroying it a second time, which would be an X error, and control 2 lets the
                // client end as if it were cancelled.
                window_gone = true;
                client.pressed(2);
            }
            break;
        default: break;
        }
    }
    // Gives the client an empty wake before the pipe closes. The earlier function would write to a
    // descriptor number that may by then belong to another file.
    client.started([] {});
    XFreeGC(s.d, s.gc);
    if (s.font)
        XFreeFont(s.d, s.font);
    if (!window_gone)
        XDestroyWindow(s.d, s.w);
    // The graphics context, font and window are freed through the connection, so it has to close
    // after them.
    XCloseDisplay(s.d);
    close(pipe_fd[0]);
    close(pipe_fd[1]);
    // True says only that the window ran; which control ended it is known to the client.
    return true;
}
