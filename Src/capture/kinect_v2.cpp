// The Kinect v2 family of the Kinect capture (kinect20): the process-wide
// sensor and its readers, the per-frame depth, colour and body frames, the
// depth-to-camera-space table and the depth-to-colour map written into the
// 2D image bank, and the bodies into the skeleton records and targets.
// View thread.
#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "base/print.h"
#include "capture/capture_kinect.h"
#include "capture/kinect_sdk_dll.h"
#include "capture/kinect_skeleton.h"
#include "capture/kinect_ui.h"
#include "image/bind_img.h"
#include "image/convert/img_conv_request.h"
#include "image/img_2d.h"
#include "video/stream/image_flux_buffer.h"

// Matches the depth, colour and body readers to what the settings object asks for at each update,
// then takes the latest frame from those in use. The sensor, readers, body objects and colour
// buffer sit in the process-wide g_k2, so k2_open has to set the sensor before a reader can open.
// Depth samples go to the depth stream and, through the mapper, into a bank image; colour goes to
// an image flux; bodies fill the skeleton records that mocap then reads. Each path remembers its
// last frame time and skips a frame it has already handled. k2_stop gives back the readers and
// bodies, k2_close the mapper and sensor.
k2_process_state g_k2;

namespace {

void print_kinect2(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void print_kinect2(C_PCHAR format, ...) {
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v("# KINECT 2 ", format, args);
    va_end(args);
}

constexpr INT32 K2_DEPTH_W = 512, K2_DEPTH_H = 424;
// 512 x 424 = 217,088, the count that the camera table, the sample buffer and the colour map are
// all checked against.
constexpr UINT32 K2_DEPTH_POINTS = 217088;
constexpr INT32 K2_RGB_W = 1920, K2_RGB_H = 1080;
// 1920 x 1080 pixels x 4 bytes of RGBA = 8,294,400.
constexpr UINT32 K2_RGB_BYTES = 8294400;

// Accepts null and leaves null behind, so a repeated call does nothing and the pointer itself
// tells whether the object is held.
template <class T>
void release(T*& p) {
    if (p)
        p->Release();
    p = nullptr;
}

// One line for each way open_reader can fail, in the order it tests them.
struct reader_texts {
    C_PCHAR no_source, not_opened, not_readable, inactive;
};

// Opens one reader of a source; every failure prints its line.
template <class F>
bool open_reader(IKinectFrameSource<F>* source, int32_t got, IKinectFrameReader<F>*& reader, const reader_texts& t) {
    // The caller passes -1 when there is no sensor, so that case ends here too, with the no_source
    // line.
    if (got < 0 || !source) {
        print_kinect2("%s", t.no_source);
        return false;
    }
    bool ok = false;
    bool active = false;
    if (source->OpenReader(&reader) < 0 || !reader)
        print_kinect2("%s", t.not_opened);
    else if (source->get_IsActive(&active) < 0)
        print_kinect2("%s", t.not_readable);
    else if (!active)
        print_kinect2("%s", t.inactive);
    else
        ok = true;
    // The source is given back on success and on failure alike; only the reader outlives this
    // call.
    source->Release();
    // An inactive source can still have yielded a reader. Dropping it leaves the pointer null,
    // which k2_update takes as "not open" and tries again.
    if (!ok)
        release(reader);
    return ok;
}

// A bank image filled from a table of width x height "RG 32fp" points and
// uploaded into its slot.
bool upload_rg32(INT32 slot_index, const void* table, INT32 width, INT32 height, C_PCHAR caller) {
    c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
    if (!bank || !bank->is_index_valid(slot_index))
        return false;
    c_img_2d* img = bank->get_img(slot_index);
    if (!img || img->set_format_and_alloc(width, height, qvk::RG_FP32, caller) != 0)
        return false;
    st_img_conv request;
    request.width = width;
    request.height = height;
    // The row stride is 8 bytes a point, two 32-bit floats: 512 points make rows of 4,096 bytes.
    if (!img->copy_from_src(table, width * 8, qvk::RG_FP32, request, caller))
        return false;
    img->stamp();
    bank->bind_tex(slot_index);
    img->move_to_gpu(caller);
    return true;
}

}  // namespace

// Tells whether an acquire succeeded. E_PENDING only means that no new frame is ready, which is
// common when polling, so it answers false without printing.
bool k2_frame_result(INT32 result) {
    if (result < 0 && result != k2::E_PENDING)
        print_kinect2("Error %d", result);
    return result >= 0;
}

INT32 c_capture_kinect::k2_open() {
    c_dll_kinect2& k20 = kinect20_binding();
    if (!k20.loaded_flag) {
        print_kinect2("No dll loaded");
        return -1;
    }
    using sensor_fn = int32_t (*)(IKinectSensor**);
    if (reinterpret_cast<sensor_fn>(k20.entry(0))(&g_k2.sensor) < 0) {
        print_kinect2("Error searching camera");
        return -1;
    }
    // The call can report success and still hand back no sensor, hence this second test.
    if (!g_k2.sensor) {
        print_kinect2("No camera found!");
        return -1;
    }
    // The result is not looked at here: users of k2_mapper test it for null, so the capture can
    // run without the mapped images.
    g_k2.sensor->get_CoordinateMapper(&k2_mapper);
    if (g_k2.sensor->Open() < 0) {
        print_kinect2("Could not open Kinect v2 sensor");
        // Gives back the sensor and mapper already obtained, so a failed open leaves g_k2.sensor
        // null.
        k2_close();
        return -1;
    }
    _name = "Kinect v2";
    return 0;
}

INT32 c_capture_kinect::k2_open_depth() {
    IDepthFrameSource* source = nullptr;
    const int32_t got = g_k2.sensor ? g_k2.sensor->get_DepthFrameSource(&source) : -1;
    if (!open_reader(source, got, g_k2.reader_depth,
                     {"Error get depth Source", "Error opening depth reader", "Error testing depth reader",
                      "depth stream inactive"}))
        return -1;
    // Forgets which slot holds the camera table. The first frame of the new reader then sees a
    // slot different from depth_deform_bind and uploads the table again.
    deform_bind_done = -42;
    return set_buffer_format(K2_DEPTH_W, K2_DEPTH_H, qvk::RED_FP32) ? 0 : -1;
}

INT32 c_capture_kinect::k2_open_rgb() {
    IColorFrameSource* source = nullptr;
    const int32_t got = g_k2.sensor ? g_k2.sensor->get_ColorFrameSource(&source) : -1;
    if (!open_reader(source, got, g_k2.reader_rgb,
                     {"Error get rgb Source", "Error opening color reader", "Error testing color reader",
                      "color stream inactive"}))
        return -1;
    // Each opening replaces the flux, so a pointer to the old one must not be kept across this
    // call.
    delete flux_rgb;
    flux_rgb = new c_image_flux(nullptr, true);
    flux_rgb->_take_latest = true;
    flux_rgb->set_frame_format(K2_RGB_W, K2_RGB_H, qvk::RGBA_INT8);
    if (flux_rgb->_buffer)
        flux_rgb->_buffer->set_image_nb(K2_RGB_W, K2_RGB_H, qvk::RGBA_INT8, 4);
    flux_rgb->_src_flip_vertical = true;
    flux_rgb->_flip_bgr = false;
    return 0;
}

INT32 c_capture_kinect::k2_open_skel() {
    IBodyFrameSource* source = nullptr;
    const int32_t got = g_k2.sensor ? g_k2.sensor->get_BodyFrameSource(&source) : -1;
    return open_reader(source, got, g_k2.reader_body,
                       {"Error get body Source", "Error opening body reader", "Error testing body reader",
                        "body stream inactive"})
               ? 0
               : -1;
}

// The asked flags decide whether a reader exists, the use flags whether it is polled. Results of
// the open calls are ignored because the reader pointer is the state: a failed opening is tried,
// and its line printed, again at the next update. A reader opened here is polled in the same pass.
void c_capture_kinect::k2_update() {
    c_kinect_ui& u = *ui;
    if (u.depth_asked && !g_k2.reader_depth)
        k2_open_depth();
    else if (!u.depth_asked && g_k2.reader_depth) {
        u.depth = false;
        release(g_k2.reader_depth);
    }
    // The colour map is made from depth frames, so it stops counting as current once depth is not
    // polled.
    if (g_k2.reader_depth && u.depth_use)
        k2_update_depth_frame();
    else
        u.rgb_aligned = false;
    if (u.rgb_asked && !g_k2.reader_rgb)
        k2_open_rgb();
    else if (!u.rgb_asked && g_k2.reader_rgb) {
        u.rgb = u.rgb_aligned = false;
        release(g_k2.reader_rgb);
    }
    if (g_k2.reader_rgb && u.rgb_use)
        k2_update_rgb_frame();
    if (u.skeleton_asked && !g_k2.reader_body)
        k2_open_skel();
    else if (!u.skeleton_asked && g_k2.reader_body)
        k2_close_skel();
    if (g_k2.reader_body && u.skeleton_use)
        k2_update_skel_frame();
}

void c_capture_kinect::k2_update_rgb_frame() {
    IColorFrame* frame = nullptr;
    if (!k2_frame_result(g_k2.reader_rgb->AcquireLatestFrame(&frame)) || !frame)
        return;
    int64_t time = 0;
    bool ok = frame->get_RelativeTime(&time) >= 0;
    // The latest frame can be one already delivered; an equal time stamp means there is nothing
    // new to copy.
    if (ok && time == k2_rgb_time) {
        frame->Release();
        return;
    }
    k2_rgb_time = time;
    IFrameDescription* description = nullptr;
    if (ok && frame->get_FrameDescription(&description) >= 0 && description) {
        int32_t w = 0, h = 0;
        description->get_Width(&w);
        description->get_Height(&h);
        description->Release();
    }
    g_k2.rgb_buffer.resize(K2_RGB_BYTES);
    ok = ok && frame->CopyConvertedFrameDataToArray(K2_RGB_BYTES, g_k2.rgb_buffer.data(), k2::COLOR_FORMAT_RGBA) >= 0;
    // The pixels are already in rgb_buffer, so the frame goes back before the flux works on them.
    // The SDK supplies no newer frame while one is held.
    frame->Release();
    if (ok && flux_rgb) {
        flux_rgb->got_frame(g_k2.rgb_buffer.data(), "c_capture_kinect::k2_update_rgb_frame", 0, false);
        ui->rgb = true;
    }
}

void c_capture_kinect::k2_update_depth_frame() {
    c_kinect_ui& u = *ui;
    IDepthFrame* frame = nullptr;
    if (!k2_frame_result(g_k2.reader_depth->AcquireLatestFrame(&frame)) || !frame)
        return;
    int64_t time = 0;
    if (frame->get_RelativeTime(&time) >= 0 && time != k2_depth_time) {
        k2_depth_time = time;
        // Repeated for each new frame, so a change of pixel format in the settings takes effect
        // without reopening the reader.
        set_buffer_format(K2_DEPTH_W, K2_DEPTH_H, u.depth_pixel_format());
        bool ok = true;
        // The camera table is fetched and uploaded only when its target slot changes or the reader
        // was reopened. Until that succeeds ok stays false and the depth samples are not
        // processed.
        if (u.depth_deform_bind != deform_bind_done) {
            ok = false;
            IFrameDescription* d = nullptr;
            if (frame->get_FrameDescription(&d) >= 0 && d) {
                float fx = 0, fy = 0;
                d->get_Width(&k2_depth_width);
                d->get_Height(&k2_depth_height);
                d->get_HorizontalFieldOfView(&fx);
                d->get_VerticalFieldOfView(&fy);
                u.depth_fov_x = fx;
                u.depth_fov_y = fy;
                uint32_t count = 0;
                // The table belongs to this capture until it is replaced or k2_close runs, so the
                // old one is freed before the mapper allocates another.
                std::free(k2_camera_table);
                k2_camera_table = nullptr;
                // A table of fewer than 217,088 points is refused, because the upload reads a full
                // 512 x 424.
                if (!k2_mapper || k2_mapper->GetDepthFrameToCameraSpaceTable(&count, &k2_camera_table) < 0 ||
                    !k2_camera_table || count < K2_DEPTH_POINTS) {
                    print_error("%s() can't read depth frame table to camera space ",
                                "c_capture_kinect::k2_update_depth_frame");
                } else if (upload_rg32(u.depth_deform_bind, k2_camera_table, K2_DEPTH_W, K2_DEPTH_H,
                                       "c_capture_kinect::k2_update_depth_frame")) {
                    // Recorded only after a successful upload, so a failure is tried again with
                    // the next new frame.
                    deform_bind_done = u.depth_deform_bind;
                    ok = true;
                }
                d->Release();
            }
        }
        // Starts false for each new frame, so a skipped or failed mapping clears the flag instead
        // of leaving the previous map marked current.
        bool aligned = false;
        if (ok && !u.depth_debug_skip_acquire) {
            uint32_t capacity = 0;
            uint16_t* samples = nullptr;
            // The samples point into the frame's own memory and are valid only until it is
            // released, so both the stream and the colour map are done before that.
            if (frame->AccessUnderlyingBuffer(&capacity, &samples) >= 0 && samples && capacity >= K2_DEPTH_POINTS) {
                if (!u.depth_debug_skip_process) {
                    depth_to_stream(samples, k2_depth_width > 0 ? k2_depth_width : K2_DEPTH_W,
                                    k2_depth_height > 0 ? k2_depth_height : K2_DEPTH_H);
                    u.depth = true;
                }
                if (u.rgb_aligned_asked && k2_mapper)
                    aligned = k2_colour_map(samples);
            }
        }
        u.rgb_aligned = aligned;
    }
    frame->Release();
}

// Has the mapper write straight into the bank image's memory, one colour-space point per depth
// sample, then uploads it. The caller has already checked k2_mapper for null.
bool c_capture_kinect::k2_colour_map(const UINT16* samples) {
    c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
    const INT32 index = ui->rgb_aligned_bind;
    if (!bank || !bank->is_index_valid(index))
        return false;
    c_img_2d* img = bank->get_img(index);
    if (!img || img->set_format_and_alloc(K2_DEPTH_W, K2_DEPTH_H, qvk::RG_FP32, "c_capture_kinect::k2_colour_map") != 0)
        return false;
    // The mapper writes all 217,088 points without knowing the image's size, so the room is
    // checked first: at 8 bytes a point, 1,736,704 bytes.
    if (!img->is_valid("c_img_base::is_valid") || !img->data ||
        img->data_size < K2_DEPTH_POINTS * sizeof(k2_color_space_point))
        return false;
    if (k2_mapper->MapDepthFrameToColorSpace(K2_DEPTH_POINTS, samples, K2_DEPTH_POINTS,
                                             reinterpret_cast<k2_color_space_point*>(img->data)) < 0) {
        print_error("%s() can't read map depth color", "c_capture_kinect::k2_update_depth_frame");
        return false;
    }
    img->stamp();
    bank->bind_tex(index);
    img->move_to_gpu("c_capture_kinect::k2_update_depth_frame");
    return true;
}

void c_capture_kinect::k2_update_skel_frame() {
    IBodyFrame* frame = nullptr;
    if (!k2_frame_result(g_k2.reader_body->AcquireLatestFrame(&frame)) || !frame)
        return;
    int64_t time = 0;
    if (frame->get_RelativeTime(&time) >= 0 && time != k2_body_time) {
        k2_body_time = time;
        // The body objects are refreshed in place and kept from frame to frame; k2_close_skel
        // releases them, not this method.
        if (frame->GetAndRefreshBodyData(k2::BODY_COUNT, g_k2.bodies) >= 0) {
            ui->skeleton = true;
            k2_read_bodies();
        }
        // Also runs when the refresh failed, and then works from the records of the last
        // successful read.
        k2_skel_to_mocap();
    }
    frame->Release();
}

// Records keep the sensor's body index, while k2_body_slots lists the tracked ones without gaps.
// With bodies 1 and 4 tracked, the slots begin 1, 4 and the count is 2; entries past the count are
// left over from earlier frames.
void c_capture_kinect::k2_read_bodies() {
    c_kinect_ui& u = *ui;
    INT32 tracked_nb = 0;
    for (INT32 k = 0; k < static_cast<INT32>(k2::BODY_COUNT); ++k) {
        c_kinect_ui::c_skel& rec = u.skels[k];
        rec.tracked = false;
        rec.id = 0;
        rec.mocap_target_dst = 0;
        IBody* body = g_k2.bodies[k];
        bool tracked = false;
        if (!body || body->get_IsTracked(&tracked) < 0 || !tracked)
            continue;
        uint64_t id = 0;
        body->get_TrackingId(&id);
        // Keeps the low 32 bits of the 64-bit id: 0x100000002 becomes 2. Ids that differ only in
        // the high half look the same here.
        rec.id = static_cast<INT32>(id & 0xFFFFFFFFu);
        rec.tracked = true;
        k2_body_slots[tracked_nb++] = k;
        int32_t v = 0;
        body->get_HandLeftState(&v);
        rec.hand_left = v;
        body->get_HandLeftConfidence(&v);
        rec.hand_left_confidence = v;
        body->get_HandRightState(&v);
        rec.hand_right = v;
        body->get_HandRightConfidence(&v);
        rec.hand_right_confidence = v;
        bool restricted = false;
        body->get_IsRestricted(&restricted);
        rec.restricted = restricted;
        k2_joint joints[k2::JOINT_COUNT] = {};
        if (body->GetJoints(k2::JOINT_COUNT, joints) >= 0) {
            for (const k2_joint& j : joints)
                rec.set_joint(j.joint_type, j.position.x, j.position.y, j.position.z);
            // Joint 0 is the base of the spine and serves as the body's position. It is read back
            // from the record, so it has to follow the set_joint loop.
            rec.x = rec.joints[0][0];
            rec.y = rec.joints[0][1];
            rec.z = rec.joints[0][2];
            rec.w = rec.joints[0][3];
        }
    }
    u.body_seen_nb = u.skeleton_nb_tracked = tracked_nb;
}

void c_capture_kinect::k2_skel_to_mocap() {
    if (!b_open)
        return;
    for (const kinect_mocap_write& w : k2_mocap_writes(*ui, k2_body_slots, ui->skeleton_nb_tracked))
        kinect_mocap_send(*ui, w);
}

void c_capture_kinect::k2_stop() {
    if (g_k2.reader_depth) {
        ui->depth = false;
        release(g_k2.reader_depth);
    }
    if (g_k2.reader_rgb) {
        ui->rgb = ui->rgb_aligned = false;
        release(g_k2.reader_rgb);
    }
    k2_close_skel();
}

// The bodies are released outside the reader test, so any still held go even when no reader is
// open. Nulled entries let the next refresh create new ones.
void c_capture_kinect::k2_close_skel() {
    if (g_k2.reader_body) {
        ui->skeleton = false;
        release(g_k2.reader_body);
    }
    for (IBody*& b : g_k2.bodies)
        release(b);
}

// Does nothing without a sensor, so it can be called twice. Readers are not touched here; k2_stop
// gives those back.
void c_capture_kinect::k2_close() {
    if (!g_k2.sensor)
        return;
    g_k2.sensor->Close();
    std::free(k2_camera_table);
    k2_camera_table = nullptr;
    release(k2_mapper);
    release(g_k2.sensor);
}
