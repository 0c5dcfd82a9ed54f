// The window thread, its message loop and the routing of window events.
// Window thread, except the calls window_thread.h marks otherwise.
#include "app/thread/window_thread.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "app/input/event_record.h"
#include "base/box.h"
#include "base/print.h"
#include "base/spy.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "platform/event.h"
#include "platform/system_context.h"
#include "platform/system_error.h"
#include "platform/system_window.h"
#include "platform/x_event_translate.h"
#include "ui/multitouch_master.h"

std::atomic<UINT64> view_loop_passes{0};

namespace {

// A stuck view thread holds the state that a save or a teardown would
// read: nothing is saved, the process ends at once.
void view_stuck_exit()
{
    print_error("%s() the view thread has not answered for %d s (a script that never returns?): the program "
                "ends without saving",
                "system_node::run", static_cast<int>(VIEW_ANSWER_LIMIT_MS / 1000));
    std::fflush(nullptr);
    std::_Exit(1);
}

// The window procedures, by X window.
std::mutex proc_mutex;
std::unordered_map<UINT64, system_window_proc>& proc_table()
{
    static std::unordered_map<UINT64, system_window_proc> table;
    return table;
}

// The handler map, created on the first registration, and its mutex.
std::mutex handler_mutex;
std::unordered_map<UINT64, system_event_handler*>* handler_map = nullptr;

std::atomic<window_message_filter_fn> message_filter{nullptr};

}  // namespace

void (*view_stuck_end)() = &view_stuck_exit;

// ---------------------------------------------------------------- stuck view

void view_answer_watch::gesture(bool escape, UINT64 passes, INT64 now_ns)
{
    if (first_ns == 0 || passes != passes_seen) {
        *this = {};
        passes_seen = passes;
        first_ns = now_ns;
    }
    if (escape)
        escapes++;
    else
        close = true;
}

bool view_answer_watch::stuck(UINT64 passes, INT64 now_ns)
{
    if (first_ns == 0)
        return false;
    if (passes != passes_seen) {
        // The view thread moved on: it got the gestures itself.
        *this = {};
        return false;
    }
    return (escapes >= 2 || close) && now_ns - first_ns >= VIEW_ANSWER_LIMIT_MS * 1000000;
}

// ---------------------------------------------------------------- procedures

system_window_proc system_window_proc_get(UINT64 window)
{
    std::lock_guard<std::mutex> hold(proc_mutex);
    auto found = proc_table().find(window);
    return found == proc_table().end() ? &system_event_handler::default_proc : found->second;
}

system_window_proc system_window_proc_set(UINT64 window, system_window_proc proc)
{
    if (window == 0 || proc == nullptr) {
        print_error("%s() null window or procedure", "system_window_proc_set");
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(proc_mutex);
    auto& table = proc_table();
    auto found = table.find(window);
    system_window_proc previous = found == table.end() ? &system_event_handler::default_proc : found->second;
    if (proc == &system_event_handler::default_proc)
        table.erase(window);
    else
        table[window] = proc;
    return previous;
}

INT64 system_window_dispatch(const system_native_event& event)
{
    system_window* window = system_window::from_event(event);
    if (window == nullptr)
        return 0;
    const UINT64 handle = window->native_window();
    return system_window_proc_get(handle)(handle, event);
}

void window_message_filter_set(window_message_filter_fn filter)
{
    message_filter = filter;
}

window_message_filter_fn window_message_filter_get()
{
    return message_filter.load();
}

// ---------------------------------------------------------------- system_node

system_node::system_node(INT32 width_, INT32 height_, INT32 x_, INT32 y_, system_node* sharing_node)
    : width(width_), height(height_), x(x_), y(y_), sharing(sharing_node)
{
    name = "qvk_window";
}

system_node::~system_node()
{
    Stop();
}

void system_node::init()
{
    // 1. The window.
    window = new (std::nothrow) system_window(x, y, width, height);
    if (window == nullptr) {
        print_error("%s() can't allocate object", "system_node::init");
    } else {
        if (!window->init())
            print_error("%s() the window could not be made", "system_node::init");
        if (system_window::get_main_window() == nullptr)
            system_window::set_main_window(window);
    }

    // Without a window (no display) there is nothing to draw on or to read
    // events from: the view thread sees it and ends the run.
    if (window == nullptr || window->native_window() == 0) {
        listener = new (std::nothrow) system_event_listener();
        reader = new (std::nothrow) system_event_reader();
        return;
    }

    // 2. The GL context, as the context request asks (choose_context copies
    // it into the context's format).
    context = new (std::nothrow) system_context(window);
    bool made = false;
    if (context) {
        context->shared_context = sharing ? sharing->context : nullptr;
        made = window != nullptr && context->choose_context(context->shared_context);
        context->valid = made;
    }
    if (!made)
        print_debug("%s() context initialisation failed due to OpenGL driver matter.", "system_node::init");

    // 3. The GL layer's loader started when the context was made (its
    // loader hook).

    // 4. Shown.
    if (window)
        window->show();

    // 5. The first GL state, then one cleared frame.
    if (made) {
        qgl::glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        qgl::glEnable(GL_BLEND);
        qgl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (qgl::glIsEnabled(GL_DEPTH_TEST))
            qgl::glDepthFunc(GL_LESS);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        context->swap();

        // 6. From here on only the view thread binds the context.
        if (!context->done_current())
            print_debug("%s() wglMakeCurrent(nullptr,nullptr) failed %s \n", "system_context::done_current",
                        get_last_error_string());
    }

    // 7. Queue, reader, routing.
    listener = new (std::nothrow) system_event_listener();
    reader = new (std::nothrow) system_event_reader();
    handler = new (std::nothrow) system_event_handler(this);
    if (listener == nullptr || reader == nullptr || handler == nullptr)
        print_error("%s() can't allocate object", "system_node::init");
    // The render area, the viewports and the overlay learn the window's size
    // from its size records; a window shown at the size it was made with
    // gets none from the server, so its first one is posted here.
    INT32 wx = 0, wy = 0, ww = 0, wh = 0;
    if (listener && reader && window->get_rect(wx, wy, ww, wh))
        reader->first_size(listener, ww, wh, wx, wy);
    _loop_running = true;
}

void system_node::run()
{
    view_answer_watch watch;
    while (keep_running("system_node::run")) {
        // A modal box waits for its user, not a stuck view thread.
        if (dialog_open_count.load() > 0)
            watch = {};
        if (watch.stuck(view_loop_passes.load(std::memory_order_relaxed), system_monotonic_ns()))
            view_stuck_end();
        if (system_window::pending() > 0) {
            system_native_event event;
            PUSH_RANGE_EVENT("Mess Peek", 0xFF808080);
            const bool taken = system_window::next_event(event);
            POP_RANGE_EVENT();
            if (taken && system_window::event_type(event) != 0) {
                const bool escape = system_window::is_escape_press(event);
                if (escape || system_window::is_close_request(event))
                    watch.gesture(escape, view_loop_passes.load(std::memory_order_relaxed), system_monotonic_ns());
                PUSH_RANGE_EVENT("Mess Dispach", 0xFF808080);
                system_window_dispatch(event);
                POP_RANGE_EVENT();
            }
            continue;
        }
        empty_polls++;
        // Nothing to do: wait on the X connection (the stop request posts
        // a message to the window, which ends the wait). With the
        // "sleep_message" setting on, the same wait is its profiling range:
        // a sleep of a set length would keep messages waiting, or never let
        // the thread rest at 0 ms.
        if (sleep_message.load()) {
            PUSH_RANGE_EVENT("sleep_message", 0xFF606060);
            system_window::wait_event(MESSAGE_WAIT_MS);
            POP_RANGE_EVENT();
        } else {
            system_window::wait_event(MESSAGE_WAIT_MS);
        }
    }
}

void system_node::Stop()
{
    // While the loop runs, the window lives until the stop event is set.
    if (_loop_running.load() && window)
        window->post(WINDOW_POST_QUIT, 0, 0);
    NativeT::ThreadSimple::Stop();
}

void system_node::release()
{
    _loop_running = false;
    delete handler;
    handler = nullptr;
    delete reader;
    reader = nullptr;
    delete listener;
    listener = nullptr;
    delete context;
    context = nullptr;
    if (window && system_window::get_main_window() == window)
        system_window::set_main_window(nullptr);
    // The stop request's message, when the loop ended before reading it.
    if (window)
        window->drop_posts();
    delete window;
    window = nullptr;
    sharing = nullptr;
}

void system_node::release_ptr_wait(system_node* node)
{
    if (node == nullptr) {
        print_error("%s() null pointer", "system_node::release_ptr_wait");
        return;
    }
    node->Stop();
    node->Join();
    delete node;
}

void system_node::init_multitouch()
{
    // The node's own window: the application's view pointer is stored only
    // after the view thread has started, later than this runs.
    system_window* main_window = system_window::get_main_window();
    if (main_window == nullptr) {
        print_error("%s() no window main to attach multitouch", "system_node::init_multitouch");
        return;
    }
    // An enabled master asks for the window's touch input (when the display
    // has a digitizer, with the master's fine-touch and palm flags); the
    // master's target window is this window in any case.
    c_multitouch_master* master = c_multitouch_master::instance;
    if (master == nullptr)
        return;
    if (master->_active)
        master->attach_window(main_window->native_window());
    else
        master->window = main_window->native_window();
}

// ---------------------------------------------------------------- handler

system_event_handler::system_event_handler(system_node* owner) : node(owner)
{
    if (owner && owner->window)
        window = owner->window->native_window();
    if (window == 0) {
        print_debug("system_event_handler constructor() target window handle invalid");
        return;
    }
    {
        std::lock_guard<std::mutex> hold(handler_mutex);
        if (handler_map == nullptr)
            handler_map = new std::unordered_map<UINT64, system_event_handler*>();
        (*handler_map)[window] = this;
    }
    previous = system_window_proc_set(window, &system_event_handler::wndProc);
    // Routed twice: the default procedure comes after, never the router
    // itself.
    if (previous == &system_event_handler::wndProc || previous == nullptr)
        previous = &system_event_handler::default_proc;
}

system_event_handler::~system_event_handler()
{
    if (window == 0)
        return;
    system_window_proc_set(window, previous ? previous : &system_event_handler::default_proc);
    std::lock_guard<std::mutex> hold(handler_mutex);
    if (handler_map) {
        auto found = handler_map->find(window);
        if (found != handler_map->end() && found->second == this)
            handler_map->erase(found);
    }
}

system_event_handler* system_event_handler::find(UINT64 window)
{
    std::lock_guard<std::mutex> hold(handler_mutex);
    if (handler_map == nullptr)
        return nullptr;
    auto found = handler_map->find(window);
    return found == handler_map->end() ? nullptr : found->second;
}

INT64 system_event_handler::wndProc(UINT64 window, const system_native_event& event)
{
    system_event_handler* handler = find(window);
    if (handler == nullptr || handler->node == nullptr) {
        print_debug("system_event_handler::wndProc() unregistered window message target \n");
        return default_proc(window, event);
    }
    system_node* node = handler->node;
    if (window_message_filter_fn filter = message_filter.load())
        if (filter(node, event) != 0)
            return 0;
    if (node->reader && node->listener) {
        const event_read_result result = node->reader->read(node->listener, event.data);
        if (result.second)
            return result.first;
    }
    return handler->previous ? handler->previous(window, event) : 0;
}

INT64 system_event_handler::default_proc(UINT64, const system_native_event&)
{
    return 0;
}
