// The system clipboard: the X11 CLIPBOARD selection on an X connection of its
// own, with a thread that answers requests while we own the selection.
// Any thread; every Xlib call and the layer's state are under its mutex.
#include "platform/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// Serves text to other X clients and reads theirs, over a connection that the first open, set,
// test or read makes and that can be made again after a close. Outgoing text stays in the shared
// state while the hidden window owns the selection, and serve_request hands it out on demand. A
// read goes through find_text_target and then convert, which sends a request and sleeps in
// wait_event. That sleep gives up the mutex, so pump_loop can take events from the socket and put
// the answers into the inbox. Closing stops and joins the pump before the connection goes away.
typedef std::chrono::steady_clock clock_type;

// The layer's state. Every Xlib call on the connection is made under `mutex`
// (by the callers and by the thread that serves the requests), so the
// connection never sees two threads at once.
struct clipboard_x {
    std::mutex mutex;
    std::condition_variable arrived;  // an event was put into the inbox
    Display* display = nullptr;
    Window window = 0;
    Atom a_clipboard = None;
    Atom a_targets = None;
    Atom a_utf8 = None;
    Atom a_incr = None;
    Atom a_property = None;  // where answers to our requests are put

    // Set when the server confirms our window as selection owner; a SelectionClear or a close
    // resets it and empties the text with it.
    bool owner = false;
    std::string text;  // served while owner

    // Answers to our own requests, collected while a read runs.
    bool collecting = false;
    // Filled by handle_event only while collecting is set, and emptied by wait_event, which drops
    // the events that don't match.
    std::deque<XEvent> inbox;

    std::thread pump;
    // Pipe that gets pump_loop out of its endless poll; both ends are -1 while the connection is
    // closed.
    int wake[2] = {-1, -1};
    bool stopping = false;

    ~clipboard_x();
};

// The state is built on first use and destroyed at program exit, where its destructor joins the
// pump; destroying a std::thread that is still joinable would end the process.
clipboard_x& state()
{
    static clipboard_x s;
    return s;
}

// ---------------------------------------------------------------------------
// X errors of our connection (a requestor window that has gone, for example)
// are ours to ignore; errors of other connections go to the handler that was
// there before.

std::atomic<Display*> our_display{nullptr};
XErrorHandler previous_handler = nullptr;
std::once_flag handler_once;

// Returning 0 drops the error and lets the program go on, where Xlib's default handler would end
// the process. While our connection is closed our_display is null, so errors then go to the
// previous handler.
int on_x_error(Display* display, XErrorEvent* event)
{
    if (display == our_display.load())
        return 0;
    return previous_handler ? previous_handler(display, event) : 0;
}

// ---------------------------------------------------------------------------
// Text forms

// UTF-8 to Latin-1: code points above 0xFF become "?"; a byte that doesn't
// start a valid sequence is taken as Latin-1 already.
std::string utf8_to_latin1(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    const unsigned char* p = (const unsigned char*)in.data();
    const unsigned char* end = p + in.size();
    while (p < end) {
        unsigned char c = *p;
        // Number of continuation bytes the lead byte calls for. It stays 0 for ASCII and for a
        // stray continuation byte such as 0x80, which the next test copies unchanged; so is a lead
        // byte whose sequence would run past the end of the input.
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c < 0x80 || extra == 0 || end - p <= extra) {
            out += (char)c;
            p++;
            continue;
        }
        // Keeps the payload bits of the lead byte. For C3 A9, extra is 1 and 0xC3 & 0x1F gives 3;
        // the loop then makes (3 << 6) | 0x29 = 0xE9, which is one Latin-1 byte. E2 82 AC gives
        // 0x20AC and becomes "?".
        unsigned int code = c & (0x3F >> extra);
        bool valid = true;
        for (int i = 1; i <= extra; i++) {
            if ((p[i] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (!valid) {
            // Only the lead byte is consumed, so the bytes after it are examined again as possible
            // starts of their own.
            out += (char)c;
            p++;
            continue;
        }
        out += code <= 0xFF ? (char)code : '?';
        p += extra + 1;
    }
    return out;
}

// Bytes from 0x80 up become two: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9. Hence the
// output is at most twice the input, which is what the reserve allows for.
std::string latin1_to_utf8(const std::string& in)
{
    std::string out;
    out.reserve(in.size() * 2);
    for (unsigned char c : in) {
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Events (under the mutex)

// Largest property we write in one request.
size_t max_property_bytes(Display* display)
{
    // Gives 0 when the server lacks the big-requests extension; the ordinary limit is used then.
    long units = XExtendedMaxRequestSize(display);
    if (units <= 0)
        units = XMaxRequestSize(display);
    // Request sizes are counted in units of 4 bytes, and 1024 bytes are kept back for the
    // request's own fields. With 65535 units the limit is 262140 - 1024 = 261116 bytes.
    long bytes = units * 4 - 1024;
    return bytes > 0 ? (size_t)bytes : 0;
}

// Answers one client that asks for our selection: the data is written as a property on its window,
// then a SelectionNotify tells it where to look. The property must be written before the event is
// sent, since the client reads it on receiving the event.
void serve_request(clipboard_x& s, const XSelectionRequestEvent& request)
{
    XEvent reply;
    std::memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that it was refused; only a branch that has written the data
    // replaces it. Thus an unknown target, or a request that comes after ownership was lost, still
    // gets an answer.
    reply.xselection.property = None;

    // Old-style requestors may leave the property as None; by convention the target's name then
    // serves as the property name.
    const Atom property = request.property != None ? request.property : request.target;
    if (s.owner && request.selection == s.a_clipboard && request.owner == s.window) {
        if (request.target == s.a_targets) {
            // For format 32 Xlib takes an array of longs, whatever their size in memory, and Atom
            // is an unsigned long, so the list can be passed as it is.
            Atom list[3] = {s.a_targets, s.a_utf8, XA_STRING};
            XChangeProperty(s.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)list, 3);
            reply.xselection.property = property;
        } else if (request.target == s.a_utf8 || request.target == XA_STRING) {
            // XA_STRING means Latin-1, so the stored text is converted for it; UTF8_STRING gets
            // the stored bytes unchanged.
            std::string bytes = request.target == XA_STRING ? utf8_to_latin1(s.text) : s.text;
            // Answers too large for one request are refused (no INCR sending).
            if (bytes.size() <= max_property_bytes(s.display)) {
                XChangeProperty(s.display, request.requestor, property, request.target, 8, PropModeReplace,
                                (const unsigned char*)bytes.data(), (int)bytes.size());
                reply.xselection.property = property;
            }
        }
    }
    XSendEvent(s.display, request.requestor, False, NoEventMask, &reply);
    XFlush(s.display);
}

void handle_event(clipboard_x& s, XEvent& event)
{
    switch (event.type) {
    case SelectionRequest:
        serve_request(s, event.xselectionrequest);
        break;
    case SelectionClear:
        // Another client has taken the selection, so the text is no longer ours to serve.
        if (event.xselectionclear.selection == s.a_clipboard && event.xselectionclear.window == s.window) {
            s.owner = false;
            s.text.clear();
        }
        break;
    case SelectionNotify:
        if (s.collecting && event.xselection.requestor == s.window) {
            s.inbox.push_back(event);
            s.arrived.notify_all();
        }
        break;
    case PropertyNotify:
        // Only new values count. Our own deletions of the property raise PropertyNotify too, and
        // taking one for a new piece would make convert read a missing property, see zero items
        // and end the transfer early.
        if (s.collecting && event.xproperty.window == s.window && event.xproperty.atom == s.a_property &&
            event.xproperty.state == PropertyNewValue) {
            s.inbox.push_back(event);
            s.arrived.notify_all();
        }
        break;
    default:
        break;
    }
}

// Handles every event that Xlib has queued or that waits on the socket.
void process_pending(clipboard_x& s)
{
    // XPending also flushes our output and reads what the socket holds. XNextEvent blocks on an
    // empty queue, so it is called only when an event is known to be there; otherwise it would
    // block with the mutex held.
    while (s.display && XPending(s.display) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        handle_event(s, event);
    }
}

// Body of the pump thread. It sleeps in poll without the mutex, so callers can work meanwhile, and
// takes the mutex only to look at the state and handle events.
void pump_loop(clipboard_x* s)
{
    int fd = -1;
    {
        // open_locked starts this thread while its caller holds the mutex, so this lock also waits
        // until opening is finished.
        std::lock_guard<std::mutex> hold(s->mutex);
        fd = ConnectionNumber(s->display);
    }
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {s->wake[0], POLLIN, 0}};
        int n = poll(fds, 2, -1);
        if (n < 0 && errno != EINTR)
            return;
        if (fds[1].revents & POLLIN) {
            char bytes[64];
            // Empties the pipe. Its ends are non-blocking, so the read fails once nothing is left
            // instead of hanging here.
            while (read(s->wake[0], bytes, sizeof bytes) > 0) {
            }
        }
        std::lock_guard<std::mutex> hold(s->mutex);
        if (s->stopping)
            return;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return;  // the connection is gone
        process_pending(*s);
    }
}

// ---------------------------------------------------------------------------
// Opening and closing (under the mutex)

bool open_locked(clipboard_x& s)
{
    if (s.display)
        return true;
    // Installed once per process, not once per connection: a second XSetErrorHandler after a
    // reopen would give back on_x_error itself as the previous handler, and it would then call
    // itself without end.
    std::call_once(handler_once, [] { previous_handler = XSetErrorHandler(on_x_error); });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    if (pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        s.wake[0] = s.wake[1] = -1;
        return false;
    }
    our_display = display;
    s.display = display;
    // The window is never mapped, so nothing shows. It exists to own the selection and to receive
    // the answers to our requests.
    s.window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
    // Without this mask the server would send no PropertyNotify for our window, and the piecewise
    // transfer in convert would time out.
    XSelectInput(display, s.window, PropertyChangeMask);
    s.a_clipboard = XInternAtom(display, "CLIPBOARD", False);
    s.a_targets = XInternAtom(display, "TARGETS", False);
    s.a_utf8 = XInternAtom(display, "UTF8_STRING", False);
    s.a_incr = XInternAtom(display, "INCR", False);
    s.a_property = XInternAtom(display, "QVK_CLIPBOARD", False);
    XFlush(display);
    s.stopping = false;
    s.owner = false;
    try {
        // Started last, when the window, atoms and pipe that it uses are in place. If the thread
        // can't be created, everything made above is undone and a later call can try again.
        s.pump = std::thread(pump_loop, &s);
    } catch (...) {
        XDestroyWindow(display, s.window);
        XCloseDisplay(display);
        our_display = nullptr;
        s.display = nullptr;
        s.window = 0;
        close(s.wake[0]);
        close(s.wake[1]);
        s.wake[0] = s.wake[1] = -1;
        return false;
    }
    return true;
}

// Stops the pump, then gives up the selection and the connection. Does nothing when the connection
// isn't open. The caller must not hold the mutex, since it is taken here twice.
void close_all(clipboard_x& s)
{
    std::thread pump;
    {
        std::lock_guard<std::mutex> hold(s.mutex);
        if (s.display == nullptr)
            return;
        s.stopping = true;
        if (s.wake[1] >= 0) {
            char byte = 1;
            (void)!write(s.wake[1], &byte, 1);
        }
        // The thread is moved out so that it can be joined without the mutex. The pump needs the
        // mutex to see the stopping flag; joining with the mutex held would deadlock.
        pump = std::move(s.pump);
    }
    if (pump.joinable())
        pump.join();
    std::lock_guard<std::mutex> hold(s.mutex);
    if (s.owner)
        XSetSelectionOwner(s.display, s.a_clipboard, None, CurrentTime);
    XDestroyWindow(s.display, s.window);
    XCloseDisplay(s.display);
    our_display = nullptr;
    s.display = nullptr;
    s.window = 0;
    s.owner = false;
    s.text.clear();
    s.inbox.clear();
    close(s.wake[0]);
    close(s.wake[1]);
    s.wake[0] = s.wake[1] = -1;
}

clipboard_x::~clipboard_x()
{
    close_all(*this);
}

// ---------------------------------------------------------------------------
// Reading (under the mutex, held by `lock`)

// Waits for the next collected event that matches, until the deadline.
template <class Match>
bool wait_event(clipboard_x& s, std::unique_lock<std::mutex>& lock, clock_type::time_point deadline, Match match,
                XEvent& out)
{
    // Events that our own calls made Xlib queue are not seen by the pump.
    process_pending(s);
    for (;;) {
        while (!s.inbox.empty()) {
            XEvent event = s.inbox.front();
            s.inbox.pop_front();
            if (match(event)) {
                out = event;
                return true;
            }
        }
        // Releases the mutex while asleep, which lets the pump deliver the answer. An event that
        // arrives just as the time runs out is still examined, because a timeout ends the wait
        // only when the inbox is empty.
        if (s.arrived.wait_until(lock, deadline) == std::cv_status::timeout && s.inbox.empty())
            return false;
        // The connection may have been closed by another thread while the mutex was released.
        if (s.display == nullptr)
            return false;
    }
}

struct property_value {
    Atom type = None;
    int format = 0;
    std::string bytes;  // format 8: the bytes; format 32: the items as Atom values
    unsigned long items = 0;
};

// Reads the whole answer property of our window, and deletes it in the same request when remove is
// set. A property that doesn't exist still counts as success, with type None and zero items.
bool read_property(clipboard_x& s, bool remove, property_value& value)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in units of 4 bytes, so LONG_MAX / 4 covers a property of any size in
    // one call.
    if (XGetWindowProperty(s.display, s.window, s.a_property, 0, LONG_MAX / 4, remove ? True : False,
                           AnyPropertyType, &type, &format, &items, &after, &data) != Success)
        return false;
    value.type = type;
    value.format = format;
    value.items = items;
    value.bytes.clear();
    if (data) {
        // Xlib hands out format 32 items as longs, not as 4-byte values: where a long has 8 bytes,
        // 3 atoms take 24 bytes.
        size_t unit = format == 8 ? 1 : format == 16 ? sizeof(short) : format == 32 ? sizeof(long) : 0;
        value.bytes.assign((const char*)data, items * unit);
        XFree(data);
    }
    return true;
}

// Asks the owner for the selection in the target form. CLIPBOARD_OK with the
// value, CLIPBOARD_FAILED when refused or not answered in time.
int convert(clipboard_x& s, std::unique_lock<std::mutex>& lock, Atom target, property_value& value)
{
    s.inbox.clear();
    s.collecting = true;
    // Ends the collecting on each way out of the function, while the caller still holds the mutex;
    // otherwise events would go on piling up in the inbox with no reader.
    struct collecting_off {
        clipboard_x& s;
        ~collecting_off()
        {
            s.collecting = false;
            s.inbox.clear();
        }
    } off{s};

    // Removes what an earlier request may have left, so that old data can't be taken for this
    // answer.
    XDeleteProperty(s.display, s.window, s.a_property);
    XConvertSelection(s.display, s.a_clipboard, target, s.a_property, s.window, CurrentTime);
    XFlush(s.display);

    auto deadline = clock_type::now() + std::chrono::milliseconds(CLIPBOARD_TIMEOUT_MS);
    XEvent notify;
    const Atom selection = s.a_clipboard;
    if (!wait_event(
            s, lock, deadline, [selection](const XEvent& e) { return e.type == SelectionNotify && e.xselection.selection == selection; },
            notify))
        return CLIPBOARD_FAILED;
    // The owner has refused this target, or there is no owner.
    if (notify.xselection.property == None)
        return CLIPBOARD_FAILED;

    if (!read_property(s, false, value))
        return CLIPBOARD_FAILED;
    // Any type but INCR means that the property already holds the complete value.
    if (value.type != s.a_incr) {
        XDeleteProperty(s.display, s.window, s.a_property);
        XFlush(s.display);
        return CLIPBOARD_OK;
    }

    // A large answer in pieces: each deletion asks for the next piece; an
    // empty piece ends it.
    std::string gathered;
    Atom type = None;
    // Starts as 8 so that a transfer whose first piece is already empty ends as an empty text, not
    // as a format that system_clipboard_get_text turns down.
    int format = 8;
    // Drops notices about the property that carried the INCR announcement, which is not a piece of
    // the data.
    s.inbox.clear();
    XDeleteProperty(s.display, s.window, s.a_property);
    XFlush(s.display);
    const Atom property = s.a_property;
    for (;;) {
        // The time limit starts anew for each piece, so a long transfer may take longer than
        // CLIPBOARD_TIMEOUT_MS in total as long as the owner keeps sending.
        deadline = clock_type::now() + std::chrono::milliseconds(CLIPBOARD_TIMEOUT_MS);
        XEvent event;
        if (!wait_event(
                s, lock, deadline,
                [property](const XEvent& e) { return e.type == PropertyNotify && e.xproperty.atom == property; },
                event))
            return CLIPBOARD_FAILED;
        property_value piece;
        if (!read_property(s, true, piece))
            return CLIPBOARD_FAILED;
        XFlush(s.display);
        if (piece.items == 0)
            break;
        type = piece.type;
        format = piece.format;
        // Tested before appending, so the gathered text never exceeds CLIPBOARD_TEXT_MAX.
        if (gathered.size() + piece.bytes.size() > (size_t)CLIPBOARD_TEXT_MAX)
            return CLIPBOARD_TOO_LARGE;
        gathered += piece.bytes;
    }
    value.type = type;
    value.format = format;
    value.bytes = gathered;
    value.items = format == 8 ? gathered.size() : 0;
    return CLIPBOARD_OK;
}

// Which text form the owner offers: the UTF-8 atom, XA_STRING, or None.
// CLIPBOARD_OK, CLIPBOARD_NO_TEXT or CLIPBOARD_FAILED.
int find_text_target(clipboard_x& s, std::unique_lock<std::mutex>& lock, Atom& target)
{
    target = None;
    // With no owner there is nobody to ask, and the answer comes without a request to wait for.
    if (XGetSelectionOwner(s.display, s.a_clipboard) == None)
        return CLIPBOARD_NO_TEXT;
    property_value targets;
    int status = convert(s, lock, s.a_targets, targets);
    if (status != CLIPBOARD_OK || targets.format != 32)
        return status == CLIPBOARD_OK ? CLIPBOARD_NO_TEXT : status;
    const Atom* list = (const Atom*)targets.bytes.data();
    size_t n = targets.bytes.size() / sizeof(Atom);
    bool utf8 = false;
    bool latin1 = false;
    for (size_t i = 0; i < n; i++) {
        utf8 = utf8 || list[i] == s.a_utf8;
        latin1 = latin1 || list[i] == XA_STRING;
    }
    // UTF-8 is preferred when both are offered, since Latin-1 can't hold characters above 0xFF.
    target = utf8 ? s.a_utf8 : latin1 ? XA_STRING : None;
    return target != None ? CLIPBOARD_OK : CLIPBOARD_NO_TEXT;
}

}  // namespace

int system_clipboard_open()
{
    clipboard_x& s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    return open_locked(s) ? CLIPBOARD_OK : CLIPBOARD_NO_DISPLAY;
}

// Copies the text and claims the selection. Null bytes or a length of zero or less give an empty
// text, which is still offered to other clients.
int system_clipboard_set_text(const char* bytes, int length)
{
    clipboard_x& s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!open_locked(s))
        return CLIPBOARD_NO_DISPLAY;
    s.text.assign(bytes ? bytes : "", bytes && length > 0 ? (size_t)length : 0);
    XSetSelectionOwner(s.display, s.a_clipboard, s.window, CurrentTime);
    // XSetSelectionOwner reports no result, so the server is asked who owns the selection now.
    s.owner = XGetSelectionOwner(s.display, s.a_clipboard) == s.window;
    // The round trip above may have moved events from the socket into Xlib's queue, where the
    // pump's poll can't see them.
    process_pending(s);
    if (!s.owner) {
        s.text.clear();
        return CLIPBOARD_NOT_OWNER;
    }
    return CLIPBOARD_OK;
}

// Asks the current owner what it offers without fetching the text, so it can block for up to
// CLIPBOARD_TIMEOUT_MS. The result is a CLIPBOARD_* status, not a truth value.
int system_clipboard_has_text()
{
    clipboard_x& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!open_locked(s))
        return CLIPBOARD_NO_DISPLAY;
    Atom target = None;
    return find_text_target(s, lock, target);
}

// Makes two requests, one for the list of targets and one for the text, each with its own time
// limit. The output is UTF-8 when the owner keeps to the type it names, and stays empty on any
// failure.
int system_clipboard_get_text(std::string& out)
{
    out.clear();
    clipboard_x& s = state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!open_locked(s))
        return CLIPBOARD_NO_DISPLAY;
    Atom target = None;
    int status = find_text_target(s, lock, target);
    if (status != CLIPBOARD_OK)
        return status;
    property_value value;
    status = convert(s, lock, target, value);
    if (status != CLIPBOARD_OK)
        return status;
    if (value.format != 8)
        return CLIPBOARD_FAILED;
    // Cuts the text at the first zero byte, as some owners send a terminator along.
    std::string text = value.bytes.substr(0, std::strlen(value.bytes.c_str()));
    // The type of the answer decides, not the target that was asked for, as an owner may reply
    // with another type.
    out = value.type == XA_STRING ? latin1_to_utf8(text) : text;
    return CLIPBOARD_OK;
}

// Handles waiting events first, so that a loss of the selection that has already been reported
// counts. It doesn't open the connection: when closed, the answer is false.
bool system_clipboard_is_owner()
{
    clipboard_x& s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    process_pending(s);
    return s.display && s.owner;
}

// Waits for the pump to end. The text is no longer offered afterwards, and a later call that needs
// the connection opens a new one.
void system_clipboard_close()
{
    close_all(state());
}
