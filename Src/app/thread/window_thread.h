#pragma once
// system_node: the window thread. It owns the application window, creates
// the GL context on it and hands the context over unbound, builds the event
// queue and the event reader, routes the window's events through
// system_event_handler, then runs the message loop until it is stopped. The
// view thread creates one node, waits until it has started and then takes
// the GL context through the GL engine.
//
// system_event_handler: the routing of one window's events to the node that
// owns the window. X has no window procedures: each window has one entry in
// a process-wide procedure table (default: system_event_handler::default_proc)
// and the message loop hands every event to the procedure of its window. A
// handler installs wndProc there and restores the previous procedure when it
// goes; a map from window to handler (changed under its mutex) lets wndProc
// find the node.
#include <atomic>

#include "app/thread/native_thread.h"
#include "base/types.h"
#include "gol/core/gl_engine.h"
#include "object/obj.h"
#include "tree/app_sleep.h"

class system_window;
class system_context;
class system_event_reader;
class system_event_listener;
class system_event_handler;
class system_node;
struct system_native_event;

// The message loop's sleep on an empty poll: tree/app_sleep.h.

// The view thread's loop passes, counted at the top of each; the window
// thread's watch for a stuck view thread reads them.
extern std::atomic<UINT64> view_loop_passes;

// How long the view thread may leave the quit gestures (Escape twice, the
// window's close) unanswered before the window thread ends the process (ms).
constexpr INT64 VIEW_ANSWER_LIMIT_MS = 5000;
// The message loop's longest wait on the X connection (ms).
constexpr INT32 MESSAGE_WAIT_MS = 20;

// The watch for a stuck view thread: fed by the message loop with each quit
// gesture and called once per pass; ends the process with status 1 (and a
// line saying why) when the view thread has not moved for
// VIEW_ANSWER_LIMIT_MS since the first unanswered gesture and the gestures
// ask for the quit (Escape twice or a close). Window thread only.
struct view_answer_watch {
    UINT64 passes_seen = 0;  // view_loop_passes when the first gesture came
    INT64 first_ns = 0;      // when it came (steady clock); 0: nothing waits
    INT32 escapes = 0;       // Escape presses since then
    bool close = false;      // a close request since then
    // A gesture: escape (true) or the window's close (false).
    void gesture(bool escape, UINT64 passes, INT64 now_ns);
    // True when the process must end now.
    bool stuck(UINT64 passes, INT64 now_ns);
};
// The end of the process for a stuck view thread (tests replace it).
extern void (*view_stuck_end)();

// A window procedure: (window, event) -> result.
typedef INT64 (*system_window_proc)(UINT64 window, const system_native_event& event);

// The procedure table: the window's procedure (default_proc when none was
// set) / sets it and gives the one it replaces. A null procedure or window 0
// is refused (null given).
system_window_proc system_window_proc_get(UINT64 window);
system_window_proc system_window_proc_set(UINT64 window, system_window_proc proc);
// Gives an event to its window's procedure; 0 for an event of no window.
INT64 system_window_dispatch(const system_native_event& event);

// The window-message pre-filter: returns non-zero when it consumed the event
// (the handler then returns 0 without the event reader). Null: none.
typedef INT64 (*window_message_filter_fn)(system_node* node, const system_native_event& event);
void window_message_filter_set(window_message_filter_fn filter);
window_message_filter_fn window_message_filter_get();

class system_node : public NativeT::Thread, public gl_window_node {
public:
    system_window* window = nullptr;
    // context (gl_window_node): the GL context object made on the window.
    system_event_handler* handler = nullptr;
    system_event_reader* reader = nullptr;
    system_event_listener* listener = nullptr;
    INT32 width;
    INT32 height;
    INT32 x;
    INT32 y;
    system_node* sharing = nullptr;

    system_node(INT32 width, INT32 height, INT32 x, INT32 y, system_node* sharing);
    // Stops the thread (the release runs on it).
    ~system_node() override;

    // On the window thread: window, GL context (made, first state set,
    // released), shown window, queue, reader, handler.
    void init() override;
    // The message loop, until a stop is asked.
    void run() override;
    // Posts the quit message to the window, then the base Stop.
    void Stop() override;
    // On the window thread after run: handler, reader, listener, context
    // object, window (destroyed); sharing node cleared.
    void release() override;

    // Stop, Join, delete; "%s() null pointer" for a null node.
    static void release_ptr_wait(system_node* node);
    // Gives the touch master the main window: an enabled master asks for its
    // touch input, any master keeps it as its target ("%s() no window main
    // to attach multitouch" when there is no main window; nothing without
    // a master).
    void init_multitouch();

    // Passes of the message loop that found no event (for the tests).
    std::atomic<INT64> empty_polls{0};

private:
    // From the end of init to the start of release: the window exists.
    std::atomic<bool> _loop_running{false};
};

class system_event_handler : public c_obj {
public:
    system_node* node = nullptr;
    UINT64 window = 0;
    system_window_proc previous = nullptr;

    // Takes the node's window: registers itself for it and installs wndProc
    // (the previous procedure kept; default_proc when it already was
    // wndProc). Without a window: "system_event_handler constructor() target
    // window handle invalid".
    explicit system_event_handler(system_node* owner);
    // Puts the previous procedure back and leaves the map.
    ~system_event_handler() override;

    // The handler registered for a window, or null.
    static system_event_handler* find(UINT64 window);

    // Routes one event: unregistered window -> debug line and default_proc;
    // the pre-filter; then the node's reader, else the previous procedure.
    static INT64 wndProc(UINT64 window, const system_native_event& event);
    // The default treatment: nothing; gives 0.
    static INT64 default_proc(UINT64 window, const system_native_event& event);
};
