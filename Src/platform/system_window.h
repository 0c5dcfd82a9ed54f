#pragma once
// system_window: the one top-level X window of the program, the surface of
// its GL context and the target of every window event. The window thread
// creates it (construction then init), shows it once the GL context exists,
// pumps its events and destroys it. Other threads resize it or switch it
// between windowed and full-screen mode under the window mutex.
//
// The X display connection is process-wide and opened on first use
// (XInitThreads must have run first, which main does). A map keyed by the
// X window finds the system_window of an event. Requests from other threads
// to the window thread travel as client messages (post / read_post).
//
// Coordinates are screen (root window) pixels. The rectangle x, y, width,
// height is the window's outer rectangle; X has no frame of its own, so the
// outer rectangle is the client rectangle here. X forbids a 0x0 window: a
// width or height below 1 is made 1.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/types.h"

class system_window;

// The window-placement record, in its 44-byte file layout (little-endian,
// no header): length (44), flags, show command, minimised position,
// maximised position, normal rectangle (left, top, right, bottom).
struct window_placement_t {
    INT32 length;
    UINT32 flags;
    UINT32 show_cmd;
    INT32 min_x;
    INT32 min_y;
    INT32 max_x;
    INT32 max_y;
    INT32 normal_left;
    INT32 normal_top;
    INT32 normal_right;
    INT32 normal_bottom;
};
static_assert(sizeof(window_placement_t) == 44, "the placement record is 44 bytes");

// Show commands of the placement record.
enum : UINT32 {
    WINDOW_SHOW_HIDE = 0,
    WINDOW_SHOW_NORMAL = 1,
    WINDOW_SHOW_MINIMIZED = 2,
    WINDOW_SHOW_MAXIMIZED = 3,
};

struct monitor_list;
// Why a placement record would leave the window out of sight (hidden,
// minimised, or its normal rectangle on none of the monitors of the list),
// as a text for a warning; null when it may be applied. A list without
// monitors checks no rectangle.
C_PCHAR window_placement_refusal(const window_placement_t& record, const monitor_list& monitors);

// One native event as the pump gives it (an XEvent inside); the event
// translation of the platform layer reads it. Opaque elsewhere.
struct system_native_event {
    alignas(8) unsigned char data[192];
};

// The window messages carried by post() / read_post(), numbered as the
// window code of the application core numbers them.
enum : INT32 {
    WINDOW_POST_CLOSE = 0x0010,      // close the window (end of the loop)
    WINDOW_POST_SETCURSOR = 0x0020,  // apply the pending cursor
    WINDOW_POST_QUIT = 0x0012,       // leave the message loop
    WINDOW_POST_USER = 0x0400,       // first number free for the program
};

// The placement file's existence test, reader and writer, plugged by the
// files layer at start (files/file.h file_placement_plug); while unplugged,
// no placement is read or written. load and save give 0 on success.
struct window_placement_file_services {
    bool (*exists)() = nullptr;
    INT32 (*load)(window_placement_t* record) = nullptr;
    INT32 (*save)(const window_placement_t* record) = nullptr;
};
extern window_placement_file_services window_placement_file;

// The process-wide X display connection (a Display*), opened on first use;
// null when no display can be opened (each failure is reported; the print
// layer counts the repeats).
void* system_display();
// The same without printing a failure: WHY (ROOM bytes) then says what is
// missing ("DISPLAY is not set", or the display named that can not be opened).
void* system_display_try(char* why, int room);
// Closes the process-wide connection (end of the program); windows still
// registered are forgotten.
void system_display_close();

// X errors of the process-wide display never end the program: they are
// recorded with their request's serial. A trap tells whether a run of
// requests failed: begin gives the serial of the next request; end syncs
// with the server and gives the first error code recorded since (0: none).
UINT64 system_x_trap_begin();
INT32 system_x_trap_end(UINT64 start);
// The text of the last X error recorded on the calling thread's traps (or
// of an error code), for "error was %s" lines.
const char* system_x_error_text(INT32 code);

// --- pointer, cursors, keys and monitor power on the process-wide display
// Cursor shapes of the system.
enum : INT32 {
    SYSTEM_CURSOR_ARROW = 0,
    SYSTEM_CURSOR_HELP,
    SYSTEM_CURSOR_CROSS,
    SYSTEM_CURSOR_SIZE_ALL,
    SYSTEM_CURSOR_WAIT,
    SYSTEM_CURSOR_TEXT,
    SYSTEM_CURSOR_SIZE_NS,
    SYSTEM_CURSOR_SIZE_WE,
    SYSTEM_CURSOR_SIZE_NWSE,
    SYSTEM_CURSOR_SIZE_NESW,
};
// A shared cursor of a shape (an X Cursor), 0 when it can't be made.
UINT64 system_cursor_load(INT32 shape);
// Sets the cursor of a window; cursor 0 hides it.
bool system_cursor_define(system_window* window, UINT64 cursor);
// The pointer's root position; false without a display.
bool system_pointer_position(INT32& x, INT32& y);
// The pointer's root position and, when it is on the window's screen, its
// position in the window's client area (`in_window`), in one request; false
// without a display or window, or when the window is gone.
bool system_pointer_position_in(system_window* window, INT32& x, INT32& y, INT32& client_x, INT32& client_y,
                                bool& in_window);
// The same request's reply also gives the modifiers held, as the server's
// modifier state has them (bit 0 SHIFT, bit 1 CTRL, bit 2 ALT: the modifier
// that Alt_L or Alt_R is mapped to): a frame that wants both asks once.
bool system_pointer_state_in(system_window* window, INT32& x, INT32& y, INT32& client_x, INT32& client_y,
                             bool& in_window, UINT32& modifiers);
// Moves the pointer by a relative amount (XTest); false when not possible.
bool system_pointer_move_relative(INT32 dx, INT32 dy);
// Moves the pointer to a root position (XWarpPointer); false without a
// display.
bool system_pointer_set(INT32 x, INT32 y);
// Modifier keys held now: bit 0 SHIFT, bit 1 CTRL, bit 2 ALT.
UINT32 system_modifier_keys();
// Monitor power through DPMS: -1 on, 1 standby, 2 off. False when DPMS is
// missing.
bool system_monitor_power(INT32 level);

class system_window {
public:
    // The wanted client rectangle; init turns it into the outer one.
    system_window(INT32 x, INT32 y, INT32 width, INT32 height);
    // Destroys the X window ("%s() Can't destroy window: %s" on failure).
    virtual ~system_window();
    system_window(const system_window&) = delete;
    system_window& operator=(const system_window&) = delete;

    // Creates the X window (not shown) on the window thread; false when it
    // could not be made (the reason is printed).
    virtual bool init();

    // --- placement and modes (any thread; both take the window mutex)
    // Windowed styles; the client area becomes the rectangle.
    void set_windowed(INT32 left, INT32 top, INT32 right, INT32 bottom);
    // Full-screen styles; the window covers the rectangle.
    void set_fullscreen(INT32 x, INT32 y, INT32 width, INT32 height);
    // True after set_fullscreen, false after set_windowed.
    bool is_fullscreen() const { return _fullscreen.load(std::memory_order_acquire); }

    // Stores the text and sets it as the caption; null only clears the
    // stored text. False when the server refused the caption
    // (platform_last_error() says why); the text stays stored.
    bool set_title(C_PCHAR text);
    C_PCHAR get_title() const { return title.c_str(); }

    // The placement file "Quorvel.WinPos" (relative to the default folder),
    // through window_placement_file. Load applies a whole 44-byte record and clears the placement lock; a
    // missing or short file changes nothing; a record that would leave the
    // window out of sight is not applied (a warning says why). Save writes
    // nothing while the placement lock is set.
    void winpos_load();
    void winpos_save();
    // The placement record of the window now / applying one (false when the
    // window does not exist or the record's length is not 44).
    bool placement_get(window_placement_t& record);
    bool placement_set(const window_placement_t& record);
    bool is_placement_locked() const { return _placement_lock.load(std::memory_order_acquire); }

    // --- small operations
    void show();
    void hide();
    void to_top();
    void to_bottom();
    void set_topmost();
    void set_not_topmost();
    // The outer rectangle as the X server has it now; false with "Can't get
    // system window client area size: error was %s" when it can't be read.
    bool get_rect(INT32& x, INT32& y, INT32& width, INT32& height);
    bool is_visible();

    // The registered window containing a root point (the window under the
    // pointer among ours), or null.
    static system_window* at_point(INT32 x, INT32 y);
    // The main window (the one the window thread made), or null.
    static system_window* get_main_window();
    // Set by the window thread once the window exists, null at its end.
    static void set_main_window(system_window* window);

    // --- event pump (window thread)
    // Events waiting (XPending): 0 when none or without a display.
    static INT32 pending();
    // Takes the next event, waiting for one (XNextEvent); false without a
    // display.
    static bool next_event(system_native_event& event);
    // Waits until an event is waiting or timeout_ms has passed (a poll on
    // the X connection); true when one is waiting. Without a display it
    // sleeps the time-out and gives false.
    static bool wait_event(INT32 timeout_ms);
    // True for a key press of Escape.
    static bool is_escape_press(const system_native_event& event);
    // The X connection's loss (the server went away): the handler gets the
    // reason; the process then ends at once with status 1, without its exit
    // handlers (the other threads may be inside X calls). Null: the reason
    // goes to stderr.
    typedef void (*display_lost_fn)(C_PCHAR reason);
    static void set_display_lost_handler(display_lost_fn handler);
    // The system_window an event is for, or null.
    static system_window* from_event(const system_native_event& event);
    // The X event type of a native event.
    static INT32 event_type(const system_native_event& event);
    // True for the window manager's close request (WM_DELETE_WINDOW).
    static bool is_close_request(const system_native_event& event);

    // --- cross-thread requests: a client message to this window
    // message and two 64-bit parameters; false when it could not be sent.
    bool post(INT32 message, INT64 param1, INT64 param2);
    // Drops the client messages to this window still on their way (after a
    // round trip, so that every post made before is in): a window going away
    // leaves none in the process-wide queue for another reader.
    void drop_posts();
    // Turns the event, in place, into the request post() would send to the X
    // window (nothing goes to the server); false without a display.
    static bool make_post(system_native_event& event, UINT64 native_window, INT32 message, INT64 param1,
                          INT64 param2);
    // When the event is a request made by post(), its parts and true.
    static bool read_post(const system_native_event& event, INT32& message, INT64& param1, INT64& param2);

    // --- native access for the platform layer: the Display* and the X
    // window (0 before init).
    void* native_display() const;
    UINT64 native_window() const { return _xwindow.load(std::memory_order_acquire); }
    // Makes the X window again with another visual (same place, size and
    // caption), as the GL context's pixel format needs; false on failure.
    // The X window id changes: whatever is keyed by it is set up after the
    // GL context exists.
    bool native_set_visual(UINT64 visual_id);
    UINT64 native_visual() const { return _visual_id; }

    // The window counter (class names of the windows made so far).
    static UINT8 window_count();
    // The unique name of this window: 16 hexadecimal digits of the object's
    // address, lowest byte first and low half first, then the character
    // whose code is the window counter.
    C_PCHAR get_class_name() const { return _class_name; }

    // The process-wide window mutex.
    static std::mutex& get_mutex();

    // Outer rectangle (written under the window mutex).
    INT32 x;
    INT32 y;
    INT32 width;
    INT32 height;
    std::string title;

private:
    // Applies style flags (full screen or windowed) with the context text
    // of the error line.
    void set_styles(bool fullscreen, C_PCHAR context);
    bool create_native(UINT64 visual_id);
    void destroy_native();

    std::atomic<UINT64> _xwindow{0};
    UINT64 _visual_id = 0;
    UINT64 _colormap = 0;
    std::atomic<bool> _placement_lock{false};
    std::atomic<bool> _fullscreen{false};
    std::atomic<bool> _mapped{false};
    char _class_name[18] = {};
};
