// The Video for Windows camera kind over V4L2: drivers, the capture window
// record, open, size and format, run, grabs, stop, close and the callbacks.
// View thread, but for vfw_stream_callback (the device's stream thread),
// which reads the list that the view thread changes only while no stream runs.
#include "capture/capture_vfw.h"

#include <algorithm>
#include <cstdio>

#include "base/print.h"
#include "base/print_repeat.h"
#include "gol/tex/pixel_format.h"
#include "image/convert/imgcon.h"

// Opening a capture creates a vfw_window record, lists the capture, installs a trampoline as the
// device's frame callback, connects the driver and works out size, stride and pixel format. Frames
// then come from the device's stream or from a grab per update. Both routes wrap the frame in a
// header, look the capture up by its window pointer and end in take_frame, which checks the length
// before handing the pixels on. That pointer is the only tie between a callback and its capture,
// so the list entry and the record must outlast any delivery. Closing therefore stops the stream
// first and deletes the record last.
std::list<c_capture_vfw*> vfw_captures;
std::mutex vfw_captures_mutex;
INT32 vfw_device_nb = 0;
INT32 vfw_window_nb = 0;

namespace {

// Bounds both the enumeration and driver_description, so a node at position 10 or later can be
// neither listed nor opened.
constexpr INT32 DRIVER_NB = 10;
// Floor of the grab wait: without a requested rate usec_per_frame is 0 and the computed wait would
// be 0 ms.
constexpr INT32 GRAB_WAIT_MS_MIN = 50;

// One rule shared by the error sites here. The local static is built on first use, which C++
// guards against two threads arriving at once; take_frame may come here from the stream thread.
c_print_repeat& vfw_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// The description of driver `index` (the index-th node, when it captures).
bool driver_description(INT32 index, std::string& name, std::string& version, std::string& path)
{
    // Tested before the casts below: a negative index would turn into a huge size_t.
    if (index < 0 || index >= DRIVER_NB)
        return false;
    const std::vector<video_node> nodes = video_node_list();
    // A node that does not capture keeps its index. With nodes capture, other, capture, drivers 0
    // and 2 answer, 1 fails, and do_enum counts 2: the count is not the highest index plus one.
    if (index >= static_cast<INT32>(nodes.size()) || !nodes[static_cast<size_t>(index)].capture)
        return false;
    const video_node& n = nodes[static_cast<size_t>(index)];
    char text[256];
    // V4L2 packs the version one byte per part: 0x060502 prints as 6.5.2.
    std::snprintf(text, sizeof text, "%s %u.%u.%u", n.driver.c_str(), (n.version >> 16) & 0xFF,
                  (n.version >> 8) & 0xFF, n.version & 0xFF);
    name = n.card;
    version = text;
    path = n.path;
    return true;
}

// The bitmap header of a V4L2 format: bits per pixel and compression code.
void bitmap_of(UINT32 fourcc, INT32& bits, UINT32& compression)
{
    // The V4L2 code stands unless a case replaces it; 0 marks plain uncompressed pixels.
    compression = fourcc;
    switch (fourcc) {
    case video_fmt::GREY: bits = 8; compression = 0; break;
    case video_fmt::YU12: bits = 12; compression = video_fourcc('I', '4', '2', '0'); break;
    case video_fmt::YUYV: bits = 16; compression = video_fourcc('Y', 'U', 'Y', '2'); break;
    // These share 16 bits, so the bit count cannot tell them apart; adjust_size goes by the
    // compression code left from above.
    case video_fmt::UYVY:
    case video_fmt::YVYU:
    case video_fmt::RGB565:
    case video_fmt::RGB555: bits = 16; break;
    case video_fmt::RGB24: bits = 24; compression = 0; break;
    case video_fmt::RGBA32: bits = 32; compression = 0; break;
    // Zero bits sends adjust_size to its fallback format.
    default: bits = 0; break;
    }
}

// The context is the vfw_window given to set_frame_callback. The header is a local that borrows
// the frame's data, so its address is good only during the call.
void stream_trampoline(void* context, const video_frame& f)
{
    const vfw_video_hdr header{f.data, f.bytes};
    vfw_stream_callback(context, &header);
}

void frame_trampoline(void* context, const video_frame& f)
{
    const vfw_video_hdr header{f.data, f.bytes};
    vfw_frame_callback(context, &header);
}

}  // namespace

// Drops the pointers and deletes nothing. A capture still open afterwards is no longer found, so
// its frames are refused; undo_open still deletes its record.
void vfw_captures_forget()
{
    std::lock_guard<std::mutex> hold(vfw_captures_mutex);
    vfw_captures.clear();
}

c_capture_vfw* capture_find_by_window_hd(void* window)
{
    {
        // The lock covers the search only and is released before the message. The caller uses the
        // returned pointer unlocked, so the capture must stay alive until its stream has stopped.
        std::lock_guard<std::mutex> hold(vfw_captures_mutex);
        for (c_capture_vfw* c : vfw_captures)
            if (c->handle == window)
                return c;
    }
    if (vfw_error_repeat().admit("capture_find_by_window_hd|unknown", tell_repeats))
        print_error("%s() : capture window unknown", "capture_find_by_window_hd");
    return nullptr;
}

INT32 vfw_stream_callback(void* window, const vfw_video_hdr* header)
{
    // Null leaves without a message here; vfw_frame_callback sends it through the lookup.
    if (window == nullptr)
        return 0;
    c_capture_vfw* c = capture_find_by_window_hd(window);
    if (c == nullptr || header == nullptr)
        return 0;
    return c->take_frame(header, "video for Window stream") ? 1 : 0;
}

INT32 vfw_frame_callback(void* window, const vfw_video_hdr* header)
{
    c_capture_vfw* c = capture_find_by_window_hd(window);
    if (c == nullptr || header == nullptr)
        return 0;
    return c->take_frame(header, "video for Window") ? 1 : 0;
}

bool c_capture_vfw::take_frame(const vfw_video_hdr* header, C_PCHAR name)
{
    // Example: 480 rows of 1280 bytes need 614400, so a buffer of 614399 bytes is dropped.
    if (header->data == nullptr || header->bytes < frame_bytes_min) {
        // A short buffer would be read past its end: dropped.
        if (vfw_error_repeat().admit("c_capture_vfw::take_frame|short", tell_repeats))
            print_error("%s() frame of %u bytes dropped: %d rows of %d bytes need %u", "c_capture_vfw::take_frame",
                        header->bytes, _src_size_y.load(), frame_stride, frame_bytes_min);
        return false;
    }
    got_frame(header->data, name, frame_stride, false);
    // Atomic because stream mode counts on the device's thread. Dropped frames are not counted.
    frames_taken.fetch_add(1);
    return true;
}

// ---------------------------------------------------------------- enumeration

INT32 c_capture_vfw::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    INT32 count = 0;
    for (INT32 i = 0; i < DRIVER_NB; i++) {
        std::string name, version, path;
        if (!driver_description(i, name, version, path))
            continue;
        print_capture("VFW Device %d: %s", i, name.c_str());
        print_capture("\t%s", version.c_str());
        count++;
    }
    vfw_device_nb = count;
    return count;
}

// ---------------------------------------------------------------- life

// Every window streams: "capture_streamed" off only has run say so.
c_capture_vfw::c_capture_vfw()
{
    b_stream_mode = true;
}

c_capture_vfw::~c_capture_vfw()
{
    // In a destructor the call resolves to this class's version. It does nothing after a failed
    // open, which has already undone itself.
    close_specific();
}

INT32 c_capture_vfw::get_device_nb()
{
    return vfw_device_nb;
}

// Changes the flag only: open_specific copies it into the record, so a window already open keeps
// its title and visibility.
void c_capture_vfw::set_preview(bool preview)
{
    if (b_preview != preview)
        b_preview = preview;
}

// Returns 0 on success and -1 after undoing a failed open. An open capture returns 0 without
// looking at device_index, so changing device takes a close first.
INT32 c_capture_vfw::open_specific(INT32 device_index, FLOAT32 frame_rate, const o_str*)
{
    if (b_open)
        return 0;
    // Owned through handle and deleted in undo_open. Its address is also the key the callbacks
    // search by.
    vfw_window* w = new vfw_window();
    w->visible = b_preview;
    w->title = b_preview ? "Capture Window" : "Quorvel Capture Window";
    handle = w;
    vfw_window_nb++;
    print_capture("capCreateCaptureWindow() Ok");
    {
        // Listed before the callback is installed, so that a first frame can already find its
        // capture.
        std::lock_guard<std::mutex> hold(vfw_captures_mutex);
        vfw_captures.push_back(this);
    }
    // 25 frames per second give 40000. A rate of zero or less gives 0, which makes run leave the
    // driver's interval alone.
    usec_per_frame = frame_rate > 0 ? static_cast<INT32>(1000000.0 / static_cast<double>(frame_rate)) : 0;

    C_PCHAR start = "c_capture_vfw::start_callback_streaming";
    const bool stream = b_stream_mode;
    if (!w->device.set_frame_callback(stream ? stream_trampoline : frame_trampoline, w)) {
        print_error(stream ? "%s() : Can't Start Callback On VideoStream()" : "%s() : Can't capSetCallbackOnFrame()",
                    start);
        undo_open();
        return -1;
    }
    w->callback_mode = stream ? 1 : 2;
    print_capture(stream ? "%s() : Callback On VideoStream() Started" : "%s() : capSetCallbackOnFrame() Ok", start);
    b_callback_on = true;

    // b_open is still false here, so close_specific would skip the cleanup; undo_open has to be
    // called directly.
    if (connect_driver(device_index) != 0) {
        undo_open();
        return -1;
    }
    // No dialog exists for a V4L2 driver: SHIFT shows nothing here.
    print_capture("Index of the capture driver : %d", device_index);
    print_capture("No video overlay.");
    print_capture("No selecting and controlling dialog.");
    print_capture("No selecting the video format dialog.");
    print_capture("No controlling the redisplay of video from the capture frame buffer dialog.");
    print_capture("The capture device has been successfully connected.");
    adjust_size();
    b_preview = true;
    // Set last: run and ask_frame refuse to work until the format is known.
    b_open = true;
    return 0;
}

INT32 c_capture_vfw::connect_driver(INT32 device_index)
{
    C_PCHAR where = "c_capture_vfw::connect_driver";
    if (b_driver_connected) {
        print_capture("%s() : Driver already connected", where);
        return 0;
    }
    std::string name, version, path;
    vfw_window* w = window();
    // The order matters: driver_description fills the path that the open then uses.
    if (w == nullptr || !driver_description(device_index, name, version, path) || !w->device.open(path)) {
        print_error("%s() : Can't connect to driver", where);
        return -1;
    }
    b_driver_connected = true;
    _name.set(name.c_str());
    print_capture("%s() : Driver connected : %.128s", where, name.c_str());
    return 0;
}

void c_capture_vfw::adjust_size()
{
    C_PCHAR where = "c_capture_vfw::adjust_size";
    vfw_window* w = window();
    video_format f;
    // When this fails the format stays UNKNOWN and the zero size is announced; the open itself
    // still succeeds.
    const bool known = w != nullptr && w->device.get_format(f);
    if (!known)
        print_error("%s() : Can't capGetVideoFormat().", where);
    INT32 fallback = qvk::UNKNOWN;
    INT32 format = qvk::UNKNOWN;
    bool chosen = false;
    if (known && force_rgb) {
        video_format rgb;
        rgb.fourcc = video_fmt::RGB24;
        rgb.width = f.width;
        rgb.height = f.height;
        rgb.size_image = f.width * f.height * 3;
        if (w->device.set_format(rgb)) {
            f = rgb;
            format = qvk::RGB_INT8;
            chosen = true;
        } else {
            print_error("%s() : Can't force RGB format.", where);
            // Read again after the refusal, so the rest works from what the driver reports now.
            if (!w->device.get_format(f))
                print_error("%s() : Can't capGetVideoFormat().", where);
            fallback = qvk::RGB_INT8;
        }
    }
    if (known && !chosen) {
        INT32 bits = 0;
        UINT32 compression = 0;
        bitmap_of(f.fourcc, bits, compression);
        // GREY has 8 bits and becomes RED_INT8. Among the 16-bit formats only YUYV and UYVY are
        // named; YVYU, RGB565 and RGB555 take the fallback, which is UNKNOWN unless RGB was asked
        // for and refused.
        switch (bits) {
        case 8: format = qvk::RED_INT8; break;
        case 12: format = qvk::I420; break;
        case 16:
            format = compression == video_fourcc('Y', 'U', 'Y', '2')   ? qvk::YUV_422
                     : compression == video_fourcc('U', 'Y', 'V', 'Y') ? qvk::UYVY
                                                                       : fallback;
            break;
        case 24: format = qvk::RGB_INT8; break;
        case 32: format = qvk::RGBA_INT8; break;
        default: format = fallback; break;
        }
    }
    // Rows come top first from V4L2: RGB and grey sources are flipped as
    // packed YUV is.
    _src_flip_vertical = pixel_format_get(format).is_yuv == 0;
    const INT32 bits = pixel_format_get(format).bits_per_pixel;
    // The driver's own row length wins, since rows may be padded; otherwise it is computed from
    // the width.
    frame_stride = f.bytes_per_line > 0 ? f.bytes_per_line : bytes_per_row(bits, f.width);
    // Widened before multiplying so that a large frame cannot overflow 32 bits; a negative height
    // counts as no rows.
    INT64 need = static_cast<INT64>(frame_stride) * std::max(f.height, 0);
    // I420 chroma planes round an odd size up.
    if (format == qvk::I420)
        need = imgcon::I420_frame_bytes(frame_stride, f.height);
    // Clamped, not wrapped: a need of 0x100000000 would wrap to 0 and let every short frame pass
    // take_frame.
    frame_bytes_min = static_cast<UINT32>(std::min<INT64>(need, 0xFFFFFFFFLL));
    set_frame_format(f.width, f.height, format);
}

// ---------------------------------------------------------------- run

bool c_capture_vfw::run(bool streamed)
{
    // Returns the current state, so a second run is harmless and a closed capture answers false.
    if (!b_open || b_running)
        return b_running;
    // Only a message: b_stream_mode, not the argument, decides how the capture runs.
    if (!streamed)
        print_error("%s() : not a stream capture", "c_capture_vfw::run");
    vfw_window* w = window();
    if (!b_stream_mode) {
        // Set before the first grab, because ask_frame returns at once while b_running is false.
        b_running = true;
        ask_frame();
        return b_running;
    }
    // The interval is a fraction of a second: 40000 / 1000000 is 1/25. A refusal leaves the
    // capture stopped.
    if (usec_per_frame > 0 && !w->device.set_interval(static_cast<UINT32>(usec_per_frame), 1000000u))
        return b_running;
    if (w->device.stream_start()) {
        b_running = true;
        b_streaming = true;
        print_capture("%s() : Streaming Capture started", "c_capture_vfw::run");
    } else {
        print_bad_news("%s() : capCaptureSequenceNoFile fail", "c_capture_vfw::run");
    }
    return b_running;
}

void c_capture_vfw::ask_frame()
{
    if (b_stream_mode || !b_open || !b_running || window() == nullptr)
        return;
    // Two frame periods: 40000 microseconds wait 80 ms, while 10000 would give 20 and is raised to
    // 50.
    const INT32 wait = std::max(GRAB_WAIT_MS_MIN, 2 * usec_per_frame / 1000);
    // A failed grab leaves b_running set, so the next update tries again.
    if (!window()->device.grab_frame(wait) &&
        vfw_error_repeat().admit("c_capture_vfw::ask_frame|fail", tell_repeats))
        print_bad_news("%s() : ask frame fail", "c_capture_vfw::ask_frame");
}

void c_capture_vfw::update()
{
    ask_frame();
}

void c_capture_vfw::stop()
{
    // b_callback_on is part of the test, so stop must come before remove_callback, which clears
    // it. The flags below are cleared in either mode.
    if (b_running && b_callback_on && b_streaming && window() != nullptr) {
        window()->device.stream_stop();
        print_capture("%s() : capCaptureAbort Done", "c_capture_vfw::stop");
    }
    b_running = false;
    b_streaming = false;
}

// ---------------------------------------------------------------- close

void c_capture_vfw::remove_callback()
{
    if (!b_callback_on)
        return;
    C_PCHAR where = "c_capture_vfw::stop_callback_streaming";
    vfw_window* w = window();
    // The record tells which callback was installed, whatever b_stream_mode says by now; read
    // before it is reset below.
    const bool stream = w != nullptr && w->callback_mode == 1;
    const bool ok = w != nullptr && w->device.set_frame_callback(nullptr, nullptr);
    if (stream) {
        if (ok)
            print_capture("%s() : Callback On VideoStream() Stopped", where);
        else
            print_error("%s() : Can't Stop Callback On VideoStream()", where);
    } else {
        if (!ok)
            print_error("%s() : Can't Stop capSetCallbackOnFrame()", where);
        print_capture("%s() : capSetCallbackOnFrame() Stopped", where);
    }
    if (w != nullptr)
        w->callback_mode = 0;
    b_callback_on = false;
}

void c_capture_vfw::disconnect_driver()
{
    if (!b_driver_connected)
        return;
    if (window() != nullptr)
        window()->device.close();
    b_driver_connected = false;
    print_capture("%s() : driver disconnected", "c_capture_vfw::disconnect_driver");
}

// Serves both failed opens and close. Each step tests its own state, so it can start from any
// stage the open had reached.
void c_capture_vfw::undo_open()
{
    if (window() != nullptr)
        window()->device.stream_stop();
    remove_callback();
    disconnect_driver();
    if (handle != nullptr) {
        // The lookup takes the same non-recursive mutex, so it must finish before the lock below,
        // or the thread would block itself. After vfw_captures_forget it finds nothing and the
        // removal is skipped.
        if (capture_find_by_window_hd(handle) == this) {
            std::lock_guard<std::mutex> hold(vfw_captures_mutex);
            vfw_captures.remove(this);
        }
        delete window();
        vfw_window_nb--;
    }
    // window() now gives null, which the other methods test for.
    handle = nullptr;
}

void c_capture_vfw::close_specific()
{
    if (!b_open)
        return;
    stop();
    b_running = false;
    b_streaming = false;
    // The stream thread is joined by the stop: no callback runs past here,
    // so no wait is needed before the callback goes.
    undo_open();
    b_open = false;
    b_running = false;
}
