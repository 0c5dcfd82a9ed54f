// The first-generation Kinect through the SDK (kinect10): the sensor made
// by index or id, its streams and skeleton tracking started, the thread
// that waits on the frame events, the colour and aligned colour frames,
// the skeleton frames into the records and the motion-capture targets, and
// the result texts. The frame handlers run on the event thread, the rest
// on the view thread.
#include <cstdarg>
#include <cstring>
#include <string>

#include "base/print.h"
#include "capture/capture_kinect.h"
#include "capture/kinect_sdk_dll.h"
#include "capture/kinect_skeleton.h"
#include "capture/kinect_ui.h"
#include "gol/tex/pixel_format.h"

namespace {

void print_kinect(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_kinect(C_PCHAR format, ...) {
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# KINECT ", format, args);
    va_end(args);
}

// Codes are kept unsigned because the failure values have the top bit set and would not fit a
// signed 32-bit literal; nui_error_text casts its argument to match.
struct nui_text {
    UINT32 result;
    C_PCHAR text;
};
// Scanned from the top by nui_error_text. The codes are distinct, so the order of the entries does
// not matter.
const nui_text nui_texts[] = {
    {0x80004005u, "error code is E_FAIL"},
    {0x80070015u, "Device is not ready"},
    {0x80070103u, "No More Items"},
    {0x8007048Fu, "Device is not connected"},
    {0x800704DFu, "Already initialized"},
    {0x83010001u, "Frame no data"},
    {0x83010002u, "Stream not enabled"},
    {0x83010003u, "Image stream already in use"},
    {0x83010004u, "Frame limit exceeded"},
    {0x83010005u, "Feature not initialized"},
    {0x83010006u, "Kinect not genuine"},
    {0x83010007u, "Insufficient Bandwidth"},
    {0x83010008u, "The device is an unsupported model"},
    {0x83010009u, "Device already in use"},
    {0x8301000Du, "Database not found"},
    {0x8301000Eu, "Database version mismatch"},
    {0x8301000Fu, "The requested feature is not available on this version of the hardware"},
    {0x83010014u, "The hub is no longer connected to the machine"},
    {0x83010015u, "Some part of the device is not connected."},
    {0x830100AAu, "Skeletal engine is already in use"},
    {0x8301027Fu, "Kinect is not powered. The hub and motor are connected, but the camera is not."},
    {0x83010585u, "Bad index passed in to NuiCreateInstanceByXXX"},
};

// The one NuiInitialize failure that k1_run_sdk recovers from, by asking again without the
// skeleton.
constexpr UINT32 NUI_SKELETON_ENGINE_BUSY = 0x830100AAu;
// Bits combined into the NuiInitialize argument. Depth has two exclusive forms here: with the
// player index when the skeleton is asked too, plain otherwise.
constexpr UINT32 INIT_DEPTH_AND_PLAYER = 0x1, INIT_COLOUR = 0x2, INIT_SKELETON = 0x8, INIT_DEPTH = 0x20;
// Stream types for NuiImageStreamOpen. The depth type opened has to agree with the depth bit given
// to NuiInitialize.
constexpr INT32 IMAGE_DEPTH_AND_PLAYER = 0, IMAGE_COLOUR = 1, IMAGE_DEPTH = 4;
constexpr INT32 RES_320 = 1, RES_640 = 2;

// A UTF-8 text as a wide text (code points above the wide range dropped).
std::wstring wide_of(C_PCHAR s) {
    std::wstring out;
    const UINT8* p = reinterpret_cast<const UINT8*>(s);
    // A null text gives an empty result, like an empty one.
    while (p && *p) {
        UINT32 c = *p++;
        // The lead byte tells how many continuation bytes follow, and the mask below keeps its
        // payload bits. For C3 A9, more is 1 and c becomes 0x03; the loop then makes (0x03 << 6) |
        // 0x29 = 0xE9.
        INT32 more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        // Stops at the first byte that is not a continuation. The terminating zero is such a byte,
        // so a text cut in the middle of a sequence is never read past its end.
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
            c = (c << 6) | (*p++ & 0x3F);
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

}  // namespace

// The returned text is a static string that the caller must not free. A code absent from the
// table, 0 included, gives the fallback text.
C_PCHAR nui_error_text(INT32 result) {
    for (const nui_text& t : nui_texts)
        if (t.result == static_cast<UINT32>(result))
            return t.text;
    return "Unknown error code";
}

// Builds a colour picture in the depth frame's geometry: each depth pixel looks up its place in
// the 640 x 480 colour frame. coords holds an (x, y) pair per pixel, so pixel 5 of row 0 uses
// coords[10] and coords[11]. out is written top row first, unlike the depth picture. A null depth
// turns the validity test off.
void k1_align_colour(const UINT32* colour, const INT32* coords, const UINT8* depth, INT32 width, INT32 height,
                     UINT32* out) {
    for (INT32 r = 0; r < height; ++r) {
        // The depth picture is stored bottom row first: frame row r is
        // stored row height - 1 - r.
        const UINT8* depth_row =
            depth ? depth + static_cast<size_t>(height - 1 - r) * static_cast<size_t>(width) * 4 : nullptr;
        for (INT32 x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const INT32 cx = coords[2 * i], cy = coords[2 * i + 1];
            // Depth pixels can map outside the colour frame; these become 0 rather than index
            // beyond it.
            const bool inside = cx >= 0 && cx <= 639 && cy >= 0 && cy <= 479;
            // Validity is read from the first byte of the 4-byte depth pixel only.
            const bool valid = !depth_row || depth_row[static_cast<size_t>(x) * 4] != 0;
            out[i] = inside && valid ? colour[static_cast<size_t>(cy) * 640 + static_cast<size_t>(cx)] : 0;
        }
    }
}

// ---- events

void c_k1_events::event::set() { owner->set(index); }

// Each event handed to the SDK points back here and knows its slot, so its set() reaches the
// shared flags. The object must therefore keep its address while a sensor holds the events. STOP
// has no event of its own: k1_stop sets it by index.
c_k1_events::c_k1_events() {
    depth.owner = rgb.owner = skel.owner = this;
    depth.index = DEPTH;
    rgb.index = RGB;
    skel.index = SKEL;
}

// Signals do not count up: several sets of one slot before the next wait are handled as one.
void c_k1_events::set(INT32 index) {
    {
        std::lock_guard<std::mutex> g(lock_);
        signalled_[index] = true;
    }
    // Notified after the lock is dropped, so the woken thread does not block on it at once.
    cond_.notify_all();
}

// Returns one signalled slot and clears only that one. With slots 1 and 3 set, the first call
// gives 1 and the next gives 3 without waiting, unless a lower slot was set meanwhile. A signal
// raised before the call is not lost, because the flags are tested before sleeping.
INT32 c_k1_events::wait_any(INT32 timeout_ms) {
    std::unique_lock<std::mutex> g(lock_);
    auto any = [this] { return signalled_[0] || signalled_[1] || signalled_[2] || signalled_[3]; };
    if (!cond_.wait_for(g, std::chrono::milliseconds(timeout_ms), any))
        return TIMEOUT;
    for (INT32 i = 0; i < 4; ++i)
        if (signalled_[i]) {
            signalled_[i] = false;
            return i;
        }
    return TIMEOUT;
}

// Forgets signals left by an earlier run, STOP among them.
void c_k1_events::clear() {
    std::lock_guard<std::mutex> g(lock_);
    for (bool& s : signalled_)
        s = false;
}

// ---- sensor

bool c_capture_kinect::k1_create_sensor(INT32 index, const o_str* id) {
    c_dll_kinect& k10 = kinect10_binding();
    if (!kinect_library_load(k10))
        return false;
    INT32 result = 0;
    INuiSensor* sensor = nullptr;
    // A non-empty id wins over the index.
    if (id && id->len > 0) {
        using by_id_fn = int32_t (*)(const wchar_t*, INuiSensor**);
        const std::wstring wide = wide_of(id->c_str());
        // The library's functions are fetched by slot number, so the slot and the cast signature
        // must both match the binding's name table: slot 2 takes an id, slot 1 an index.
        result = reinterpret_cast<by_id_fn>(k10.entry(2))(wide.c_str(), &sensor);
    } else {
        using by_index_fn = int32_t (*)(int32_t, INuiSensor**);
        result = reinterpret_cast<by_index_fn>(k10.entry(1))(index, &sensor);
    }
    // A success code with no sensor is refused as well.
    if (result < 0 || !sensor) {
        print_error("Can't create Kinect sensor : %s", nui_error_text(result));
        return false;
    }
    nui = sensor;
    const INT32 status = nui->NuiStatus();
    // Only negative values are failures. The new reference is given back before nui is cleared, so
    // a refused sensor leaves nui null.
    if (status < 0) {
        nui->Release();
        nui = nullptr;
        print_error("Status of Kinect sensor is not OK : %s", nui_error_text(status));
        return false;
    }
    o_str text;
    text.set_utf8(nui->NuiDeviceConnectionId());
    device_id = text;
    _name = text;
    // A mapper from an earlier sensor is released and cleared first. If the call below leaves it
    // null, k1_do_depth_sdk just skips the colour alignment.
    if (k1_mapper)
        k1_mapper->Release();
    k1_mapper = nullptr;
    nui->NuiGetCoordinateMapper(&k1_mapper);
    return true;
}

bool c_capture_kinect::k1_run_sdk() {
    c_kinect_ui& u = *ui;
    // Skeleton with depth needs the player form of depth. Skeleton, depth and colour give 0x8 |
    // 0x1 | 0x2 = 0xB; depth alone gives 0x20.
    UINT32 flags = u.skeleton_asked ? INIT_SKELETON | (u.depth_asked ? INIT_DEPTH_AND_PLAYER : 0)
                                    : (u.depth_asked ? INIT_DEPTH : 0);
    if (u.rgb_asked)
        flags |= INIT_COLOUR;
    INT32 result = 0;
    // Captures result by reference, so the second line shows the code of the latest SDK call. A
    // null line prints only that one.
    auto fail = [&](C_PCHAR line) {
        if (line)
            print_error("%s", line);
        print_error("Can't run Kinect : %s", nui_error_text(result));
        return false;
    };
    if (flags == 0)
        return fail("Can't open with no depth, no rgb and no skeleton");
    if (!nui)
        return fail("Kinect opened but _p_nui_instance is NULL ?");
    result = nui->NuiInitialize(flags);
    if (static_cast<UINT32>(result) == NUI_SKELETON_ENGINE_BUSY) {
        print_error("Can't initialize kinect with skeleton");
        // The player form of depth goes away with the skeleton, so plain depth is asked instead.
        flags = (u.rgb_asked ? INIT_COLOUR : 0) | (u.depth_asked ? INIT_DEPTH : 0);
        result = nui->NuiInitialize(flags);
    }
    if (result < 0)
        return fail("NuiInitialize failed on kinect v1 sensor");
    print_kinect("Opened");
    // A STOP left from the last k1_stop would end the new event thread at once. Cleared before the
    // events are handed to the SDK, so no fresh signal is dropped.
    k1_events.clear();
    // Read back from the sensor because the retry above may have dropped the skeleton.
    const UINT32 init = nui->NuiInitializationFlags();
    const bool with_skeleton = (init & (INIT_SKELETON | INIT_DEPTH_AND_PLAYER)) != 0;
    if (u.skeleton_asked && with_skeleton) {
        u.skeleton_tracking_flags = 2;
        // 4 is added for seated tracking. k1_update builds the same value when the setting
        // changes, so the two must stay alike.
        result = nui->NuiSkeletonTrackingEnable(&k1_events.skel, 2u + (u.seated ? 4u : 0u));
        if (result < 0)
            return fail("Can't enable skeleton");
        u.seated_done = u.seated;
        // Starts with nobody selected; k1_update_skel_frame sends the chosen id with each skeleton
        // frame.
        const uint32_t ids[2] = {0, 0};
        result = nui->NuiSkeletonSetTrackedSkeletons(ids);
        if (result < 0)
            return fail("Can't select skeleton");
        // Set only once both calls succeeded: k1_stop reads it to know whether tracking has to be
        // disabled.
        u.skeleton = true;
    }
    if (u.rgb_asked) {
        result = nui->NuiImageStreamOpen(IMAGE_COLOUR, RES_640, 0, 4, &k1_events.rgb, &k1_stream_rgb);
        if (result < 0)
            return fail("Can't open image stream");
        u.rgb = true;
    }
    if (u.depth_asked) {
        const bool big = u.depth_start_640_480;
        // The picture size must agree with the resolution code passed to the stream below: 640 x
        // 480 with RES_640, 320 x 240 with RES_320.
        if (!set_buffer_format(big ? 640 : 320, big ? 480 : 240, qvk::RGBA_INT8))
            return fail(nullptr);
        const INT32 type = (u.skeleton && with_skeleton) ? IMAGE_DEPTH_AND_PLAYER : IMAGE_DEPTH;
        result = nui->NuiImageStreamOpen(type, big ? RES_640 : RES_320, u.depth_start_with_near_mode ? 0x20000u : 0u,
                                         4, &k1_events.depth, &k1_stream_depth);
        if (result < 0)
            return fail("Can't open image depth stream, Kinect One don't support near mode, that could be it.");
        u.depth = true;
    }
    // A thread that has returned is still joinable until joined, and assigning over a joinable
    // std::thread ends the process.
    if (k1_thread.joinable())
        k1_thread.join();
    // Started last, when the streams are open. Frame events signalled before this stay set in
    // k1_events and are picked up by the first waits. The thread uses this object, so k1_stop must
    // join it before the object goes.
    k1_thread = std::thread([this] { k1_event_thread(); });
    return true;
}

void c_capture_kinect::k1_event_thread() {
    // The 100 ms wait bounds how long a cleared b_open goes unnoticed when no event comes.
    while (b_open) {
        switch (k1_events.wait_any(100)) {
        case c_k1_events::STOP: return;
        case c_k1_events::DEPTH: k1_do_depth_sdk(); break;
        case c_k1_events::RGB: k1_do_rgb_sdk(); break;
        case c_k1_events::SKEL: k1_update_skel_frame(); break;
        default: break;  // a timeout
        }
    }
}

void c_capture_kinect::k1_do_depth_sdk() {
    if (!b_open || !nui)
        return;
    NUI_IMAGE_FRAME frame = {};
    // Zero timeout: the event already announced a frame. On failure there is no frame to give
    // back, but every exit after this point must release it.
    if (nui->NuiImageStreamGetNextFrame(k1_stream_depth, 0, &frame) < 0)
        return;
    c_kinect_ui& u = *ui;
    const INT32 w = _src_size_x.load(), h = _src_size_y.load();
    // Zero while no size is set, which keeps the size checks below from working on a negative
    // product.
    const size_t n = w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    INuiFrameTexture* extended_texture = nullptr;
    const UINT32* extended = nullptr;
    nui_locked_rect extended_rect = {};
    bool extended_locked = false;
    // Two features need the extended depth: mapping to colour coordinates and the extended range.
    // Once fetched, it goes to k1_do_depth in either case.
    if ((u.rgb_aligned_asked && k1_mapper) || u.depth_range_extended) {
        // Cleared until the mapping of this frame succeeds, so k1_do_rgb_sdk does not align with
        // coordinates of an older frame. Both run on the event thread, hence no lock.
        k1_color_coords_valid = false;
        bool near_mode = false;
        if (nui->NuiImageFrameGetDepthImagePixelFrameTexture(k1_stream_depth, &frame, &near_mode,
                                                             &extended_texture) < 0) {
            nui->NuiImageStreamReleaseFrame(k1_stream_depth, &frame);
            return;
        }
        extended_locked = extended_texture && extended_texture->LockRect(0, &extended_rect) >= 0;
        if (extended_locked && extended_rect.pitch != 0 && extended_rect.bits &&
            static_cast<size_t>(extended_rect.size) >= n * 4) {
            extended = reinterpret_cast<const UINT32*>(extended_rect.bits);
            if (u.rgb_aligned_asked && k1_mapper && n <= 640 * 480) {
                if (k1_mapper->MapDepthFrameToColorFrame(w == 640 ? RES_640 : RES_320, static_cast<uint32_t>(n),
                                                         extended, IMAGE_COLOUR, RES_640, static_cast<uint32_t>(n),
                                                         color_coords.data()) < 0)
                    print_error("%s(), error with NuiImageGetColorPixelCoordinateFrameFromDepthPixelFrameAtResolution",
                                "c_capture_kinect::k1_do_depth_sdk");
                else
                    k1_color_coords_valid = true;
            }
        }
    }
    nui_locked_rect rect = {};
    INuiFrameTexture* texture = frame.frame_texture;
    bool locked = false;
    if (texture && texture->LockRect(0, &rect) >= 0) {
        locked = true;
        // A packed sample takes 2 bytes and a picture pixel 4: at 320 x 240 the texture must hold
        // 153600 bytes and depth_buffer 307200.
        if (rect.pitch == 0 || !rect.bits || static_cast<size_t>(rect.size) < n * 2 || depth_buffer.size() < n * 4) {
            print_error("Buffer length of received depth texture is bogus");
        } else {
            k1_player_stats stats;
            {
                // Held over the conversion and the copy of its results, so a reader under the same
                // lock sees ranges, flags and count from one frame.
                std::lock_guard<qvk::c_mutex> g(u.skel_mutex);
                u.reset_player_stats();
                k1_do_depth(u.depth_params(), reinterpret_cast<const UINT16*>(rect.bits), extended, w, h,
                            depth_buffer.data(), &stats);
                INT32 seen = 0;
                for (INT32 i = 0; i < 7; ++i) {
                    u.player_range[i][0] = stats.range[i][0];
                    u.player_range[i][1] = stats.range[i][1];
                    u.body_seen[i] = stats.seen[i];
                    seen += stats.seen[i];
                }
                u.body_seen_nb = seen;
            }
            // The picture now lives in depth_buffer, so both textures are unlocked before it is
            // passed on. The flags are cleared to keep the unlocks at the end from running twice.
            if (extended_locked)
                extended_texture->UnlockRect(0);
            extended_locked = false;
            texture->UnlockRect(0);
            locked = false;
            got_frame(depth_buffer.data(), "Kinect Depth", 0, false);
        }
    }
    if (locked)
        texture->UnlockRect(0);
    if (extended_locked)
        extended_texture->UnlockRect(0);
    nui->NuiImageStreamReleaseFrame(k1_stream_depth, &frame);
}

void c_capture_kinect::k1_do_rgb_sdk() {
    if (!b_open || !nui || !flux_rgb)
        return;
    NUI_IMAGE_FRAME frame = {};
    if (nui->NuiImageStreamGetNextFrame(k1_stream_rgb, 0, &frame) < 0)
        return;
    INuiFrameTexture* texture = frame.frame_texture;
    nui_locked_rect rect = {};
    if (texture && texture->LockRect(0, &rect) >= 0) {
        if (rect.pitch == 0 || !rect.bits) {
            print_error("Buffer length of received rgb texture is bogus");
        } else {
            flux_rgb->got_frame(rect.bits, "Kinect RGB", rect.pitch, true);
            // Uses the coordinates of the latest mapped depth frame; the two streams are not
            // paired by time.
            if (ui->rgb_aligned_asked && k1_color_coords_valid && flux_rgb_aligned) {
                // Over the depth frame's own size (320 x 240 or 640 x 480).
                const INT32 w = _src_size_x.load(), h = _src_size_y.load();
                const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
                // k1_align_colour checks no buffer sizes, so they are settled here: two
                // coordinates per pixel (153600 values at 320 x 240) and a full colour frame of
                // 640 x 480 x 4 = 1228800 bytes.
                if (w > 0 && h > 0 && n <= 640 * 480 && color_coords.size() >= 2 * n &&
                    rect.pitch >= 640 * 4 && rect.size >= 640 * 480 * 4) {
                    rgb_aligned_buffer.resize(n);
                    const bool only_valid = ui->rgb_aligned_only_valid && depth_buffer.size() >= n * 4;
                    k1_align_colour(reinterpret_cast<const UINT32*>(rect.bits), color_coords.data(),
                                    only_valid ? depth_buffer.data() : nullptr, w, h, rgb_aligned_buffer.data());
                    flux_rgb_aligned->got_frame(rgb_aligned_buffer.data(), "Kinect RGB Aligned", 0, true);
                }
            }
        }
        texture->UnlockRect(0);
    }
    nui->NuiImageStreamReleaseFrame(k1_stream_rgb, &frame);
}

void c_capture_kinect::k1_update_skel_frame() {
    if (!b_open || !nui)
        return;
    NUI_SKELETON_FRAME frame = {};
    if (nui->NuiSkeletonGetNextFrame(0, &frame) < 0)
        return;
    c_kinect_ui& u = *ui;
    c_obj_ui* target_1 = nullptr;
    c_obj_ui* target_2 = nullptr;
    bool full = false, smooth = false;
    {
        // Covers the records, the counters and the selection; smoothing and sending run after it
        // is released.
        std::lock_guard<qvk::c_mutex> g(u.skel_mutex);
        INT32 tracked = 0, position_only = 0;
        for (INT32 k = 0; k < NUI_SKELETON_COUNT; ++k) {
            const NUI_SKELETON_DATA& s = frame.skeleton_data[k];
            c_kinect_ui::c_skel& rec = u.skels[k];
            rec.id = static_cast<INT32>(s.tracking_id);
            const FLOAT32 in[3] = {s.position.x, s.position.y, s.position.z};
            FLOAT32 out[3];
            kinect_rot_x(u.skeleton_rot_x, false, in, out);
            rec.x = out[0];
            rec.y = out[1];
            rec.z = out[2];
            rec.w = s.position.w;
            // State 2 is a tracked skeleton, 1 one with a position only. The record is filled in
            // every state, so an emptied slot does not keep old values.
            rec.tracked = s.tracking_state == 2;
            tracked += s.tracking_state == 2;
            position_only += s.tracking_state == 1;
        }
        // select_skeleton comes after the loop so that it sees this frame's records. The choice is
        // sent even when nobody is tracked, before the early return.
        const uint32_t ids[2] = {static_cast<uint32_t>(u.select_skeleton()), 0};
        nui->NuiSkeletonSetTrackedSkeletons(ids);
        u.skeleton_nb_tracked = tracked;
        u.skeleton_nb_tracked_not = position_only;
        if (tracked == 0)
            return;
        {
            // Taken inside skel_mutex; code that needs both locks must keep this order.
            const kinect_mocap_targets_lock targets;
            target_1 = u.mocap_targets[0];
            target_2 = u.mocap_targets[1];
        }
        full = u.skeleton_full_body;
        smooth = u.skeleton_smooth;
    }
    // Smooths the frame in place after the records were filled, so u.skels keeps the unsmoothed
    // positions and only the motion-capture targets get smoothed joints. On failure the joints are
    // sent as they came.
    if (smooth && nui->NuiTransformSmooth(&frame, nullptr) < 0)
        print_debug(" Can't smooth skeleton data");
    if (!target_1 && !target_2)
        return;
    const INT32 joint_nb = full ? 20 : 12;
    for (const kinect_mocap_write& w :
         k1_mocap_writes(frame, target_1, target_2, joint_nb, u.skeleton_rot_x, u.skeleton_x_flip))
        k1_skel_to_mocap(w, frame.skeleton_data[w.slot]);
}

void c_capture_kinect::k1_skel_to_mocap(const kinect_mocap_write& w, const NUI_SKELETON_DATA& s) {
    // The target may have ended since it was read: the send checks it is
    // still held.
    kinect_mocap_send(*ui, w);
    if (!ui->head_pos_compute || !nui)
        return;
    INT32 column = 0, row = 0, cx = 0, cy = 0;
    UINT16 depth = 0;
    // In the SDK's joint order, 2 is the shoulder centre and 3 the head.
    k1_head_depth_pixel(s.skeleton_positions[2], s.skeleton_positions[3], &column, &row, &depth);
    nui->NuiImageGetColorPixelCoordinatesFromDepthPixel(RES_640, nullptr, column, row, depth, &cx, &cy);
    // Pixel to fraction of the 640 x 480 colour picture, with v counted from the bottom: cx = 320
    // gives u = 0.5, cy = 120 gives v = 1 - 0.25 = 0.75.
    ui->head_pos_u = static_cast<FLOAT32>(cx) * 0.0015625f;
    ui->head_pos_v = 1.0f - static_cast<FLOAT32>(static_cast<FLOAT64>(cy) * 0.0020833333333333333);
}

// The order matters: the thread is told to end and joined before the sensor is shut down and
// released, because its handlers use nui. A second call finds nui null and returns early.
void c_capture_kinect::k1_stop() {
    b_open = false;
    // Wakes the thread at once instead of leaving it to its timeout.
    k1_events.set(c_k1_events::STOP);
    // A thread cannot join itself, so a call from the event thread skips the join.
    if (k1_thread.joinable() && k1_thread.get_id() != std::this_thread::get_id())
        k1_thread.join();
    if (!nui)
        return;
    if (ui->skeleton) {
        if (nui->NuiSkeletonTrackingDisable() < 0)
            print_error("Can't disable skeleton");
        ui->skeleton = false;
    }
    k1_stream_depth = k1_stream_rgb = nullptr;
    if (k1_mapper)
        k1_mapper->Release();
    k1_mapper = nullptr;
    nui->NuiShutdown();
    nui->Release();
    nui = nullptr;
}

// Sends settings to the sensor only when they differ from the last value sent. nui must be set
// when this is called.
void c_capture_kinect::k1_update() {
    c_kinect_ui& u = *ui;
    if (u.motor_active && u.motor_position != u.motor_position_done) {
        // Recorded before the call, so a refused angle is not sent again until the position
        // changes.
        u.motor_position_done = u.motor_position;
        nui->NuiCameraElevationSetAngle(sdk_elevation(u.motor_position));
    }
    if (u.emitter_ir != emitter_done) {
        emitter_done = u.emitter_ir;
        nui->NuiSetForceInfraredEmitterOff(u.emitter_ir);
    }
    if (b_running && u.skeleton && u.seated != u.seated_done) {
        if (nui->NuiSkeletonTrackingEnable(&k1_events.skel, 2u + (u.seated ? 4u : 0u)) < 0)
            print_error("Can't flip seated");
        else
            u.seated_done = u.seated;
    }
}
