#pragma once
// system_view: the view thread, on which all GL work, tree updates and input
// handling happen. It starts the window thread and waits for it, takes the GL
// context to run start-up phase 3, then loops: it swaps the event queue,
// turns every queued record into a firing of a global event, and displays
// one frame through its renderers. system_view_QVK, the program's view,
// adds the creation of the renderer (and of the input controller when one is
// plugged).
//
// Construction, start, Stop, Join and deletion happen on the main thread;
// everything else on the view thread.
#include <atomic>
#include <vector>

#include "app/input/event_record.h"
#include "app/thread/native_thread.h"
#include "base/types.h"

class system_node;
class system_event_listener;
namespace core {
class renderer;
}

// True between the menu records "loop entered" and "loop left".
extern std::atomic<bool> menu_loop_open;

// The GL engine as the application run and the view thread use it: its
// creation and release (application run), the context hand-over (the node's
// context made current on the calling thread under the engine's context
// lock / given back) and the two passes of a frame. The GL engine plugs its
// operations here; unplugged, nothing is created or released, the node's
// context object is made current and released directly and the passes are
// skipped.
struct gl_engine_services {
    void (*create_instance)() = nullptr;
    void (*release_instance)() = nullptr;
    bool (*active_context)(system_node* node) = nullptr;
    void (*release_context)(system_node* node) = nullptr;
    void (*process_queues)() = nullptr;
    void (*process_destroy_queue)() = nullptr;
};
extern gl_engine_services gl_engine_service;
// Plugs the GL engine's creation, release, context hand-over and frame
// passes into gl_engine_service (main, before the start).
void gl_engine_services_plug();
// The hand-over through the plugged engine, or directly.
bool view_active_context(system_node* node);
void view_release_context(system_node* node);

// The input controller as the view thread sees it: made after the renderer,
// released first. Plugged by the input controller's subsystem; null: none.
struct view_controller_services {
    void* (*create)() = nullptr;     // creates and initialises the controller
    void (*release)(void* controller) = nullptr;  // its release, then delete
};
extern view_controller_services view_controller_service;

// Start-up phase 3, run by the view thread under the GL context. Replaceable
// for tests (null: nothing runs).
extern void (*view_phase_3)();

class system_view : public NativeT::Thread {
public:
    INT32 x = 0;
    INT32 y = 0;
    INT32 width;
    INT32 height;
    system_node* node = nullptr;
    system_node* sharing = nullptr;  // always null in this system
    system_event_listener* listener = nullptr;
    event_record current;
    std::vector<core::renderer*> renderers;

    system_view(INT32 width, INT32 height);
    // Stops the thread (the release runs on it).
    ~system_view() override;

    // Window thread started and waited for, GL context taken for phase 3.
    void init() override;
    // init_multitouch, then per pass: events, then display.
    void run() override;
    // Renderers released, the last GL pass, the window thread stopped and
    // joined.
    void release() override;

    // Stop, Join, delete; "%s() null pointer" for a null view.
    static void release_ptr_wait(system_view* view);

    // Handles the current record.
    void process_event();

    // The event operations, in their order.
    virtual void on_key_down(INT32 key, INT32 modifiers, UINT8 special);
    virtual void on_key_up(INT32 key, INT32 modifiers, UINT8 special);
    virtual void on_key_char(INT32 key, INT32 modifiers);
    virtual void on_reserved_0() {}
    virtual void on_reserved_1() {}
    virtual void on_mouse_down(INT32 button, INT32 x, INT32 y);
    virtual void on_mouse_up(INT32 button, INT32 x, INT32 y);
    virtual void on_mouse_other(INT32 button, INT32 x, INT32 y);
    virtual void on_mouse_motion(INT32 x, INT32 y);
    virtual void on_mouse_passive_motion(INT32 x, INT32 y);
    virtual void on_window_move(INT32 x, INT32 y);
    virtual void on_window_resize(INT32 width, INT32 height);
    virtual void on_menu_loop(bool open);
    virtual void callback_menu(INT32 menu_id, INT32 item_id);
    virtual void on_focus_got();
    virtual void on_focus_lost();
    virtual void on_window_close();
    virtual void on_notify();
    // One frame: context taken (else nothing), queue pass, each renderer's
    // display, destroy pass, buffer swap, context given back.
    virtual void display();
    virtual void on_display_change();

    // Frames displayed / records handled (for the tests).
    std::atomic<INT64> frame_count{0};
    std::atomic<INT64> record_count{0};
    // True once the window thread was started and waited for.
    std::atomic<bool> node_ready{false};
    // Set by init when the window thread or its window could not be made:
    // the run cannot go on (the application ends it with status 1).
    std::atomic<bool> start_failed{false};

protected:
    // Steps shared by the program's view: window thread, GL context, phase 3.
    void init_base();
    // The release's common part, after the view's own.
    void release_base();
};

class system_view_QVK : public system_view {
public:
    void* controller = nullptr;

    system_view_QVK(INT32 width, INT32 height);
    ~system_view_QVK() override;

    // The base init, then the renderer (added once) and the controller.
    void init() override;
    // The controller released, then the base release.
    void release() override;
};

// Seconds from the start of this process (the kernel's record, kept at its
// clock tick: 10 ms) to now; -1 when it cannot be read. The start steps log
// it at debug level.
double seconds_since_process_start();
