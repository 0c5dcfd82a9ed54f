#pragma once
// The renderer: the object through which the view thread draws one frame and
// reports window moves and resizes. Its display first runs the deferred
// requests (the work that other threads or earlier events left for the view
// thread, where GL, the object tree and the window may be touched safely),
// then the three stages of the frame.
//
// Everything here runs on the view thread.
#include "base/types.h"
#include "object/obj.h"

namespace evt {
struct MoveEventArgs;
struct ResizeEventArgs;
}  // namespace evt

// Four-character codes of the window events the renderer builds.
constexpr UINT32 RENDER_EVENT_TYPE_NONE = 0x6E6F6E65;  // 'none'
constexpr UINT32 RENDER_EVENT_SUB_MOVE = 0x4D4F5645;   // 'MOVE'
constexpr UINT32 RENDER_EVENT_SUB_RESIZE = 0x52535A45; // 'RSZE'

// The services of other subsystems that the frame and the deferred requests
// call. Each subsystem plugs its entry when it starts; an empty entry is
// skipped. The first two are plugged from the start: the display master's
// monitor refresh and the window modes' re-apply of the current mode.
struct frame_services {
    // First-frame window request: enumerate the monitors again, then apply
    // the current window mode.
    void (*monitors_enumerate)() = nullptr;
    void (*window_mode_apply)() = nullptr;
    // Alt, Ctrl and Shift into the keyboard modifier state.
    void (*key_modifiers_update)() = nullptr;
    // Per-frame mouse pointer update (cursor position, pending clicks, hover).
    void (*mouse_frame_update)() = nullptr;
    // The tracker update of the first Neat, then of the second.
    void (*neats_update)() = nullptr;
    // The frame: frame start, the render field, frame end with the buffer swap.
    void (*render_begin)() = nullptr;
    void (*render_field)() = nullptr;
    void (*render_after)() = nullptr;
    // Builds a window application event of that type and sub-type with the
    // value pair (position or size) and processes it.
    void (*window_event)(UINT32 type, UINT32 sub_type, INT32 a, INT32 b) = nullptr;
};
extern frame_services frame_service;

// A control-surface device as the deferred requests see it: the requested
// open state, the open state, the active flag, and open (0 on success),
// close and the per-frame update.
class control_surface {
public:
    UINT8 requested_open = 0;
    UINT8 is_open = 0;
    bool active = false;

    virtual ~control_surface() = default;
    virtual INT32 open() = 0;
    virtual void close() = 0;
    virtual void update() = 0;
};
// The two control-surface devices; null when a device does not exist.
extern control_surface* control_surface_devices[2];

// First-frame window request: set when the process starts, cleared by the
// first frame (view thread only).
extern bool first_frame_window_request;

namespace core {

class renderer : public c_obj {
public:
    ~renderer() override = default;
    virtual void init() = 0;
    virtual void release() = 0;
    virtual void reserved_0() {}
    virtual void reserved_1() {}
    virtual void move(evt::MoveEventArgs& args) = 0;
    virtual void resize(evt::ResizeEventArgs& args) = 0;
    virtual void display() = 0;

    // Runs the renderer's release, then deletes it; a null renderer prints
    // "core::renderer::release_ptr() null ptr".
    static void release_ptr(renderer* r);
};

class renderer_QVK : public renderer {
public:
    // Creates a renderer and runs its init.
    static renderer_QVK* create();

    // Subscribes move to evt::window_move and resize to evt::window_resize
    // (priority 200); release unsubscribes both.
    void init() override;
    void release() override;
    // The window moved or was resized: a window event 'none' / 'MOVE' (x, y)
    // or 'none' / 'RSZE' (width, height) is built and processed. Move prints
    // the "CALLBACK move" trace pair when verbose_callback is on.
    void move(evt::MoveEventArgs& args) override;
    void resize(evt::ResizeEventArgs& args) override;
    // One frame: nothing once the teardown has begun (app_quitting); else,
    // inside the profiling range "display", the deferred requests then the
    // frame (with the "CALLBACK render" trace pair when verbose_callback and
    // verbose_callback_display are on).
    void display() override;

    // The delegates that the events call.
    void on_move(const void* sender, evt::MoveEventArgs& args);
    void on_resize(const void* sender, evt::ResizeEventArgs& args);
};

// The deferred requests, in order: first-frame window request, keyboard
// modifiers, the two control-surface devices; then, unless a message box is
// open (the rest then waits for a later frame), the pending data load, data
// save and parameter text, and last the per-frame mouse update.
void deferred_requests_run();
// Whether the display's profiling range is enabled.
bool display_profiling_on();

}  // namespace core
