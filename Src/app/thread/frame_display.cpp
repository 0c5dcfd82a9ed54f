// The renderer: draws one frame after running the deferred requests, and
// reports window moves and resizes. View thread only.
#include "app/thread/frame_display.h"
#include "app/hook_table.h"

#include "app/app_settings.h"
#include "app/input/global_events.h"
#include "app/thread/window_modes.h"
#include "base/box.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/env/data_dialogs.h"
#include "object/obj_ui.h"
#include "files/files_async.h"
#include "platform/monitors.h"

namespace {

void monitors_enumerate_again()
{
    monitors_refresh();
}

constexpr frame_services default_services()
{
    frame_services s;
    s.monitors_enumerate = monitors_enumerate_again;
    s.window_mode_apply = window_mode_reapply;
    return s;
}

}  // namespace

constinit frame_services frame_service = default_services();
control_surface* control_surface_devices[2] = {nullptr, nullptr};
bool first_frame_window_request = true;

namespace {

constexpr UINT32 DISPLAY_RANGE_COLOR = 0xFFFF8000;

void call(void (*fn)())
{
    if (fn != nullptr)
        fn();
}

void window_event(UINT32 sub_type, INT32 a, INT32 b)
{
    if (frame_service.window_event != nullptr)
        frame_service.window_event(RENDER_EVENT_TYPE_NONE, sub_type, a, b);
}

void control_surface_step(control_surface* device)
{
    if (device == nullptr)
        return;
    if (device->requested_open != device->is_open) {
        if (device->requested_open) {
            // The request stays set only when the device opened.
            if (device->open() != 0)
                device->requested_open = 0;
        } else {
            device->close();
        }
        device->is_open = device->requested_open;
    }
    if (device->is_open && device->active)
        device->update();
}

}  // namespace

namespace core {

bool display_profiling_on()
{
    return spy_ranges_on;
}

void deferred_requests_run()
{
    if (first_frame_window_request) {
        call(frame_service.monitors_enumerate);
        call(frame_service.window_mode_apply);
        first_frame_window_request = false;
    }

    call(frame_service.key_modifiers_update);

    for (control_surface* device : control_surface_devices)
        control_surface_step(device);
    call(frame_service.neats_update);

    if (dialog_in_use.load(std::memory_order_acquire))
        return;  // the rest waits until the box is closed

    data_dialogs_apply();

    call(frame_service.mouse_frame_update);
}

void renderer::release_ptr(renderer* r)
{
    if (r == nullptr) {
        debug_break("%s() null ptr", "core::renderer::release_ptr");
        return;
    }
    r->release();
    delete r;
}

renderer_QVK* renderer_QVK::create()
{
    renderer_QVK* r = new renderer_QVK();
    r->init();
    return r;
}

void renderer_QVK::init()
{
    evt::subscribe(evt::window_move, this, &renderer_QVK::on_move, evt::PRIORITY);
    evt::subscribe(evt::window_resize, this, &renderer_QVK::on_resize, evt::PRIORITY);
}

void renderer_QVK::release()
{
    evt::unsubscribe(evt::window_move, this, &renderer_QVK::on_move, evt::PRIORITY);
    evt::unsubscribe(evt::window_resize, this, &renderer_QVK::on_resize, evt::PRIORITY);
}

void renderer_QVK::on_move(const void*, evt::MoveEventArgs& args)
{
    move(args);
}

void renderer_QVK::on_resize(const void*, evt::ResizeEventArgs& args)
{
    resize(args);
}

void renderer_QVK::move(evt::MoveEventArgs& args)
{
    if (verbose_callback)
        print_verbose("CALLBACK move Started");
    window_event(RENDER_EVENT_SUB_MOVE, args.x, args.y);
    if (verbose_callback)
        print_verbose("CALLBACK move Done");
}

void renderer_QVK::resize(evt::ResizeEventArgs& args)
{
    window_event(RENDER_EVENT_SUB_RESIZE, args.width, args.height);
}

void renderer_QVK::display()
{
    if (app_quitting.load(std::memory_order_acquire))
        return;  // no frame once the teardown has begun

    bool profiled = display_profiling_on();
    if (profiled)
        spy_range_push("display", DISPLAY_RANGE_COLOR);

    // Each top phase is a step: a delete, a move or a container's change
    // asked inside it takes effect at its end (object/obj_ui.h, c_obj_step).
    {
        const c_obj_step step;
        deferred_requests_run();
    }

    bool trace = verbose_callback && verbose_callback_display;
    if (trace)
        print_verbose("CALLBACK render Started");
    {
        const c_obj_step step;
        call(frame_service.render_begin);
    }
    {
        const c_obj_step step;
        call(frame_service.render_field);
    }
    {
        const c_obj_step step;
        call(frame_service.render_after);
    }
    if (trace)
        print_verbose("CALLBACK render Done");
    // Once the first frame is drawn, every start step has plugged its hooks.
    static bool hooks_reported = false;
    if (!hooks_reported) {
        hooks_reported = true;
        hook_report_print();
    }

    if (profiled)
        spy_range_pop();
}

}  // namespace core
