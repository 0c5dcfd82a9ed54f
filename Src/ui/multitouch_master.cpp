// The touch input master: its 14 parameters, the device probe, the touch
// list built from the window's touch inputs, and the per-frame settings.
// The touch list and blob_nb are guarded by the touch lock (the window
// thread writes them); the rest runs on the view thread.
#include "ui/multitouch_master.h"

#include "base/mutex.h"
#include "base/print.h"
#include "files/pref/pref.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"
#include "platform/key_block.h"
#include "platform/system_window.h"
#include "platform/touch_input.h"
#include "ui/display_info.h"

// Turns touch messages into a list of points in viewport coordinates and applies the touch
// switches to window and keyboard. create_instance makes the object and probes the devices; update
// then attaches the main window once it exists and acts on switches that changed. Messages enter
// by receive_touch_event_win, or already read by receive_touch_inputs, and both go on to
// take_touch_inputs, which rebuilds the list and blob_nb under one lock. Readers hold that lock
// while they read blob_nb and use the entries get_touch_blob gives.
c_multitouch_master* c_multitouch_master::instance = nullptr;
bool (*multitouch_viewport)(INT32* x, INT32* y, INT32* width, INT32* height) = nullptr;

namespace {

std::vector<c_blob> touch_list;
qvk::c_mutex touch_mutex;
touch_input_record touch_buffer[c_multitouch_master::INPUT_MAX];

// The states applied last.
bool edge_applied = false;
// Kept for the process, not per object. update compares these with the switches, so a message or a
// key block happens on a change and not at each frame.
bool hook_applied = false;

constexpr FLOAT32 I32_MIN = -2147483648.0f;
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 LOCKED_BOOL = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr UINT32 WM_GESTURE_MESSAGE = 0x0119;
constexpr UINT32 WM_GESTURENOTIFY_MESSAGE = 0x011A;

// The value of orientation is the index here, so the row's maximum of 4 has to follow the number
// of names.
const char* const orientation_names[5] = {"None", "Landscape", "Portrait", "Landscape Flipped", "Portrait Flipped"};

// Each row: storage, type, name, default, initial, minimum, maximum, options.
#define MULTITOUCH_ROWS(ROW) \
    ROW(&_active, BOOL, "active", 1, 0, 0, 1, nullptr) \
    ROW(&start_non_coalesced, BOOL, "start_non_coalesced", 0, 1, 0, 1, nullptr) \
    ROW(&start_palm_detection, BOOL, "start_palm_detection", 1, 0, 0, 1, nullptr) \
    ROW(&disable_win_ui_edge, BOOL, "disable_win_ui_edge", 1, 0, 0, 1, nullptr) \
    ROW(&disable_win_o, BOOL, "disable_win_o", 1, 0, 0, 1, nullptr) \
    ROW(&orientation, param_type::Symbolic, "orientation", 0, 0, 0, 4, orientation_names) \
    ROW(&verbose_touch, BOOL, "verbose_touch", 1, 0, 0, 1, nullptr) \
    ROW(&multitouch_possible, LOCKED_BOOL, "multitouch_possible", 0, 0, 0, 1, nullptr) \
    ROW(&multitouch_integrated, LOCKED_BOOL, "multitouch_integrated", 0, 0, 0, 1, nullptr) \
    ROW(&multitouch_external, LOCKED_BOOL, "multitouch_external", 0, 0, 0, 1, nullptr) \
    ROW(&pen_integrated, LOCKED_BOOL, "pen_integrated", 0, 0, 0, 1, nullptr) \
    ROW(&pen_external, LOCKED_BOOL, "pen_external", 0, 0, 0, 1, nullptr) \
    ROW(&verbose_gesture, BOOL, "verbose_gesture", 1, 0, 0, 1, nullptr) \
    ROW(&blob_nb, param_type::Int32 | PARAM_TYPE_LOCKED, "blob_nb", 0, 0, I32_MIN, I32_MAX, nullptr)

// Expanded from the same list as the addresses in param_bind, which keeps both in one order. The
// device flags and blob_nb are locked rows: the probe and the touch messages set them.
const c_param_def multitouch_params[] = {
#define MULTITOUCH_DEF(storage, type, name, def, ina, min, max, options) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, options),
    MULTITOUCH_ROWS(MULTITOUCH_DEF)
#undef MULTITOUCH_DEF
};

static_assert(sizeof(multitouch_params) / sizeof(multitouch_params[0]) == c_multitouch_master::PARAM_NB,
              "the touch master has 14 rows");

}  // namespace

c_factory_base* c_multitouch_master::get_factory()
{
    static c_factory<c_multitouch_master> factory("multitouch_master", c_obj_ui::get_factory(), "Multitouch Master",
                                                  "multitouch_master", nullptr);
    return &factory;
}

c_multitouch_master::c_multitouch_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(multitouch_params, PARAM_NB);
}

c_multitouch_master::~c_multitouch_master()
{
    // The key block covers the whole display, not just this program's window, so it is let go with
    // the object. Nothing happens when no block is held.
    keyboard_unhook();
    if (instance == this)
        instance = nullptr;
    if (pref_links.multitouch == this)
        pref_links.multitouch = nullptr;
}

void c_multitouch_master::param_bind()
{
    // The loop below writes 14 entries, so a missing or shorter table is left unbound.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define MULTITOUCH_VALUE(storage, ...) storage,
        MULTITOUCH_ROWS(MULTITOUCH_VALUE)
#undef MULTITOUCH_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_multitouch_master::create_instance()
{
    // A second call changes nothing. When creation gives null, instance stays null and a later
    // call tries again.
    if (instance != nullptr)
        return;
    instance = c_obj_ui::obj_new<c_multitouch_master>(c_root::pref_node());
    if (instance == nullptr)
        return;
    pref_links.multitouch = instance;
    // Probing comes at creation because update and attach_window both depend on
    // multitouch_possible.
    instance->init_digitizer();
}

bool c_multitouch_master::register_touch_window(UINT64 native_window, INT32 flags)
{
    if (flags == -42) {
        flags = 0;
        if (instance) {
            flags = instance->start_non_coalesced ? 1 : 0;
            if (instance->start_palm_detection)
                flags += 2;
        }
    }
    // The X server delivers every touch update and has no palm input: the
    // flags change nothing here.
    (void)flags;
    if (touch_window_register(native_window))
        return true;
    ::print_error("Can't RegisterTouchWindow() :");
    ::print_error("\t%s", "the display has no XInput 2.2 touch events");
    return false;
}

void c_multitouch_master::attach_window(UINT64 native_window)
{
    if (multitouch_possible)
        register_touch_window(native_window, -42);
    // Kept even when registration was skipped or refused, so update, which looks for window == 0,
    // does not ask again at each frame.
    window = native_window;
}

void c_multitouch_master::init_digitizer()
{
    init_digitizer_from(touch_digitizer_probe());
}

void c_multitouch_master::init_digitizer_from(UINT32 digitizer)
{
    ::print_debug("GetSystemMetrics on Digitizer -> 0x%x", digitizer);
    // Without the ready bit the five flags keep their values; on a new object multitouch_possible
    // is then still false, and update does nothing.
    if (!(digitizer & DIGITIZER_READY))
        return;
    if (digitizer & DIGITIZER_MULTI_INPUT) {
        print_good_news("Digitizer is MULTITOUCH");
        multitouch_possible = true;
    } else {
        ::print_error("No MULTITOUCH");
    }
    multitouch_integrated = (digitizer & DIGITIZER_INTEGRATED_TOUCH) != 0;
    multitouch_external = (digitizer & DIGITIZER_EXTERNAL_TOUCH) != 0;
    pen_integrated = (digitizer & DIGITIZER_INTEGRATED_PEN) != 0;
    pen_external = (digitizer & DIGITIZER_EXTERNAL_PEN) != 0;
}

void c_multitouch_master::update()
{
    // Switches changed while this returns are not lost: they still differ from the applied states
    // and take effect at the first update that gets past this line.
    if (!multitouch_possible || !_active)
        return;
    // The window exists once the view thread runs: attached at the first
    // update that finds it.
    if (window == 0)
        if (system_window* main = system_window::get_main_window())
            attach_window(main->native_window());
    // The edge switch waits for a window; the O key switch below does not need one.
    if (window != 0 && disable_win_ui_edge != edge_applied) {
        // The X desktop has no edge gestures to switch: only the state is kept.
        print_good_news("Switching Window ui to %s", disable_win_ui_edge ? "Disabled" : "Enabled");
        edge_applied = disable_win_ui_edge;
    }
    if (disable_win_o != hook_applied) {
        if (disable_win_o)
            keyboard_hook();
        else
            keyboard_unhook();
        // Recorded whether or not the display accepted the block, so a refusal is reported once
        // per change of the switch.
        hook_applied = disable_win_o;
    }
    // No auto-rotation preference exists here: said at every update, the
    // print layer counts the repeats.
    ::print_error("Could not set Orientation. Windows 8 only");
}

void c_multitouch_master::keyboard_hook()
{
    if (hook_installed)
        return;
    // The O key for every application of the display (the tablet's WIN+O).
    if (system_key_block(KEY_SYMBOL_O, true)) {
        // Set on success alone, so that keyboard_unhook releases a key that was really blocked.
        hook_installed = true;
        print_good_news("Keyboard Hook installed, O will be disabled");
    } else {
        ::print_error("Can't install hook");
    }
}

void c_multitouch_master::keyboard_unhook()
{
    if (!hook_installed)
        return;
    system_key_block(KEY_SYMBOL_O, false);
    hook_installed = false;
    print_good_news("Keyboard Unhooked");
}

INT64 c_multitouch_master::receive_touch_event_win(UINT64, UINT32 message, UINT64 wparam, INT64 lparam)
{
    constexpr C_PCHAR NAME = "c_multitouch_master::receive_touch_event_win";
    if (message == WM_GESTURE_MESSAGE) {
        if (verbose_gesture)
            print_verbose("%s() with WM_GESTURE, unimplemented for now (May 2013).", NAME);
        return 0;
    }
    if (message == WM_GESTURENOTIFY_MESSAGE) {
        if (verbose_gesture)
            print_verbose("%s() with WM_GESTURENOTIFY, unimplemented for now (May 2013).", NAME);
        return 0;
    }
    if (message != static_cast<UINT32>(TOUCH_MESSAGE))
        return 0;
    // The line gives the inputs the message says it has, whatever is read.
    const INT32 count = static_cast<INT32>(wparam & 0xFFFF);
    // Printed before the bound is applied: a message announcing 300 inputs is reported as 300, and
    // 256 are read.
    if (verbose_touch)
        print_verbose("%s() with WM_TOUCH. %d TOUCHINPUT", NAME, count);
    const INT32 n = count < INPUT_MAX ? count : INPUT_MAX;
    // Read into a local array because touch_buffer is shared and the lock is not held yet;
    // take_touch_inputs copies it across under the lock.
    touch_input_record read[INPUT_MAX];
    const INT32 got = touch_input_info(lparam, read, n);
    // A failed read of announced inputs zeroes the count alone. The vector keeps its entries until
    // the next message taken while active, so readers must go by blob_nb. A message announcing no
    // inputs passes this test and goes on.
    if (got <= 0 && n > 0) {
        touch_lock();
        blob_nb = 0;
        touch_unlock();
        return 0;
    }
    return take_touch_inputs(read, got);
}

INT32 c_multitouch_master::receive_touch_inputs(const touch_input_record* inputs, INT32 count)
{
    if (verbose_touch)
        print_verbose("%s() with WM_TOUCH. %d TOUCHINPUT", "c_multitouch_master::receive_touch_event_win", count);
    return take_touch_inputs(inputs, count);
}

INT32 c_multitouch_master::take_touch_inputs(const touch_input_record* inputs, INT32 count)
{
    // Held from the first write to the last, and released on both ways out, so a reader cannot see
    // a half-built list.
    touch_lock();
    INT32 n = count < INPUT_MAX ? count : INPUT_MAX;
    if (n < 0 || (n > 0 && inputs == nullptr)) {
        blob_nb = 0;
        touch_unlock();
        return 0;
    }
    for (INT32 i = 0; i < n; i++)
        touch_buffer[i] = inputs[i];
    const bool on = _active != 0;
    // The list is rebuilt from nothing, so a point absent from this message is gone even without
    // an up flag. When inactive, the list stays as it was and the inputs are at most printed.
    if (on)
        touch_list.clear();
    INT32 vx = 0, vy = 0, vw = 0, vh = 0;
    if (multitouch_viewport == nullptr || !multitouch_viewport(&vx, &vy, &vw, &vh))
        vx = vy = vw = vh = 0;
    // A side of zero gets the largest float as its factor, which avoids dividing by zero.
    const FLOAT32 sx = vw != 0 ? static_cast<FLOAT32>(1.0 / vw) : 3.4028235e38f;
    const FLOAT32 sy = vh != 0 ? static_cast<FLOAT32>(1.0 / vh) : 3.4028235e38f;
    c_display_info* display = c_display_info::instance;
    // Inputs are in screen coordinates, hence the window's corner is subtracted below. Without
    // display information the window counts as placed at 0, 0 with height 0.
    const INT32 left = display ? display->window_left : 0;
    const INT32 top = display ? display->window_top : 0;
    const INT32 height = display ? display->window_sy : 0;
    bool any_down = false;
    for (INT32 i = 0; i < n; i++) {
        const touch_input_record& input = touch_buffer[i];
        if (verbose_touch)
            print_verbose("\t %d -> %d ( %d, %d ) 0x%x", i, input.id, input.x, input.y, input.flags);
        if (!on)
            continue;
        // Positions arrive in hundredths of a pixel; the division drops the fraction. Take a
        // window at 100, 50 that is 600 high, with a viewport of 800 by 600 at 0, 0. Input 50000,
        // 20000 is pixel 500, 200, so nx = 400 / 800 = 0.5 and ny = 1 - 150 / 600 = 0.75, a
        // quarter of the way down.
        const INT32 px = input.x / 100;
        const INT32 py = input.y / 100;
        const FLOAT32 nx = static_cast<FLOAT32>(static_cast<double>(px - left - vx) * sx);
        // Rows counted from the window's top edge, the viewport's from the
        // window's bottom edge: its top row is height - vy - vh from the top.
        const FLOAT32 ny = static_cast<FLOAT32>(1.0 - static_cast<double>(py - top - height + vy + vh) * sy);
        const bool up = (input.flags & TOUCH_INPUT_UP) != 0;
        if (!up)
            any_down = true;
        // The list started empty, so a match means the same id came earlier in this message: a
        // later position replaces the earlier one, and a later up removes the point.
        auto found = touch_list.begin();
        while (found != touch_list.end() && found->id != input.id)
            ++found;
        if (found != touch_list.end() && up) {
            touch_list.erase(found);
            continue;
        }
        if (up)
            continue;
        if (found == touch_list.end()) {
            touch_list.emplace_back();
            // Looked up again after the insertion, which may move the vector's storage and
            // invalidate older iterators.
            found = touch_list.end() - 1;
        }
        found->id = input.id;
        // The box has a fixed size; the contact's own extent is not used.
        found->set_center_box(nx, ny, 0.005f, 0.005f);
        found->extra_a = 0;
        found->valid = true;
    }
    if (verbose_touch && !any_down)
        print_verbose("All touch up");
    // Set before the unlock, so that count and list agree for whoever locks next.
    blob_nb = static_cast<INT32>(touch_list.size());
    touch_unlock();
    return 1;
}

void c_multitouch_master::touch_lock()
{
    // Static, as the list and its lock belong to the process: a reader needs no instance to take
    // it.
    touch_mutex.lock();
}

void c_multitouch_master::touch_unlock()
{
    touch_mutex.unlock();
}

c_blob* c_multitouch_master::get_touch_blob(INT32 index)
{
    // A negative index or one past the end gives null.
    if (index < 0 || index >= static_cast<INT32>(touch_list.size()))
        return nullptr;
    // Points into the vector, which the next message may clear or reallocate, so the pointer must
    // not be used after the lock is released.
    return &touch_list[static_cast<size_t>(index)];
}
