// The display grabber and its user-interface object. The capture runs on
// the view thread; in threaded mode ask_frame runs on the grabber thread
// while the view thread only reads and writes flags.
#include "capture/capture_display.h"

#include <chrono>
#include <iterator>
#include <thread>

#include "base/print.h"
#include "base/thread.h"
#include "base/print_repeat.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/param.h"

// Turns a rectangle of one X monitor into BGRA frames and binds the settings that shape it.
// open_specific connects and lists the monitors when no connection is ready, run takes a first
// frame and may start the grabber thread, and later grabs come from update or from that thread's
// loop, both through ask_frame. The crop margins are read from the settings object at each grab
// and turned into a pixel box by display_region_of. Release has a fixed order: the thread is
// joined before the connection closes.
bool display_capture_available = false;
INT32 display_nb = 0;
C_PCHAR display_capture_name = nullptr;

bool (*capture_display_window_shown)() = nullptr;

namespace {

constexpr INT32 COLUMN_STEP = 32;
constexpr INT32 REFRESH_DEFAULT_HZ = 60;

// One rule serves every grabber in the process. It is built on the first call, and C++ runs that
// construction once even when two threads arrive together.
c_print_repeat& grab_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

INT64 clamp64(INT64 v, INT64 lo, INT64 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

// The box is the monitor less its margins, then loses columns at its right edge until the width is
// a multiple of 32. For 1920 x 1080 with left 100 and right 50, 1770 columns remain, 10 are cut,
// and the result is 1760 columns starting at 100. A refused region has ok false and no usable box,
// so callers test ok first.
display_region display_region_of(INT32 width, INT32 height, bool crop, INT32 crop_left, INT32 crop_top,
                                 INT32 crop_right, INT32 crop_bottom)
{
    display_region r;
    if (width <= 0 || height <= 0)
        return r;
    // Margins are clamped to the monitor and summed in 64 bits, so that no
    // margin can push the box outside the frame.
    INT64 left = 0, top = 0, w = width, h = height;
    if (crop) {
        left = clamp64(crop_left, 0, width);
        top = clamp64(crop_top, 0, height);
        const INT64 right = clamp64(crop_right, 0, width);
        const INT64 bottom = clamp64(crop_bottom, 0, height);
        w = static_cast<INT64>(width) - left - right;
        h = static_cast<INT64>(height) - top - bottom;
    }
    // Overlapping margins leave a negative width, such as 1920 - 1000 - 1000 = -80, which skips
    // the rounding and is refused by the next test. A width below 32 rounds to 0 and is refused
    // too.
    w -= w > 0 ? w % COLUMN_STEP : 0;
    if (w <= 0 || h <= 0)
        return r;
    r.ok = true;
    r.left = static_cast<INT32>(crop ? left : 0);
    r.top = static_cast<INT32>(crop ? top : 0);
    r.width = static_cast<INT32>(w);
    r.height = static_cast<INT32>(h);
    r.whole = r.width == width && r.height == height;
    return r;
}

// ---------------------------------------------------------------- thread

c_thread_grabber::c_thread_grabber(c_capture_display* owner) : c_thread("display_grabber_thread_loop"), capture(owner)
{
}

void c_thread_grabber::run()
{
    thread_say_start(name.c_str());
    const INT32 hz = capture->refresh_hz > 0 ? capture->refresh_hz : REFRESH_DEFAULT_HZ;
    const auto period = std::chrono::nanoseconds(1000000000LL / hz);
    auto next = std::chrono::steady_clock::now();
    while (running.load() != 0 && !app_quitting.load()) {
        if (!capture->b_stop_grab.load())
            capture->ask_frame();
        // Paced at the monitor's refresh: the server gives no wait for a
        // new image, so the thread sleeps to the next period.
        next += period;
        // A grab that overran its period moves the deadline to now, so the lost time is dropped
        // instead of being made up by a burst of grabs without sleep.
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now;
        std::this_thread::sleep_until(next);
    }
    thread_say_stop(name.c_str());
}

// ---------------------------------------------------------------- capture

c_capture_display::c_capture_display()
{
    _threaded = false;
    b_stream_mode = false;
    crossbar_name.set("None");
}

// close_specific returns early on a closed capture, so the thread is ended separately. It holds a
// pointer to this object and must be gone before the members are.
c_capture_display::~c_capture_display()
{
    close_specific();
    stop_thread();
}

INT32 c_capture_display::get_device_nb()
{
    return display_nb;
}

INT32 c_capture_display::open_device()
{
    if (!display_capture_available)
        return -1;
    if (!grab.open(display_capture_name)) {
        print_error("Device creation failed in %s() for device type %s", "c_capture_display::open_device",
                    "XShm");
        return -1;
    }
    print_capture("D3D11CreateDevice() done for device type %s", grab.device_type());
    refresh_hz = grab.refresh_hz();
    list_display();
    return 0;
}

void c_capture_display::list_display()
{
    if (!monitors_enumerate_display(display_capture_name, monitors)) {
        print_error("Failed to get parent DXGI Adapter in %s()", "c_capture_display::list_display");
        return;
    }
    // The monitor list is addressed from 1, while the printed numbers and the output index count
    // from 0.
    for (INT32 i = 0; i < monitors.count; i++) {
        const monitor_record m = monitors.at(i + 1);
        print_capture("Display %d : left = %d, top = %d, size_x = %d, size_y = %d", i, m.left, m.top, m.width,
                      m.height);
    }
    display_nb = monitors.count;
}

// An open capture answers 0 without looking at the index, so changing monitors needs a close
// first. A failed monitor listing surfaces here, as an index outside the list.
INT32 c_capture_display::open_specific(INT32 output_index, FLOAT32, const o_str*)
{
    if (!b_device_ready) {
        b_device_ready = open_device() == 0;
        if (!b_device_ready)
            return -1;
    }
    if (b_open)
        return 0;
    if (!grab.is_open()) {
        print_error("No Device");
        return -1;
    }
    if (output_index < 0 || output_index >= monitors.count) {
        print_error("Failed to get specified output in %s()", "c_capture_display::open_low");
        return -1;
    }
    output = monitors.at(output_index + 1);
    b_open = true;
    return 0;
}

bool c_capture_display::run(bool)
{
    if (!b_open || b_running)
        return b_running;
    // The thread choice is fixed here: changing the setting while running counts only from the
    // next run.
    b_threaded = ui != nullptr && ui->b_thread_use;
    b_stream_mode = b_threaded;
    _threaded = b_threaded;
    // The first frame is taken on the calling thread before a new grabber starts, so the two never
    // grab at once.
    ask_frame();
    if (b_threaded && grabber == nullptr) {
        grabber = new c_thread_grabber(this);
        // Raised before the start, so that a stop right after the start
        // always finds the loop's switch to clear.
        grabber->running = 1;
        grabber->start();
    }
    b_running = true;
    return b_running;
}

void c_capture_display::ask_frame()
{
    if (!grab.is_open() || !b_open)
        return;
    // The display holds no picture of the program's before its window has
    // shown its first frames: a grab then would hand a black picture to
    // whatever records it.
    if (bool (*shown)() = capture_display_window_shown; shown != nullptr && !shown())
        return;
    b_crop = ui != nullptr && ui->b_crop;
    if (ui != nullptr) {
        crop_left = ui->crop_left;
        crop_top = ui->crop_top;
        crop_right = ui->crop_right;
        crop_bottom = ui->crop_bottom;
    }
    const display_region r =
        display_region_of(output.width, output.height, b_crop, crop_left, crop_top, crop_right, crop_bottom);
    if (!r.ok)
        return;
    INT32 stride = 0;
    // The region is relative to its monitor, the grab to the whole display: with the monitor at x
    // 1920 and a left margin of 100, reading starts at 2020.
    const UINT8* pixels = grab.grab(output.left + r.left, output.top + r.top, r.width, r.height, &stride);
    if (pixels == nullptr) {
        if (grab_error_repeat().admit("c_capture_display::ask_frame|no data", tell_repeats))
            print_error("Texture Data pointer is null");
        return;
    }
    if (r.width != frame_size_x || r.height != frame_size_y) {
        frame_size_x = r.width;
        frame_size_y = r.height;
        frame_format_calls++;
        set_frame_format(r.width, r.height, qvk::RGBA_INT8);
        // Stored after the announcement, so that nothing set_frame_format does can replace the
        // byte order the grab really has.
        _format_src.store(qvk::BGRA_INT8);
    }
    _src_flip_vertical = true;
    got_frame(pixels, "capture display", stride, true);
    frames_grabbed.fetch_add(1);
}

void c_capture_display::ask_frame_unless_stopping()
{
    if (!b_stop_grab.load())
        ask_frame();
}

// The b_threaded test keeps the view thread out of ask_frame while the grabber thread is calling
// it.
void c_capture_display::update()
{
    if (b_running && !b_threaded && b_open)
        ask_frame();
}

void c_capture_display::stop()
{
    if (!b_running)
        return;
    b_running = false;
    if (b_threaded) {
        b_stop_grab = true;
        stop_thread();
    }
}

// When the program quits, the loop ends through app_quitting and its switch is left alone. The
// join precedes the delete because the loop still uses the object, and the flags are reset last so
// that the next run may grab again.
void c_capture_display::stop_thread()
{
    if (grabber == nullptr)
        return;
    if (!app_quitting.load() && grabber->running.load() != 0)
        grabber->running = 0;
    grabber->join();
    delete grabber;
    grabber = nullptr;
    b_threaded = false;
    b_stop_grab = false;
}

void c_capture_display::close_specific()
{
    if (!b_open)
        return;
    print_capture("%s() begin", "c_capture_display::close_specific");
    if (b_running) {
        b_running = false;
        if (b_threaded) {
            b_stop_grab = true;
            stop_thread();
        }
    }
    close_low();
    print_capture("%s() done", "c_capture_display::close_specific");
}

// Clearing b_device_ready makes the next open reconnect and list the monitors afresh.
void c_capture_display::close_low()
{
    if (!b_open)
        return;
    print_capture("%s() begin", "c_capture_display::close_low");
    grab.close();
    b_device_ready = false;
    print_capture("%s() done", "c_capture_display::close_low");
    b_open = false;
}

// ---------------------------------------------------------------- UI object

namespace {

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 GROUP = param_type::Group | PARAM_TYPE_NOT_SAVED;
// The largest float that still fits an INT32, 2^31 - 128. The true maximum, 2147483647, would
// round up to 2^31 as a float and overflow when converted back.
constexpr FLOAT32 I_MAX = 2147483520.0f;

// One table is expanded twice, once for the definitions without the storage and once for the
// storage without the definitions, so both arrays keep the same order. A new row also needs
// PARAM_NB raised, which the static_asserts enforce.
#define DISPLAY_UI_ROWS(ROW) \
    ROW(&display_capture_available, BOOL_R, "can", 0, 0, 0, 1) \
    ROW(&o->b_thread_use, BOOL, "thread_use", 1, 0, 0, 1) \
    ROW(nullptr, GROUP, "Crop...", 5, 0, 0, 0) \
    ROW(&o->b_crop, BOOL, "crop", 1, 0, 0, 1) \
    ROW(&o->crop_left, INT, "left", 100, 0, 0, I_MAX) \
    ROW(&o->crop_top, INT, "top", 100, 0, 0, I_MAX) \
    ROW(&o->crop_right, INT, "right", 100, 0, 0, I_MAX) \
    ROW(&o->crop_bottom, INT, "bottom", 100, 0, 0, I_MAX)

const c_param_def display_ui_params[] = {
#define DISPLAY_UI_DEF(storage, ...) {__VA_ARGS__},
    DISPLAY_UI_ROWS(DISPLAY_UI_DEF)
#undef DISPLAY_UI_DEF
};
static_assert(std::size(display_ui_params) == c_cap_display_ui::PARAM_NB);

}  // namespace

c_factory_base* c_cap_display_ui::get_factory()
{
    static c_factory<c_cap_display_ui> factory("capture_display_ui", c_obj_ui::get_factory(), "Display Grabber",
                                               "capture_display_ui", nullptr);
    return &factory;
}

c_cap_display_ui::c_cap_display_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(display_ui_params, PARAM_NB);
}

c_cap_display_ui::~c_cap_display_ui() = default;

void c_cap_display_ui::param_bind()
{
    c_cap_display_ui* const o = this;
    void* const values[] = {
#define DISPLAY_UI_VALUE(storage, ...) static_cast<void*>(storage),
        DISPLAY_UI_ROWS(DISPLAY_UI_VALUE)
#undef DISPLAY_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_cap_display_ui::param_attach() {}
