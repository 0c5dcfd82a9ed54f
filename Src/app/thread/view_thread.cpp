// The view thread: events, frames, and the program's view; the GL engine's
// services it calls. View thread unless a function says otherwise.
#include "app/thread/view_thread.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/app.h"
#include "app/thread/frame_display.h"
#include "app/input/global_events.h"
#include "app/main_start.h"
#include "app/thread/window_thread.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/env/env.h"
#include "files/env/quit.h"
#include "gol/core/gl_engine.h"
#include "object/obj_ui.h"
#include "platform/system_context.h"
#include "platform/system_error.h"
#include "platform/system_window.h"

std::atomic<bool> menu_loop_open{false};
gl_engine_services gl_engine_service;

void gl_engine_services_plug()
{
    // A new context loads the GL dispatch table and reads its version with
    // the checked query.
    gl::engine::plug_view_services();
    gl_engine_service.create_instance = []() { gl::engine::create_instance(); };
    gl_engine_service.release_instance = []() { gl::engine::release_instance(); };
    gl_engine_service.active_context = [](system_node* node) -> bool {
        gl::engine* e = gl::engine::get_instance();
        if (e == nullptr) {
            debug_break("%s() no instance", "gl::engine::activeContext");
            return false;
        }
        return e->activeContext(node);
    };
    gl_engine_service.release_context = [](system_node* node) {
        if (gl::engine* e = gl::engine::get_instance())
            e->releaseContext(node);
    };
    gl_engine_service.process_queues = []() {
        if (gl::engine* e = gl::engine::get_instance())
            e->process_queues();
    };
    gl_engine_service.process_destroy_queue = []() {
        if (gl::engine* e = gl::engine::get_instance())
            e->process_destroy_queue();
    };
}
view_controller_services view_controller_service;
void (*view_phase_3)() = &quorvel_do_main_part_3;

namespace {

constexpr UINT32 COLOR_EVENTS = 0xFF00A0FF;
constexpr UINT32 COLOR_DISPLAY = 0xFF40C040;

}  // namespace

bool view_active_context(system_node* node)
{
    if (gl_engine_service.active_context)
        return gl_engine_service.active_context(node);
    if (node == nullptr || node->context == nullptr || !node->context->valid)
        return false;
    if (node->context->make_current())
        return true;
    debug_break("%s", platform_last_error());
    return false;
}

void view_release_context(system_node* node)
{
    if (gl_engine_service.release_context) {
        gl_engine_service.release_context(node);
        return;
    }
    if (node && node->context)
        node->context->done_current();
}

// ---------------------------------------------------------------- system_view

system_view::system_view(INT32 width_, INT32 height_) : width(width_), height(height_)
{
    name = "qvk_view";
}

system_view::~system_view()
{
    Stop();
}

void system_view::init_base()
{
    // The object tree lives on this thread from here to the end of the run:
    // objects are made and deleted here only.
    c_obj_ui::tree_thread_set(true);
    // From here on a quit waits for the loop's top: phase 3 runs scripts.
    stop::quit_at_loop_top = true;
    // 1. The window thread, waited for.
    node = new (std::nothrow) system_node(width, height, x, y, sharing);
    if (node == nullptr) {
        print_error("%s() can't allocate object", "system_view::init");
        start_failed = true;
        return;
    }
    node->start();
    if (!node->wait_started()) {
        print_error("%s() the window thread could not begin", "system_view::init");
        start_failed = true;
        return;
    }
    // No window (no display, or the server refused it): nothing can run.
    if (node->window == nullptr || node->window->native_window() == 0) {
        print_error("%s() no window could be made, the run ends", "system_view::init");
        start_failed = true;
        return;
    }
    print_debug("%s() window and GL context ready %.3f s after the process started", "system_view::init",
                seconds_since_process_start());
    // 2. Its queue.
    listener = node->listener;
    node_ready = true;
    // 3. Phase 3 under the GL context.
    if (view_active_context(node)) {
        core::app::get_instance();
        if (view_phase_3)
            view_phase_3();
        view_release_context(node);
    }
}

void system_view::init()
{
    init_base();
}

void system_view::run()
{
    if (start_failed) {
        c_obj_ui::tree_thread_set(false);
        return;
    }
    if (node)
        node->init_multitouch();
    // A quit asked during a pass (by a script, a key, a signal) runs here,
    // at the top of the next one, once its caller has returned. An exit
    // (a script's qvk.os.exit) has asked the process to end: the pass that
    // asked it was the last, however soon the main thread comes to stop
    // this one.
    while (keep_running("system_view::run")) {
        view_loop_passes.fetch_add(1, std::memory_order_relaxed);
        if (app_end_requested.load() || (stop::quit_pending() && stop::quit_pending_run())) {
            // The process ends (after a quit, the environment is gone too):
            // no more frames, only the stop.
            stop::quit_at_loop_top = false;
            wait_for_object(&stop_event, WAIT_INFINITE_QVK, "system_view::run");
            break;
        }
        PUSH_RANGE_EVENT("Events", COLOR_EVENTS);
        if (listener) {
            listener->swap_queues();
            while (!listener->is_empty()) {
                PUSH_RANGE_EVENT("Evt", COLOR_EVENTS);
                listener->pop(current);
                // Each top phase is a step: a change asked inside it waits
                // for its end, never between two parts of one walk
                // (object/obj_ui.h, c_obj_step).
                {
                    const c_obj_step step;
                    process_event();
                }
                record_count++;
                POP_RANGE_EVENT();
            }
        }
        POP_RANGE_EVENT();
        display();
    }
    stop::quit_at_loop_top = false;
    // A run that ends without the quit's teardown (a script's exit): the
    // environment goes here, on its own thread and while the window whose
    // placement it saves is still open, as a quit does it; not at the
    // process exit, once the window is gone.
    if (qvk_env::alive())
        qvk_env::quit();
    c_obj_ui::tree_thread_set(false);
}

void system_view::release_base()
{
    // 2. The renderers.
    for (core::renderer* r : renderers)
        core::renderer::release_ptr(r);
    renderers.clear();
    // 3. The last GL pass (none when the window never came).
    if (node && !start_failed && view_active_context(node)) {
        if (gl_engine_service.process_queues)
            gl_engine_service.process_queues();
        if (gl_engine_service.process_destroy_queue)
            gl_engine_service.process_destroy_queue();
        if (node->context)
            node->context->swap();
        view_release_context(node);
    }
    // 4. The window thread.
    if (node)
        system_node::release_ptr_wait(node);
    node = nullptr;
    sharing = nullptr;
    listener = nullptr;
    node_ready = false;
    stop::quit_at_loop_top = false;
}

void system_view::release()
{
    release_base();
}

void system_view::release_ptr_wait(system_view* view)
{
    if (view == nullptr) {
        print_error("%s() null pointer", "system_view::release_ptr_wait");
        return;
    }
    view->Stop();
    view->Join();
    delete view;
}

void system_view::process_event()
{
    const event_record& r = current;
    switch (r.type) {
    case EVENT_KEY_DOWN: on_key_down(r.key.key, r.key.modifiers, r.key.special); break;
    case EVENT_KEY_UP: on_key_up(r.key.key, r.key.modifiers, r.key.special); break;
    case EVENT_BUTTON_DOWN: on_mouse_down(r.button.button, r.button.x, r.button.y); break;
    case EVENT_BUTTON_UP: on_mouse_up(r.button.button, r.button.x, r.button.y); break;
    case EVENT_BUTTON_OTHER: on_mouse_other(r.button.button, r.button.x, r.button.y); break;
    case EVENT_KEY_CHAR: on_key_char(r.key.key, r.key.modifiers); break;
    case EVENT_MOTION: on_mouse_motion(r.motion.x, r.motion.y); break;
    case EVENT_PASSIVE_MOTION: on_mouse_passive_motion(r.motion.x, r.motion.y); break;
    case EVENT_POSITION: on_window_move(r.point.x, r.point.y); break;
    case EVENT_SIZE: on_window_resize(r.size.width, r.size.height); break;
    case EVENT_CLOSE: on_window_close(); break;
    case EVENT_FOCUS_GOT: on_focus_got(); break;
    case EVENT_FOCUS_LOST: on_focus_lost(); break;
    case EVENT_MENU:
        if (r.menu.sub_kind == EVENT_MENU_CHOSEN)
            callback_menu(r.menu.menu_id, r.menu.item_id);
        else
            on_menu_loop(r.menu.sub_kind == EVENT_MENU_LOOP_ENTERED);
        break;
    case EVENT_DISPLAY_CHANGE: on_display_change(); break;
    case EVENT_NONE:
    case EVENT_EXPOSE:
    case EVENT_ENTER:
    case EVENT_LEAVE:
    case EVENT_RESERVED_17:
    case EVENT_RESERVED_18:
    case EVENT_FILES_DROPPED:
    case EVENT_RESERVED_22: break;
    default: print_error("%s() Don't know this event type %d", "system_view::process_event", r.type); break;
    }
}

void system_view::on_key_down(INT32 key, INT32 modifiers, UINT8 special)
{
    evt::fire::key_down(key, modifiers, special);
}

void system_view::on_key_up(INT32 key, INT32 modifiers, UINT8 special)
{
    evt::fire::key_up(key, modifiers, special);
}

void system_view::on_key_char(INT32 key, INT32 modifiers)
{
    evt::fire::key_char(key, modifiers);
}

void system_view::on_mouse_down(INT32 button, INT32 mx, INT32 my)
{
    evt::fire::mouse_down(button, mx, my);
}

void system_view::on_mouse_up(INT32 button, INT32 mx, INT32 my)
{
    evt::fire::mouse_up(button, mx, my);
}

void system_view::on_mouse_other(INT32 button, INT32 mx, INT32 my)
{
    evt::fire::mouse_other(button, mx, my);
}

void system_view::on_mouse_motion(INT32 mx, INT32 my)
{
    evt::fire::mouse_motion(mx, my);
}

void system_view::on_mouse_passive_motion(INT32 mx, INT32 my)
{
    evt::fire::mouse_passive_motion(mx, my);
}

void system_view::on_window_move(INT32 wx, INT32 wy)
{
    evt::fire::window_move(wx, wy);
}

void system_view::on_window_resize(INT32 w, INT32 h)
{
    evt::fire::window_resize(w, h);
}

void system_view::on_menu_loop(bool open)
{
    menu_loop_open = open;
}

void system_view::callback_menu(INT32 menu_id, INT32 item_id)
{
    print_debug("%s() menu_id %d item_id %d", "system_view::callback_menu", menu_id, item_id);
    evt::fire::menu(menu_id, item_id);
}

void system_view::on_focus_got()
{
    evt::fire::focus_got();
}

void system_view::on_focus_lost()
{
    evt::fire::focus_lost();
}

void system_view::on_window_close()
{
    evt::fire::window_close();
}

void system_view::on_notify()
{
    evt::fire::view_notify();
}

double seconds_since_process_start()
{
    FILE* file = std::fopen("/proc/self/stat", "r");
    if (file == nullptr)
        return -1.0;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[n] = 0;
    // The start is the 22nd field, the 20th after the command's closing
    // parenthesis (the command may hold spaces and parentheses).
    const char* after = std::strrchr(text, ')');
    unsigned long long start_ticks = 0;
    timespec now{};
    const long ticks_a_second = sysconf(_SC_CLK_TCK);
    if (after == nullptr || ticks_a_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0 ||
        std::sscanf(after + 1, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                    &start_ticks) != 1)
        return -1.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
           static_cast<double>(start_ticks) / static_cast<double>(ticks_a_second);
}

void system_view::display()
{
    PUSH_RANGE_EVENT("SystemView::display()", COLOR_DISPLAY);
    if (view_active_context(node)) {
        if (gl_engine_service.process_queues)
            gl_engine_service.process_queues();
        for (core::renderer* r : renderers)
            if (r)
                r->display();
        if (gl_engine_service.process_destroy_queue)
            gl_engine_service.process_destroy_queue();
        if (node->context) {
            node->context->swap();
            if (frame_count == 0)
                print_debug("%s() first frame swapped %.3f s after the process started", "system_view::display",
                            seconds_since_process_start());
        }
        view_release_context(node);
        frame_count++;
    }
    POP_RANGE_EVENT();
}

void system_view::on_display_change()
{
    evt::fire::display_change();
}

// ---------------------------------------------------------------- system_view_QVK

system_view_QVK::system_view_QVK(INT32 width_, INT32 height_) : system_view(width_, height_) {}

system_view_QVK::~system_view_QVK()
{
    Stop();
}

void system_view_QVK::init()
{
    init_base();
    if (start_failed)
        return;
    core::renderer_QVK* r = core::renderer_QVK::create();
    if (r == nullptr)
        print_error("%s() can't allocate object", "system_view_QVK::init");
    else if (std::find(renderers.begin(), renderers.end(), r) == renderers.end())
        renderers.push_back(r);
    if (view_controller_service.create)
        controller = view_controller_service.create();
}

void system_view_QVK::release()
{
    if (controller == nullptr) {
        if (view_controller_service.create && !start_failed)
            print_error("%s() null ptr", "core::Controller::release_ptr");
    } else if (view_controller_service.release) {
        view_controller_service.release(controller);
    }
    controller = nullptr;
    release_base();
}
