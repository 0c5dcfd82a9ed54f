// The window-message pre-filter and the message trace, run on the window
// thread before its event reader queues a message. The device hooks and the
// title request are atomics that any thread may set.
#include "app/input/message_trace.h"

#include <cstdio>

#include "app/app_settings.h"
#include "app/menu/system_context_menu.h"
#include "app/sysutils.h"
#include "app/thread/window_thread.h"
#include "base/print.h"
#include "device/wacom.h"
#include "files/env/app_helpers.h"
#include "files/files_async.h"
#include "platform/system_window.h"
#include "platform/window_message.h"
#include "ui/multitouch_master.h"

// Decides on the window thread whether a window message is consumed before it reaches the event
// reader, and prints a trace of those that are not. An X event enters through
// window_message_filter_event, is turned into message numbers, and goes on to
// window_message_filter, which hands device messages to the handlers held in the atomics. A
// non-zero answer stops the message there; on zero it is traced if verbose_event_sys is on and
// then passed on. window_message_filter_install sets the tablet handler and the hook, while the
// touch handler waits for window_message_touch_plug.
std::atomic<window_message_device_fn> message_filter_touch{nullptr};
std::atomic<window_message_device_fn> message_filter_tablet{nullptr};

namespace {

// The tablet's messages: wacom_on_message answers 0 while no tablet exists.
INT64 tablet_message(UINT64, UINT32 message, UINT64 wparam, INT64 lparam)
{
    // The integer goes through intptr_t so that it has pointer width before it becomes a pointer.
    return wacom_on_message(message, wparam, reinterpret_cast<void*>(static_cast<intptr_t>(lparam)));
}

// The touch and gesture messages go to the touch master (none: untaken).
INT64 touch_message(UINT64 window, UINT32 message, UINT64 wparam, INT64 lparam)
{
    c_multitouch_master* master = c_multitouch_master::instance;
    return master ? master->receive_touch_event_win(window, message, wparam, lparam) : 0;
}

}  // namespace
// Starts true, so the first WM_MOVE sets the title.
std::atomic<bool> window_title_request{true};

namespace {

constexpr C_PCHAR WINDOW_TITLE_START = "Quorvel Plug In...";

// Pairs a message number with its trace text; message_label searches the table of these from the
// front.
struct message_name {
    UINT32 message;
    C_PCHAR label;
};

// The macros take name then number but build the entry as number then label. #m turns the argument
// into text without expanding it, so the label keeps the written name even where a macro of that
// name exists. KEY(WM_KEYDOWN, 0x0100) becomes {0x0100, "message key WM_KEYDOWN"}.
#define WIN(m, v) {v, "message window/app " #m}
#define MOU(m, v) {v, "message mouse " #m}
#define KEY(m, v) {v, "message key " #m}
#define MEN(m, v) {v, "message menu " #m}
#define FRQ(m, v) {v, "message frequent " #m}
#define EVT(m, v) {v, "event " #m}

// The traced messages by category; a message appears once.
constexpr message_name message_names[] = {
    WIN(WM_CHILDACTIVATE, 0x0022), WIN(WM_CREATE, 0x0001), WIN(WM_DESTROY, 0x0002),
    WIN(WM_INPUTLANGCHANGE, 0x0051), WIN(WM_INPUTLANGCHANGEREQUEST, 0x0050), WIN(WM_NCCREATE, 0x0081),
    WIN(WM_NCDESTROY, 0x0082), WIN(WM_QUERYOPEN, 0x0013), WIN(WM_QUIT, 0x0012), WIN(WM_USERCHANGED, 0x0054),
    WIN(WM_CANCELMODE, 0x001F), WIN(WM_ACTIVATEAPP, 0x001C), WIN(WM_NCACTIVATE, 0x0086), WIN(WM_ACTIVATE, 0x0006),
    WIN(WM_NCPAINT, 0x0085), WIN(WM_ERASEBKGND, 0x0014), WIN(WM_SYNCPAINT, 0x0088), WIN(WM_PAINT, 0x000F),
    WIN(WM_STYLECHANGING, 0x007C), WIN(WM_STYLECHANGED, 0x007D), WIN(WM_NCCALCSIZE, 0x0083),
    WIN(WM_GETICON, 0x007F), WIN(WM_CLOSE, 0x0010), WIN(WM_DISPLAYCHANGE, 0x007E),
    WIN(WM_QUERYNEWPALETTE, 0x030F), WIN(WM_THEMECHANGED, 0x031A), WIN(WM_PALETTECHANGED, 0x0311),
    WIN(WM_DWMNCRENDERINGCHANGED, 0x031F),

    MOU(WM_MOUSEACTIVATE, 0x0021), MOU(WM_NCLBUTTONDOWN, 0x00A1), MOU(WM_NCLBUTTONUP, 0x00A2),
    MOU(WM_NCMOUSEMOVE, 0x00A0), MOU(WM_NCHITTEST, 0x0084), MOU(WM_SETCURSOR, 0x0020), MOU(WM_MOUSEMOVE, 0x0200),
    MOU(WM_LBUTTONDOWN, 0x0201), MOU(WM_MBUTTONDOWN, 0x0207), MOU(WM_RBUTTONDOWN, 0x0204),
    MOU(WM_XBUTTONDOWN, 0x020B), MOU(WM_LBUTTONUP, 0x0202), MOU(WM_MBUTTONUP, 0x0208), MOU(WM_RBUTTONUP, 0x0205),
    MOU(WM_XBUTTONUP, 0x020C), MOU(WM_MOUSEWHEEL, 0x020A), MOU(WM_MOUSEHWHEEL, 0x020E),
    MOU(WM_MOUSELEAVE, 0x02A3), MOU(WM_NCMOUSELEAVE, 0x02A2), MOU(WM_CAPTURECHANGED, 0x0215),

    KEY(WM_HELP, 0x0053), KEY(WM_CHAR, 0x0102), KEY(WM_SYSCHAR, 0x0106), KEY(WM_KEYDOWN, 0x0100),
    KEY(WM_SYSKEYDOWN, 0x0104), KEY(WM_KEYUP, 0x0101), KEY(WM_SYSKEYUP, 0x0105), KEY(WM_MENUCHAR, 0x0120),

    MEN(WM_INITMENU, 0x0116), MEN(WM_INITMENUPOPUP, 0x0117), MEN(WM_UNINITMENUPOPUP, 0x0125),
    MEN(WM_MENURBUTTONUP, 0x0122), MEN(WM_MENUCOMMAND, 0x0126), MEN(WM_MENUSELECT, 0x011F),
    MEN(WM_ENTERMENULOOP, 0x0211), MEN(WM_EXITMENULOOP, 0x0212),

    FRQ(WM_GETDLGCODE, 0x0087), FRQ(WM_COMMAND, 0x0111), FRQ(WM_SYSCOMMAND, 0x0112), FRQ(WM_ENTERIDLE, 0x0121),
    FRQ(WM_IME_SETCONTEXT, 0x0281), FRQ(WM_IME_NOTIFY, 0x0282),

    EVT(WM_NULL, 0x0000), EVT(WM_MOVE, 0x0003), EVT(WM_SIZE, 0x0005), EVT(WM_SETFOCUS, 0x0007),
    EVT(WM_KILLFOCUS, 0x0008), EVT(WM_SHOWWINDOW, 0x0018), EVT(WM_GETMINMAXINFO, 0x0024),
    EVT(WM_PAINTICON, 0x0026), EVT(WM_ICONERASEBKGND, 0x0027), EVT(WM_NEXTDLGCTL, 0x0028),
    EVT(WM_SPOOLERSTATUS, 0x002A), EVT(WM_DRAWITEM, 0x002B), EVT(WM_MEASUREITEM, 0x002C),
    EVT(WM_DELETEITEM, 0x002D), EVT(WM_VKEYTOITEM, 0x002E), EVT(WM_CHARTOITEM, 0x002F), EVT(WM_SETFONT, 0x0030),
    EVT(WM_GETFONT, 0x0031), EVT(WM_SETHOTKEY, 0x0032), EVT(WM_GETHOTKEY, 0x0033), EVT(WM_QUERYDRAGICON, 0x0037),
    EVT(WM_COMPAREITEM, 0x0039), EVT(WM_GETOBJECT, 0x003D), EVT(WM_COMPACTING, 0x0041),
    EVT(WM_COMMNOTIFY, 0x0044), EVT(WM_POWER, 0x0048), EVT(WM_COPYDATA, 0x004A), EVT(WM_CANCELJOURNAL, 0x004B),
    EVT(WM_INITDIALOG, 0x0110), EVT(WM_TIMER, 0x0113), EVT(WM_HSCROLL, 0x0114), EVT(WM_VSCROLL, 0x0115),
    EVT(WM_CHANGEUISTATE, 0x0127), EVT(WM_UPDATEUISTATE, 0x0128), EVT(WM_QUERYUISTATE, 0x0129),
    EVT(WM_GESTURE, 0x0119), EVT(WM_GESTURENOTIFY, 0x011A), EVT(WM_CTLCOLORMSGBOX, 0x0132),
    EVT(WM_CTLCOLOREDIT, 0x0133), EVT(WM_CTLCOLORLISTBOX, 0x0134), EVT(WM_CTLCOLORBTN, 0x0135),
    EVT(WM_CTLCOLORDLG, 0x0136), EVT(WM_CTLCOLORSCROLLBAR, 0x0137), EVT(WM_CTLCOLORSTATIC, 0x0138),
    EVT(CB_GETEDITSEL, 0x0140), EVT(CB_LIMITTEXT, 0x0141), EVT(CB_SETEDITSEL, 0x0142), EVT(CB_ADDSTRING, 0x0143),
    EVT(CB_DELETESTRING, 0x0144), EVT(CB_DIR, 0x0145), EVT(CB_GETCOUNT, 0x0146), EVT(CB_GETCURSEL, 0x0147),
    EVT(CB_GETLBTEXT, 0x0148), EVT(CB_GETLBTEXTLEN, 0x0149), EVT(CB_INSERTSTRING, 0x014A),
    EVT(CB_RESETCONTENT, 0x014B), EVT(CB_FINDSTRING, 0x014C), EVT(CB_SELECTSTRING, 0x014D),
    EVT(CB_SETCURSEL, 0x014E), EVT(CB_SHOWDROPDOWN, 0x014F), EVT(CB_GETITEMDATA, 0x0150),
    EVT(CB_SETITEMDATA, 0x0151), EVT(CB_GETDROPPEDCONTROLRECT, 0x0152), EVT(CB_SETITEMHEIGHT, 0x0153),
    EVT(CB_GETITEMHEIGHT, 0x0154), EVT(CB_SETEXTENDEDUI, 0x0155), EVT(CB_GETEXTENDEDUI, 0x0156),
    EVT(CB_GETDROPPEDSTATE, 0x0157), EVT(CB_FINDSTRINGEXACT, 0x0158), EVT(CB_SETLOCALE, 0x0159),
    EVT(CB_GETLOCALE, 0x015A), EVT(CB_GETTOPINDEX, 0x015B), EVT(CB_SETTOPINDEX, 0x015C),
    EVT(CB_GETHORIZONTALEXTENT, 0x015D), EVT(CB_SETHORIZONTALEXTENT, 0x015E), EVT(CB_GETDROPPEDWIDTH, 0x015F),
    EVT(CB_SETDROPPEDWIDTH, 0x0160), EVT(CB_INITSTORAGE, 0x0161), EVT(CB_GETCOMBOBOXINFO, 0x0164),
    EVT(CB_MSGMAX, 0x0165), EVT(WM_TOUCH, 0x0240), EVT(WM_NCPOINTERUPDATE, 0x0241), EVT(WM_NCPOINTERDOWN, 0x0242),
    EVT(WM_NCPOINTERUP, 0x0243), EVT(WM_POINTERUPDATE, 0x0245), EVT(WM_POINTERDOWN, 0x0246),
    EVT(WM_POINTERUP, 0x0247), EVT(WM_POINTERENTER, 0x0249), EVT(WM_POINTERLEAVE, 0x024A),
    EVT(WM_POINTERACTIVATE, 0x024B), EVT(WM_POINTERCAPTURECHANGED, 0x024C), EVT(WM_TOUCHHITTESTING, 0x024D),
    EVT(WM_POINTERWHEEL, 0x024E), EVT(WM_POINTERHWHEEL, 0x024F), EVT(DM_POINTERHITTEST, 0x0250),
    EVT(WM_POINTERROUTEDTO, 0x0251), EVT(WM_POINTERROUTEDAWAY, 0x0252), EVT(WM_POINTERROUTEDRELEASED, 0x0253),
    EVT(WM_SIZING, 0x0214), EVT(WM_MOVING, 0x0216), EVT(WM_ENTERSIZEMOVE, 0x0231), EVT(WM_EXITSIZEMOVE, 0x0232),
    EVT(WM_DROPFILES, 0x0233), EVT(WM_USER, 0x0400), EVT(WT_PACKET, 0x7FF0), EVT(WT_CTXOPEN, 0x7FF1),
    EVT(WT_CTXCLOSE, 0x7FF2), EVT(WT_CTXUPDATE, 0x7FF3), EVT(WT_CTXOVERLAP, 0x7FF4), EVT(WT_PROXIMITY, 0x7FF5),
    EVT(WT_INFOCHANGE, 0x7FF6), EVT(WT_CSRCHANGE, 0x7FF7), EVT(WT_PACKETEXT, 0x7FF8), EVT(WT_MAX, 0x7FFF),
};

#undef WIN
#undef MOU
#undef KEY
#undef MEN
#undef FRQ
#undef EVT

// The numbers in these three lists have no entry in message_names. print_callback_event tests the
// lists before it looks up a label and prints the number itself in hexadecimal.
constexpr UINT32 identified_messages[] = {0x000A, 0x00FF, 0x0219, 0x031E};
constexpr UINT32 joystick_messages[] = {0x03A0, 0x03A2, 0x03B5, 0x03B7};
constexpr UINT32 unknown_messages[] = {0x004D, 0x0093, 0x0094, 0x00AE, 0x03E0, 0xC06F,
                                       0xC102, 0xC103, 0xC1F6, 0xC377, 0xC573};

// The trailing underscore keeps these constants apart from platform macros of the same name, which
// would otherwise replace the identifiers before compilation.
constexpr UINT32 WM_CREATE_ = 0x0001;
constexpr UINT32 WM_MOVE_ = 0x0003;
constexpr UINT32 WM_ACTIVATE_ = 0x0006;
constexpr UINT32 WM_SETCURSOR_ = 0x0020;
constexpr UINT32 WM_WINDOWPOSCHANGING_ = 0x0046;
constexpr UINT32 WM_WINDOWPOSCHANGED_ = 0x0047;
constexpr UINT32 WM_GESTURE_ = 0x0119;
constexpr UINT32 WM_GESTURENOTIFY_ = 0x011A;
constexpr UINT32 WM_TOUCH_ = 0x0240;
constexpr UINT32 SPACEBALL_MESSAGE_A = 0xC302;
constexpr UINT32 SPACEBALL_MESSAGE_B = 0xC4CF;
// The hit-test code for the client area, compared with the low word of WM_SETCURSOR's lparam.
constexpr INT64 HTCLIENT_ = 1;
// Takes the array by reference, so N is deduced and a list can grow without a separate count to
// maintain.
template <size_t N>
bool listed(const UINT32 (&list)[N], UINT32 message)
{
    for (UINT32 m : list)
        if (m == message)
            return true;
    return false;
}

}  // namespace

C_PCHAR message_label(UINT32 message)
{
    // A linear search over the whole table for an unlisted number. In this file it runs only from
    // the trace, after the special cases have been ruled out.
    for (const message_name& entry : message_names)
        if (entry.message == message)
            return entry.label;
    return nullptr;
}

void print_callback_event_pos(UINT32 message, const window_pos_record* pos)
{
    // Declared outside the test because pos may point to it until the print below has finished.
    const window_pos_record none = {};
    if (!pos)
        pos = &none;
    // One argument list serves both formats, so the two strings must keep the same conversions in
    // the same order. A message other than WM_WINDOWPOSCHANGING gets the WM_WINDOWPOSCHANGED text.
    print_verbose(message == WM_WINDOWPOSCHANGING_
                      ? "%s() WM_WINDOWPOSCHANGING window pos is now %d %d with size %d x %d."
                      : "%s() WM_WINDOWPOSCHANGED window pos is now %d %d with size %d x %d.",
                  "print_callback_event", pos->x, pos->y, pos->width, pos->height);
}

// Goes from the special cases to the general one, and the first group that matches prints the line
// and returns. The position messages come first because they need the window's rectangle; then
// come the number lists, the labelled table, and a last line for numbers found nowhere.
void print_callback_event(UINT32 message, INT64 lparam)
{
    (void)lparam;
    if (message == WM_WINDOWPOSCHANGING_ || message == WM_WINDOWPOSCHANGED_) {
        // Any X client can send this message with any value: the rectangle
        // comes from the server, never through the value.
        window_pos_record pos = {};
        // Without a main window the record stays zero. If get_rect fails, the fields it may have
        // filled are cleared again, so the line shows zeros and not a mixture.
        if (system_window* main_window = system_window::get_main_window())
            if (!main_window->get_rect(pos.x, pos.y, pos.width, pos.height))
                pos = {};
        print_callback_event_pos(message, &pos);
        return;
    }
    if (listed(identified_messages, message)) {
        print_verbose("%s() with identified message 0x%x .", "print_callback_event", message);
        return;
    }
    if (listed(joystick_messages, message)) {
        print_verbose("%s() with Joystick message 0x%x .", "print_callback_event", message);
        return;
    }
    // The number is part of the fixed text here: 0xC302 prints "event 0xc302 (SpaceBall)".
    if (message == SPACEBALL_MESSAGE_A || message == SPACEBALL_MESSAGE_B) {
        print_verbose("event %s", message == SPACEBALL_MESSAGE_A ? "0xc302 (SpaceBall)" : "0xc4cf (SpaceBall)");
        return;
    }
    // "Unknown" marks a number that is listed here without a name; "unidentified", at the end,
    // marks one that no list or table contains.
    if (listed(unknown_messages, message)) {
        print_verbose("%s() with unknown message 0x%x .", "print_callback_event", message);
        return;
    }
    if (C_PCHAR label = message_label(message)) {
        print_verbose("event %s", label);
        return;
    }
    print_verbose("%s() with unidentified message 0x%x .", "print_callback_event", message);
}

// Runs the case for the message and then tests result. A case that leaves result at 0 falls
// through to the trace and lets the message continue, so a device handler must answer non-zero to
// keep it from the event reader.
INT64 window_message_filter(UINT64 window, UINT32 message, UINT64 wparam, INT64 lparam)
{
    // Comes before the switch so that no cursor, title or device code runs once the program is
    // quitting.
    if (app_quitting.load())
        return 0;
    INT64 result = 0;
    switch (message) {
    case WM_CREATE_:
        // Printed as an error but not consumed: result stays 0, so the message is also traced and
        // passed on.
        print_error("received WM_CREATE");
        break;
    case WM_MOVE_:
        // The request is cleared only when a main window exists. A move that arrives earlier
        // leaves it set, and the next WM_MOVE tries the title again.
        if (window_title_request.load()) {
            main_window_set_title(WINDOW_TITLE_START);
            if (system_window::get_main_window() != nullptr)
                window_title_request.store(false);
        }
        break;
    case WM_SETCURSOR_:
        // The high word of WM_SETCURSOR's lparam carries the mouse message that caused it, so it
        // is masked off: 0x02000001 gives 1, the client area.
        if ((lparam & 0xFFFF) == HTCLIENT_) {
            // The program has one window: the main window's cursor.
            cursor_apply(system_window::get_main_window());
            // Consumes the message, so the event reader does not handle the cursor again.
            return 1;
        }
        // Outside the client area the system's own cursor shows.
        if (cursor_pending.load() != 0 || cursor_pending.load() != cursor_applied.load())
            cursor_pending.store(0);
        break;
    case WM_GESTURE_:
    case WM_GESTURENOTIFY_:
    case WM_TOUCH_: {
        // This line appears whether or not the touch handler takes the message. An untaken
        // WM_TOUCH therefore gets a second line, "event WM_TOUCH", from the trace below.
        if (verbose_event_sys)
            print_verbose("%s", message == WM_GESTURE_        ? "WM_GESTURE event"
                                : message == WM_GESTURENOTIFY_ ? "WM_GESTURENOTIFY event"
                                                               : "WM_TOUCH event");
        // The pointer is loaded once into a local, so the null test and the call use the same
        // value even if another thread stores a new one in between.
        if (window_message_device_fn touch = message_filter_touch.load())
            result = touch(window, message, wparam, lparam);
        break;
    }
    // The tablet sees window activation as well as its own WT_ messages, the range 0x7FF0 to
    // 0x7FF8 and 0x7FFF. With no handler stored, they are traced and passed on like the rest.
    case WM_ACTIVATE_:
    case 0x7FF0:
    case 0x7FF1:
    case 0x7FF2:
    case 0x7FF3:
    case 0x7FF4:
    case 0x7FF5:
    case 0x7FF6:
    case 0x7FF7:
    case 0x7FF8:
    case 0x7FFF:
        if (window_message_device_fn tablet = message_filter_tablet.load())
            result = tablet(window, message, wparam, lparam);
        break;
    case SPACEBALL_MESSAGE_A:
    case SPACEBALL_MESSAGE_B:
        result = window_message_spaceball(message, wparam, lparam);
        break;
    default:
        break;
    }
    // Returns before the trace, so a message that a device took leaves no line there.
    if (result != 0)
        return result;
    if (verbose_event_sys)
        print_callback_event(message, lparam);
    return 0;
}

// Translates the X event, handles the two matters that need the node or the focus, and leaves the
// rest to window_message_filter.
INT64 window_message_filter_event(system_node* node, const system_native_event& event)
{
    UINT32 message = 0;
    UINT64 wparam = 0;
    INT64 lparam = 0;
    // An event with no message number is not filtered; 0 lets it go on to the event reader.
    if (!window_message_of(event, message, wparam, lparam))
        return 0;
    if ((INT32)message == WINDOW_POST_MENU_SHOW) {
        // A popup menu asked for by another thread: shown here, modal.
        if (!app_quitting.load())
            context_menu_show_request(node, (INT32)wparam);
        // Returned while quitting too: the request is then consumed without a menu being shown,
        // and the event reader does not see it.
        return 1;
    }
    // Stays 0 when the node has no window; the handlers then receive 0 as the window.
    UINT64 window = 0;
    if (node && node->window)
        window = node->window->native_window();
    // X has no activation message: the focus coming to the window and
    // leaving it stand for it in the tablet's eyes (the focus message goes on).
    if ((message == 0x0007 || message == 0x0008) && !app_quitting.load())
        if (window_message_device_fn tablet = message_filter_tablet.load())
            tablet(window, WM_ACTIVATE_, message == 0x0007 ? 1 : 0, 0);
    return window_message_filter(window, message, wparam, lparam);
}

// Until this runs the touch pointer is null, and touch and gesture messages pass through the
// filter untaken.
void window_message_touch_plug()
{
    message_filter_touch.store(&touch_message);
}

void window_message_filter_install()
{
    // Stored before the hook is set, so the first event that comes through the hook already finds
    // the tablet handler.
    message_filter_tablet.store(&tablet_message);
    window_message_filter_set(&window_message_filter_event);
}
