// The view thread: records to event operations, the menu loop flag, the
// menu event, phase 3 on the view thread before the started signal, records
// handled in order, frames, and the window thread's routing table.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/display_required.h"
#include "app/input/event_record.h"
#include "app/input/global_events.h"
#include "app/thread/view_thread.h"
#include "app/thread/window_thread.h"
#include "base/print_probe.h"
#include "base/thread.h"
#include "files/env/env.h"
#include "object/object_model_fixture.h"
#include "platform/system_context.h"
#include "platform/system_window.h"
#include "platform/thread_id.h"
#include "ui/multitouch_master.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t0)
{
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// A view that records every event operation it is given.
class recording_view : public system_view {
public:
    std::mutex lock;
    std::vector<std::string> calls;
    std::atomic<bool> record_frames{false};

    recording_view() : system_view(320, 240) {}
    ~recording_view() override { Stop(); }

    void add(const std::string& text)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back(text);
    }
    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> hold(lock);
        return calls;
    }

    void on_key_down(INT32 key, INT32 m, UINT8 s) override { add("key_down " + n3(key, m, s)); }
    void on_key_up(INT32 key, INT32 m, UINT8 s) override { add("key_up " + n3(key, m, s)); }
    void on_key_char(INT32 key, INT32 m) override { add("key_char " + n3(key, m, 0)); }
    void on_mouse_down(INT32 b, INT32 x_, INT32 y_) override { add("mouse_down " + n3(b, x_, y_)); }
    void on_mouse_up(INT32 b, INT32 x_, INT32 y_) override { add("mouse_up " + n3(b, x_, y_)); }
    void on_mouse_other(INT32 b, INT32 x_, INT32 y_) override { add("mouse_other " + n3(b, x_, y_)); }
    void on_mouse_motion(INT32 x_, INT32 y_) override { add("motion " + n3(x_, y_, 0)); }
    void on_mouse_passive_motion(INT32 x_, INT32 y_) override { add("passive " + n3(x_, y_, 0)); }
    void on_window_move(INT32 x_, INT32 y_) override { add("move " + n3(x_, y_, 0)); }
    void on_window_resize(INT32 w, INT32 h) override { add("resize " + n3(w, h, 0)); }
    void on_menu_loop(bool open) override
    {
        system_view::on_menu_loop(open);
        add(open ? "menu_loop open" : "menu_loop closed");
    }
    void callback_menu(INT32 menu, INT32 item) override
    {
        system_view::callback_menu(menu, item);
        add("menu " + n3(menu, item, 0));
    }
    void on_focus_got() override { add("focus_got"); }
    void on_focus_lost() override { add("focus_lost"); }
    void on_window_close() override { add("close"); }
    void on_display_change() override { add("display_change"); }
    void display() override
    {
        system_view::display();
        if (record_frames)
            add("frame");
    }

    static std::string n3(INT32 a, INT32 b, INT32 c)
    {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    }
};

event_record key_record(INT32 type, INT32 key, UINT8 mods, UINT8 special)
{
    event_record r = event_record::make(type);
    r.key.key = key;
    r.key.modifiers = mods;
    r.key.special = special;
    return r;
}

event_record button_record(INT32 type, INT32 button, INT32 x, INT32 y)
{
    event_record r = event_record::make(type);
    r.button.button = button;
    r.button.x = x;
    r.button.y = y;
    return r;
}

event_record point_record(INT32 type, INT32 a, INT32 b)
{
    event_record r = event_record::make(type);
    if (type == EVENT_MOTION || type == EVENT_PASSIVE_MOTION) {
        r.motion.x = a;
        r.motion.y = b;
    } else if (type == EVENT_SIZE) {
        r.size.width = a;
        r.size.height = b;
    } else {
        r.point.x = a;
        r.point.y = b;
    }
    return r;
}

event_record menu_record(INT32 sub_kind, INT32 menu, INT32 item)
{
    event_record r = event_record::make(EVENT_MENU);
    r.menu.sub_kind = sub_kind;
    r.menu.menu_id = menu;
    r.menu.item_id = item;
    return r;
}

// Counts evt::menu firings.
struct menu_listener {
    int count = 0;
    INT32 menu = 0;
    INT32 item = 0;
    void on_menu(const void*, evt::MenuEventArgs& args)
    {
        count++;
        menu = args.menu_id;
        item = args.item_id;
    }
};

template <class F>
bool wait_until(F condition, double seconds = 20)
{
    const auto t0 = clock_type::now();
    while (!condition()) {
        if (seconds_since(t0) > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Phase 3 is replaced for these tests.
std::atomic<int> phase_3_calls{0};
std::atomic<UINT32> phase_3_thread{0};
std::atomic<bool> phase_3_context_current{false};
void phase_3_probe()
{
    phase_3_calls++;
    phase_3_thread = system_thread_id();
}

class ViewThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_phase_3 = view_phase_3;
        view_phase_3 = &phase_3_probe;
        phase_3_calls = 0;
        phase_3_thread = 0;
        env_was_alive = qvk_env::alive();
        was_quitting = app_quitting.load();
    }
    // A view whose loop ends runs the quit's teardown itself (the run of a
    // script's exit): the process is left quitting, which stops every later
    // frame of the executable. The environment is given back as it was.
    void TearDown() override
    {
        view_phase_3 = saved_phase_3;
        if (env_was_alive && !qvk_env::alive())
            qvk_env::revive();
        app_quitting.store(was_quitting);
    }
    void (*saved_phase_3)() = nullptr;
    bool env_was_alive = false, was_quitting = false;
};

}  // namespace

// Every record type reaches its operation with its fields; the types
// without one are removed silently; an unknown type is reported and the
// next record is still handled.
TEST_F(ViewThreadTest, RecordsToOperations)
{
    recording_view view;
    menu_listener listener;
    evt::subscribe(evt::menu, &listener, &menu_listener::on_menu);
    struct {
        event_record record;
        const char* call;  // null: nothing
    } cases[] = {
        {key_record(EVENT_KEY_DOWN, 65, 3, 0), "key_down 65 3 0"},
        {key_record(EVENT_KEY_UP, 272, 0, 1), "key_up 272 0 1"},
        {button_record(EVENT_BUTTON_DOWN, 2, 10, 20), "mouse_down 2 10 20"},
        {button_record(EVENT_BUTTON_UP, 4, 11, 21), "mouse_up 4 11 21"},
        {button_record(EVENT_BUTTON_OTHER, 1, 12, 22), "mouse_other 1 12 22"},
        {key_record(EVENT_KEY_CHAR, 97, 1, 0), "key_char 97 1 0"},
        {point_record(EVENT_MOTION, 5, 6), "motion 5 6 0"},
        {point_record(EVENT_PASSIVE_MOTION, 7, 8), "passive 7 8 0"},
        {point_record(EVENT_POSITION, 100, 200), "move 100 200 0"},
        {point_record(EVENT_SIZE, 640, 480), "resize 640 480 0"},
        {event_record::make(EVENT_CLOSE), "close"},
        {event_record::make(EVENT_FOCUS_GOT), "focus_got"},
        {event_record::make(EVENT_FOCUS_LOST), "focus_lost"},
        {menu_record(EVENT_MENU_LOOP_ENTERED, 0, 0), "menu_loop open"},
        {menu_record(EVENT_MENU_CHOSEN, 7, 42), "menu 7 42 0"},
        {menu_record(EVENT_MENU_LOOP_LEFT, 0, 0), "menu_loop closed"},
        {event_record::make(EVENT_DISPLAY_CHANGE), "display_change"},
        {event_record::make(EVENT_NONE), nullptr},
        {event_record::make(EVENT_EXPOSE), nullptr},
        {event_record::make(EVENT_ENTER), nullptr},
        {event_record::make(EVENT_LEAVE), nullptr},
        {event_record::make(EVENT_RESERVED_17), nullptr},
        {event_record::make(EVENT_RESERVED_18), nullptr},
        {event_record::make(EVENT_FILES_DROPPED), nullptr},
        {event_record::make(EVENT_RESERVED_22), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.type);
        view.calls.clear();
        print_probe probe;
        view.current = c.record;
        view.process_event();
        if (c.call) {
            ASSERT_EQ(view.calls.size(), 1u);
            EXPECT_EQ(view.calls[0], c.call);
        } else {
            EXPECT_TRUE(view.calls.empty());
        }
        EXPECT_FALSE(probe.has("Don't know this event type"));
        if (c.record.type == EVENT_MENU && c.record.menu.sub_kind == EVENT_MENU_LOOP_ENTERED) {
            EXPECT_TRUE(menu_loop_open.load());
        }
        if (c.record.type == EVENT_MENU && c.record.menu.sub_kind == EVENT_MENU_LOOP_LEFT) {
            EXPECT_FALSE(menu_loop_open.load());
        }
    }
    // The chosen item fired the menu event once, with its ids, and printed
    // the debug line.
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(listener.menu, 7);
    EXPECT_EQ(listener.item, 42);
    evt::unsubscribe(evt::menu, &listener, &menu_listener::on_menu);

    for (INT32 type : {23, -1, 1000}) {
        SCOPED_TRACE(type);
        print_probe probe;
        view.current = event_record::make(type);
        view.process_event();
        EXPECT_TRUE(probe.has("system_view::process_event() Don't know this event type " + std::to_string(type)));
    }
}

TEST_F(ViewThreadTest, ReleasePtrWaitOfNothing)
{
    print_probe probe;
    system_view::release_ptr_wait(nullptr);
    EXPECT_TRUE(probe.has("system_view::release_ptr_wait() null pointer"));
    system_node::release_ptr_wait(nullptr);
    EXPECT_TRUE(probe.has("system_node::release_ptr_wait() null pointer"));
}

// The view thread starts the window thread, runs phase 3 under the GL
// context before the started signal, handles queued records in order and
// displays frames; its release stops the window thread.
TEST_F(ViewThreadTest, StartRunAndRelease)
{
    auto* view = new recording_view();
    ASSERT_TRUE(view->start());
    ASSERT_TRUE(view->wait_started());
    ASSERT_NE(view->node, nullptr);
    ASSERT_NE(view->listener, nullptr);
    EXPECT_TRUE(view->node_ready.load());
    EXPECT_NE(view->node->thread_id.load(), 0u) << "the window thread runs";
    const bool have_gl = view->node->context && view->node->context->valid;
    if (have_gl) {
        // Phase 3 ran once, on the view thread, before the start returned.
        EXPECT_EQ(phase_3_calls.load(), 1);
        EXPECT_EQ(phase_3_thread.load(), view->thread_id.load());
        ASSERT_TRUE(wait_until([&] { return view->frame_count.load() > 2; }));
    } else {
        EXPECT_EQ(phase_3_calls.load(), 0) << "no GL context: phase 3 is skipped";
    }

    // Records appended to the queue are handled in order.
    view->record_frames = true;
    const INT32 n = 50;
    for (INT32 i = 0; i < n; i++)
        view->listener->append(key_record(EVENT_KEY_DOWN, i, 0, 0));
    ASSERT_TRUE(wait_until([&] { return view->record_count.load() >= n; }));
    std::vector<INT32> keys;
    for (const std::string& call : view->taken())
        if (call.rfind("key_down ", 0) == 0)
            keys.push_back(std::stoi(call.substr(9)));
    ASSERT_EQ((INT32)keys.size(), n);
    for (INT32 i = 0; i < n; i++)
        EXPECT_EQ(keys[i], i);
    // A frame follows the pass that handled them.
    ASSERT_TRUE(wait_until([&] {
        const auto calls = view->taken();
        return !calls.empty() && calls.back() == "frame";
    }));

    const auto t0 = clock_type::now();
    system_view::release_ptr_wait(view);
    EXPECT_LT(seconds_since(t0), 5.0);
    EXPECT_EQ(system_window::get_main_window(), nullptr) << "the window went with its thread";
}

// Phase 3 runs with the window node's GL context current on the view
// thread; between frames the context is given back.
namespace {
std::atomic<recording_view*> running_view{nullptr};
void phase_3_context_probe()
{
    phase_3_calls++;
    recording_view* view = running_view.load();
    phase_3_context_current = view && view->node && view->node->context && view->node->context->is_current();
}
}  // namespace

TEST_F(ViewThreadTest, Phase3RunsWithTheContextCurrent)
{
    recording_view* view = new recording_view();
    running_view = view;
    phase_3_context_current = false;
    view_phase_3 = &phase_3_context_probe;
    ASSERT_TRUE(view->start());
    ASSERT_TRUE(view->wait_started());
    const bool have_gl = view->node && view->node->context && view->node->context->valid;
    if (!have_gl) {
        EXPECT_EQ(phase_3_calls.load(), 0);
        system_view::release_ptr_wait(view);
        running_view = nullptr;
        QVK_DISPLAY_MISSING("no GL context on this display");
    }
    EXPECT_EQ(phase_3_calls.load(), 1);
    EXPECT_TRUE(phase_3_context_current.load());
    // The window thread holds no context after its start.
    EXPECT_FALSE(view->node->context->is_current()) << "not on this thread";
    system_view::release_ptr_wait(view);
    running_view = nullptr;
}

// The routing table of the window events: a handler installs its router
// and keeps the previous procedure; routed twice, the default procedure
// comes after (no recursion); going away puts the previous one back.
TEST(WindowThread, ProcedureTable)
{
    const UINT64 window = 0x5151;
    EXPECT_EQ(system_window_proc_get(window), &system_event_handler::default_proc);
    print_probe probe;
    EXPECT_EQ(system_window_proc_set(0, &system_event_handler::wndProc), nullptr);
    EXPECT_EQ(system_window_proc_set(window, nullptr), nullptr);
    EXPECT_EQ(probe.count("system_window_proc_set() null window or procedure"), 2);

    EXPECT_EQ(system_window_proc_set(window, &system_event_handler::wndProc), &system_event_handler::default_proc);
    EXPECT_EQ(system_window_proc_get(window), &system_event_handler::wndProc);
    // An event of a window with no handler goes to the default treatment.
    system_native_event event = {};
    print_probe probe2;
    EXPECT_EQ(system_event_handler::wndProc(window, event), 0);
    EXPECT_TRUE(probe2.has("system_event_handler::wndProc() unregistered window message target"));
    EXPECT_EQ(system_window_proc_set(window, &system_event_handler::default_proc), &system_event_handler::wndProc);
    EXPECT_EQ(system_window_proc_get(window), &system_event_handler::default_proc);

    // A handler for a node without a window registers nothing.
    system_node node(10, 10, 0, 0, nullptr);
    print_probe probe3;
    {
        system_event_handler handler(&node);
        EXPECT_EQ(handler.window, 0u);
        EXPECT_EQ(system_event_handler::find(0), nullptr);
    }
    EXPECT_TRUE(probe3.has("system_event_handler constructor() target window handle invalid"));
}

// The pre-filter consumes events before the reader.
namespace {
std::atomic<int> filter_calls{0};
INT64 consume_all(system_node*, const system_native_event&)
{
    filter_calls++;
    return 1;
}
}  // namespace

TEST(WindowThread, NodeRoutesItsWindowThroughTheFilter)
{
    system_node* node = new system_node(200, 100, 0, 0, nullptr);
    ASSERT_TRUE(node->start());
    ASSERT_TRUE(node->wait_started());
    if (node->window == nullptr || node->window->native_window() == 0) {
        system_node::release_ptr_wait(node);
        QVK_DISPLAY_MISSING("no X display");
    }
    const UINT64 window = node->window->native_window();
    ASSERT_NE(system_event_handler::find(window), nullptr);
    EXPECT_EQ(system_window_proc_get(window), &system_event_handler::wndProc);
    // The message loop runs: it keeps polling.
    ASSERT_TRUE(wait_until([&] { return node->empty_polls.load() > 10; }));

    // The filter consumes every event: none reaches the reader (the window
    // thread's own events included).
    window_message_filter_set(&consume_all);
    const INT32 queued = node->listener->producer_count();
    system_native_event event = {};
    EXPECT_EQ(system_event_handler::wndProc(window, event), 0);
    EXPECT_GE(filter_calls.load(), 1);
    EXPECT_EQ(node->listener->producer_count(), queued);

    // Routed twice: the second handler keeps the default procedure as its
    // previous one, never the router itself; it puts that back when it goes.
    {
        system_event_handler second(node);
        EXPECT_EQ(second.previous, &system_event_handler::default_proc);
        EXPECT_EQ(system_event_handler::find(window), &second);
    }
    EXPECT_EQ(system_window_proc_get(window), &system_event_handler::default_proc);
    window_message_filter_set(nullptr);

    const auto t0 = clock_type::now();
    system_node::release_ptr_wait(node);
    EXPECT_LT(seconds_since(t0), 3.0);
    EXPECT_EQ(system_window_proc_get(window), &system_event_handler::default_proc);
    EXPECT_EQ(system_event_handler::find(window), nullptr);
}

// The view thread's loop start gives the touch master the main window,
// whether the master is enabled (it then asks for the window's touch input,
// which needs a digitizer) or not.
TEST(WindowThread, InitMultitouchGivesTheMasterTheMainWindow)
{
    object_model_start();
    system_node* node = new system_node(200, 100, 0, 0, nullptr);
    ASSERT_TRUE(node->start());
    ASSERT_TRUE(node->wait_started());
    if (node->window == nullptr || node->window->native_window() == 0) {
        system_node::release_ptr_wait(node);
        object_model_stop();
        QVK_DISPLAY_MISSING("no X display");
    }
    ASSERT_EQ(system_window::get_main_window(), node->window);
    const UINT64 window = node->window->native_window();
    // Without a master nothing happens.
    c_multitouch_master* const saved = c_multitouch_master::instance;
    c_multitouch_master::instance = nullptr;
    node->init_multitouch();
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active ? "enabled master" : "disabled master");
        c_multitouch_master* master = c_obj_ui::obj_new<c_multitouch_master>(nullptr);
        ASSERT_NE(master, nullptr);
        master->_active = active ? 1 : 0;
        master->multitouch_possible = false;
        c_multitouch_master::instance = master;
        EXPECT_EQ(master->window, 0u);
        node->init_multitouch();
        EXPECT_EQ(master->window, window);
        c_multitouch_master::instance = nullptr;
    }
    c_multitouch_master::instance = saved;
    system_node::release_ptr_wait(node);
    object_model_stop();
}

// The window thread's watch for a stuck view thread: the quit gestures
// (Escape twice, or the window's close) left unanswered for the limit end
// the process; a view thread that moves on answers them.
TEST(WindowThread, StuckViewWatch)
{
    constexpr INT64 MS = 1000000;
    const INT64 limit = VIEW_ANSWER_LIMIT_MS * MS;
    struct watch_case {
        const char* name;
        std::vector<bool> gestures;  // true Escape, false close; all at time 0
        INT64 at;                    // when the watch is asked
        bool view_moves;             // the view thread's passes change before
        bool stuck;
    };
    const watch_case cases[] = {
        {"nothing asked", {}, 10 * limit, false, false},
        {"one Escape", {true}, limit, false, false},
        {"two Escapes, before the limit", {true, true}, limit - MS, false, false},
        {"two Escapes, at the limit", {true, true}, limit, false, true},
        {"a close, at the limit", {false}, limit, false, true},
        {"two Escapes answered", {true, true}, 2 * limit, true, false},
    };
    for (const watch_case& c : cases) {
        SCOPED_TRACE(c.name);
        view_answer_watch watch;
        const UINT64 passes = 41;
        for (bool escape : c.gestures)
            watch.gesture(escape, passes, 1000 * MS);
        EXPECT_EQ(watch.stuck(c.view_moves ? passes + 1 : passes, 1000 * MS + c.at), c.stuck);
    }
    // Gestures spread over a moving view thread never add up.
    view_answer_watch watch;
    watch.gesture(true, 1, 0);
    watch.gesture(true, 2, 100 * MS);
    EXPECT_FALSE(watch.stuck(2, 100 * MS + limit - MS));
    EXPECT_FALSE(watch.stuck(2, 100 * MS + limit)) << "one Escape since the view last moved";
}
