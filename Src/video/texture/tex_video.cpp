// c_tex_video: its factory, its parameter table, its construction and
// teardown, the binding of its parameters and streams, and its per-frame
// update. The frame move is in tex_video_move.cpp. View thread only.
#include "video/texture/tex_video.h"

#include <cmath>
#include <iterator>

#include "base/print.h"
#include "base/spy.h"
#include "capture/capture.h"
#include "capture/capture_display.h"
#include "capture/ds_cap_ui.h"
#include "capture/realsense_ui.h"
#include "capture/duo3d_ui.h"
#include "capture/censys_ui.h"
#include "capture/ps3_eye.h"
#include "capture/triclops.h"
#include "capture/flycap2_ui.h"
#include "capture/flycap_ui.h"
#include "capture/jai_ui.h"
#include "capture/ueye_ui.h"
#include "gol/core/frame_counter.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_pbo.h"
#include "image/remanence.h"
#include "object/factory.h"
#include "object/param.h"
#include "video/stream/image_flux.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_player.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

// A texture takes its frames from a capture device or a movie player and moves the new ones to its
// outputs. update() settles the pixel format, runs the update of the chosen source, publishes the
// sizes and formats of the first stream, marks the slots whose image index changed and hands those
// to move_video_flux. The parameter table supplies both the definitions and the storage bound to
// them, and param_attach reaches some rows by fixed position. Streams belong to their sources, so
// the slots hold borrowed pointers, while the pixel buffers of the slots belong to the texture.
constexpr FLOAT32 F_MAX = 3.4028235e38f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
// The largest 32-bit float below 2^31, that is 2^31 - 128. INT32's own maximum, 2147483647, would
// round up to 2147483648 as a float and no longer fit an INT32.
constexpr FLOAT32 I_MAX = 2147483520.0f;
constexpr UINT32 RANGE_COLOR_VIDEO = 0xFF2080FFu;

constexpr INT32 BOOL = param_type::Bool;
// The types ending in _R add the locked flag; the table gives them to rows that report state, such
// as "playing" or "size_x".
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT = param_type::Int32;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 FP32_R = param_type::Fp32 | PARAM_TYPE_LOCKED;
constexpr INT32 DBL = param_type::Double;
constexpr INT32 DBL_R = param_type::Double | PARAM_TYPE_LOCKED;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 REF = param_type::Reference;
constexpr INT32 FNAME = param_type::File_name;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 SYM_R = param_type::Symbolic | PARAM_TYPE_LOCKED;
constexpr INT32 SYM_NEG = param_type::Symbolic_negative;
// Titles and links carry no value of their own: their rows have null storage and are marked as not
// saved.
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 LINK = param_type::None | PARAM_TYPE_NOT_SAVED;

// Serves the rows that start at -1 and accept it as their minimum. For remanence_dst, update()
// replaces a negative value by bind_out.
const char* const current_names[] = {"CURRENT"};
// The position in the list is the stored value, and format_used_now() treats 0 as no choice made.
// The row's maximum, 7, is the last index, so a new name needs a new maximum too.
const char* const force_format_names[] = {"Default", "Mono Int8", "Mono Int16", "RGB 24",
                                          "RGBA",    "BGRA",      "RGBA Fp32",  "RGBA Fp16"};
const char* const desired_names[] = {"Default", "RGB", "RGBA", "YUY2", "I420", "Mono 8", "UVVY"};
const char* const reader_names[] = {"AVIFile", "DirectShow", "Quicktime", "FFMPEG", "File Sequence", "Unknown"};
// The index is capture_type, with 13 as the last one. It does not match the order of the links in
// param_attach: Duo3d is type 6 but the fifth link, because Video for Window has no link.
const char* const capture_type_names[] = {"Unknown",       "DirectShow", "Realsense", "Kinect",
                                          "Display Grabber", "Video for Window", "Duo3d", "uEye",
                                          "Jai",           "PSeye3",     "FlyCapture2", "Triclops",
                                          "Censys 3d",     "FlyCapture"};
const char* const capture_size_names[] = {"Custom", "PAL", "NTSC", "720p/i", "1920p/i"};

// Each row: its storage (null: none), type, name, default, initial value,
// minimum, maximum (and options). A group title's default is its member
// count; a switch defaults to 1 and starts at 0 unless its row says more.
#define SW(storage, name) ROW(storage, BOOL, name, 1, 0, 0, 1)
// Unlike SW, a reported switch has 0 as its default.
#define SW_R(storage, name) ROW(storage, BOOL_R, name, 0, 0, 0, 1)
#define INT_OUT(storage, name) ROW(storage, INT_R, name, 0, 0, I_MIN, I_MAX)
#define FP_OUT(storage, name) ROW(storage, FP32_R, name, 0, 0, -F_MAX, F_MAX)
#define STR_OUT(storage, name) ROW(storage, STR_R, name, 0, 0, 0, 0)
// For settings without a practical limit: the range is that of a finite float.
#define FP(storage, name, def, ina) ROW(storage, FP32, name, def, ina, -F_MAX, F_MAX)

// Row order matters: param_attach uses fixed positions, and a group's count covers the rows after
// its title, nested titles included. "Video..." has 27 rows of its own, the "Video Info..." title
// and that group's 12 rows, which makes 40. A row inserted there changes the count and shifts the
// later positions.
#define TEX_VIDEO_ROWS(ROW) \
    SW(&o->_active, "active") \
    ROW(&o->_name_symbo, REF, "name_symbo", 0, 0, 0, 0) \
    ROW(&o->bind_dst, SYM_NEG, "bind_dst", 0, -1, -1, I_MAX, nullptr, current_names) \
    SW(&o->image_on_cpu_wanted, "image_on_cpu_wanted") \
    INT_OUT(&o->bind_out, "bind_out") \
    STR_OUT(&o->video_name, "video_name") \
    INT_OUT(&o->size_x, "size_x") \
    INT_OUT(&o->size_y, "size_y") \
    STR_OUT(&o->pixel_format, "pixel_format") \
    STR_OUT(&o->pixel_format_src, "pixel_format_src") \
    SW_R(&o->is_bgr, "is_bgr") \
    INT_OUT(&o->image_index, "image_index") \
    FP_OUT(&o->fps_out, "fps_out") \
    ROW(&o->image_flux_unique, BOOL, "image_flux_unique", 0, 1, 0, 1) \
    ROW(&o->image_keep_nb, INT, "image_keep_nb", 0, 1, 1, 1024) \
    SW(&o->flip_bgr, "flip_bgr") \
    SW(&o->flip_horizontal, "flip_horizontal") \
    SW(&o->flip_vertical, "flip_vertical") \
    ROW(&o->force_in_format, SYM, "force_in_format", 1, 0, 0, 7, nullptr, force_format_names) \
    INT_OUT(&o->image_flux_nb, "image_flux_nb") \
    ROW(nullptr, GROUP, "Interlace...", 3, 0, 0, 0) \
    SW(&o->in_interlaced, "IN_interlaced") \
    SW(&o->field_separation, "field_separation") \
    SW(&o->field_flip_order, "field_flip_order") \
    ROW(nullptr, GROUP, "Crop...", 7, 0, 0, 0) \
    SW(&o->crop, "crop") \
    ROW(&o->crop_left, INT, "crop_left", 2, 0, 0, I_MAX) \
    ROW(&o->crop_right, INT, "crop_right", 2, 0, 0, I_MAX) \
    ROW(&o->crop_bottom, INT, "crop_bottom", 2, 0, 0, I_MAX) \
    ROW(&o->crop_top, INT, "crop_top", 2, 0, 0, I_MAX) \
    INT_OUT(&o->flux_size_x, "flux_size_x") \
    INT_OUT(&o->flux_size_y, "flux_size_y") \
    ROW(nullptr, GROUP, "Video...", 40, 0, 0, 0) \
    ROW(&o->video_src, INT, "video_src", 1, 0, 0, 511) \
    SW_R(&o->video_usable, "video_usable") \
    FP_OUT(&o->duration, "duration") \
    FP_OUT(&o->fps, "fps") \
    SW(&o->play, "play") \
    SW_R(&o->playing, "playing") \
    SW(&o->loop, "loop") \
    FP(&o->time_asked, "time_asked", 1, 0) \
    SW(&o->time_asked_trig, "time_asked_trig") \
    SW(&o->restart_trig, "restart_trig") \
    ROW(&o->time_factor_asked, DBL, "time_factor_asked", 0, 1, -F_MAX, F_MAX) \
    ROW(&o->time_factor_used, DBL_R, "time_factor_used", 0, 0, -F_MAX, F_MAX) \
    FP_OUT(&o->time_movie, "time_movie") \
    SW(&o->net_send_start, "net_send_start") \
    SW(&o->retry_open, "retry_open") \
    SW(&o->direct_show_renderfile, "direct_show_renderfile") \
    SW(&o->direct_show_ffdshow, "direct_show_ffdshow") \
    SW(&o->direct_show_lav, "direct_show_lav") \
    SW(&o->direct_show_close_unused, "direct_show_close_unused") \
    SW(&o->direct_show_free_unused, "direct_show_free_unused") \
    SW(&o->direct_show_restart_unused, "direct_show_restart_unused") \
    ROW(&o->file_flux_fps, FP32, "file_flux_fps", 25, 29.97f, 0.01f, F_MAX) \
    ROW(&o->video_preroll, INT, "video_preroll", 1, 0, 0, 8) \
    ROW(&o->video_desired_format, SYM, "video_desired_format", 1, 0, 0, 6, nullptr, desired_names) \
    ROW(&o->video_lib, SYM, "video_lib", 2, 1, 0, 5, nullptr, reader_names) \
    ROW(&o->video_lib_used, SYM_R, "video_lib_used", 2, 1, 0, 5, nullptr, reader_names) \
    SW(&o->free_all_trig, "free_all_trig") \
    ROW(nullptr, GROUP, "Video Info...", 12, 0, 0, 0) \
    SW(&o->media_info_trig, "media_info_trig") \
    STR_OUT(&o->movie_type, "movie_type") \
    STR_OUT(&o->video_codec, "video_codec") \
    STR_OUT(&o->video_size, "video_size") \
    STR_OUT(&o->video_bitrate, "video_bitrate") \
    STR_OUT(&o->video_pixel, "video_pixel") \
    STR_OUT(&o->video_ratio, "video_ratio") \
    STR_OUT(&o->video_fps, "video_fps") \
    STR_OUT(&o->audio_codec, "audio_codec") \
    STR_OUT(&o->audio_size, "audio_size") \
    STR_OUT(&o->audio_bitrate, "audio_bitrate") \
    STR_OUT(&o->audio_samplerate, "audio_samplerate") \
    ROW(nullptr, GROUP, "Audio...", 3, 0, 0, 0) \
    SW(&o->sound_active, "sound_active") \
    ROW(&o->volume, FP32, "volume", 0, 1, 0, 1) \
    ROW(&o->pan, FP32, "pan", 1, 0, -2, 2) \
    ROW(nullptr, GROUP, "Capture...", 53, 0, 0, 0) \
    ROW(&o->capture_type, SYM, "capture_type", 2, 1, 0, 13, nullptr, capture_type_names) \
    SW(&o->capture, "capture") \
    SW(&o->capture_enum_trig, "capture_enum_trig") \
    SW(&o->capture_open, "capture_open") \
    SW_R(&o->capture_opened, "capture_opened") \
    SW(&o->capture_run, "capture_run") \
    SW_R(&o->capture_running, "capture_running") \
    SW(&o->capture_run_forced, "capture_run_forced") \
    INT_OUT(&o->capture_device_count, "capture_device_count") \
    ROW(&o->capture_device_index, INT, "capture_device_index", 1, 0, 0, I_MAX) \
    ROW(&o->capture_device_id, REF, "capture_device_id", 0, 0, 0, 0) \
    ROW(&o->capture_device_id_asked, REF, "capture_device_id_asked", 0, 0, 0, 0) \
    SW(&o->capture_device_id_use, "capture_device_id_use") \
    STR_OUT(&o->capture_device_name, "capture_device_name") \
    ROW(&o->capture_crossbar_index, INT, "capture_crossbar_index", 1, 0, 0, I_MAX) \
    STR_OUT(&o->capture_crossbar_name, "capture_crossbar_name") \
    ROW(&o->capture_frame_rate, FP32, "capture_frame_rate", 30, 25, 0.00001f, F_MAX) \
    SW(&o->capture_frame_rate_force, "capture_frame_rate_force") \
    SW(&o->capture_preview, "capture_preview") \
    SW(&o->capture_dialog_src, "capture_dialog_src") \
    SW(&o->capture_dialog_format, "capture_dialog_format") \
    SW(&o->capture_dialog_display, "capture_dialog_display") \
    SW(&o->capture_verbose_wanted, "capture_verbose") \
    INT_OUT(&o->capture_dropped_frames, "capture_dropped_frames") \
    ROW(nullptr, GROUP, "Capture Avi...", 6, 0, 0, 0) \
    SW(&o->capture_avi, "capture_avi") \
    ROW(&o->capture_avi_name, FNAME, "capture_avi_name", 0, 0, 0, 0) \
    SW(&o->capture_avi_run, "capture_avi_run") \
    FP(&o->capture_avi_quality, "capture_avi_quality", 0, 1) \
    INT_OUT(&o->capture_avi_frame_nb, "capture_avi_frame_nb") \
    FP_OUT(&o->capture_avi_size_kib, "capture_avi_size_kiB") \
    ROW(nullptr, GROUP, "Capture Tek...", 9, 0, 0, 0) \
    ROW(&o->capture_streamed, BOOL, "capture_streamed", 0, 1, 0, 1) \
    SW(&o->capture_force_rgb_on_vfw, "capture_force_rgb_on_vfw") \
    SW(&o->capture_force_default, "capture_force_default") \
    ROW(&o->capture_format, SYM, "capture_format", 1, 0, 0, 6, nullptr, desired_names) \
    ROW(&o->capture_size, SYM, "capture_size", 1, 0, 0, 4, nullptr, capture_size_names) \
    ROW(&o->capture_size_x, INT, "capture_size_x", 720, 720, 2, 8192) \
    ROW(&o->capture_size_y, INT, "capture_size_y", 288, 576, 2, 8192) \
    FP(&o->capture_luma_min, "capture_luma_min", 1, 0) \
    FP(&o->capture_luma_max, "capture_luma_max", 0, 1) \
    ROW(nullptr, LINK, "DirectShow->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "RealSense->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "Kinect->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "Display Grabber->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "Duo3d->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "uEye->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "Jai->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "PS3_eye->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "FlyCap2->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "Triclops->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "Censys 3d->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "FlyCapture->", 0, 0, 0, 0) \
    ROW(&o->process, BOOL, "process", 0, 1, 0, 1) \
    ROW(nullptr, GROUP, "Incrust...", 6, 0, 0, 0) \
    SW(&o->incrust.enabled, "incrust_luma") \
    FP(&o->incrust.low, "incrust_min", 1, 0) \
    FP(&o->incrust.high, "incrust_max", 1, 0) \
    SW(&o->incrust.invert, "incrust_inverse") \
    ROW(&o->incrust.gain, FP32, "incrust_gain", 0.7f, 0.5f, 0.00001f, 0.99999f) \
    ROW(&o->incrust.bias, FP32, "incrust_bias", 0.7f, 0.5f, 0.00001f, 0.99999f) \
    ROW(nullptr, GROUP, "Transfer...", 4, 0, 0, 0) \
    SW(&o->threshold_active, "threshold_active") \
    ROW(&o->threshold, FP32, "threshold", 0, 1, 0, F_MAX) \
    FP(&o->y_offset, "y_offset", 1, 0) \
    FP(&o->y_factor, "y_factor", 0, 1) \
    ROW(nullptr, GROUP, "Remanence...", 9, 0, 0, 0) \
    SW(&o->remanence, "remanence") \
    SW(&o->remanence_restart_trig, "remanence_restart_trig") \
    FP(&o->remanence_time, "remanence_time", 0, 1) \
    SW(&o->remanence_color, "remanence_color") \
    SW(&o->remanence_diff, "remanence_diff") \
    FP(&o->remanence_diff_min, "remanence_diff_min", 1, 0) \
    FP(&o->remanence_diff_factor, "remanence_diff_factor", 0, 1) \
    ROW(&o->remanence_dst, SYM_NEG, "remanence_dst", 0, -1, -1, I_MAX, nullptr, current_names) \
    SW(&o->remanence_on_cpu, "remanence_on_cpu") \
    ROW(nullptr, GROUP, "Texture...", 14, 0, 0, 0) \
    ROW(&o->move_to_texture, BOOL, "move_to_texture", 0, 1, 0, 1) \
    ROW(&o->texture_size_min, BOOL, "texture_size_min", 0, 1, 0, 1) \
    FP(&o->texture_def[0], "texture_def_red", 0, 1) \
    FP(&o->texture_def[1], "texture_def_green", 0, 1) \
    FP(&o->texture_def[2], "texture_def_blue", 0, 1) \
    FP(&o->texture_def[3], "texture_def_alpha", 0, 1) \
    SW(&o->debug_skip_memcpy, "debug_skip_memcpy") \
    SW(&o->mipmap_generate, "mipmap_generate") \
    ROW(&o->tex_pos_u, FP32, "tex_pos_u", 1, 0, 0, 1) \
    ROW(&o->tex_pos_v, FP32, "tex_pos_v", 1, 0, 0, 1) \
    FP_OUT(&o->tex_u_origin, "tex_u_origin") \
    FP_OUT(&o->tex_v_origin, "tex_v_origin") \
    FP_OUT(&o->tex_u_size, "tex_u_size") \
    FP_OUT(&o->tex_v_size, "tex_v_size") \
    ROW(nullptr, LINK, "Master_flux->", 0, 0, 0, 0) \
    ROW(nullptr, LINK, "Master_video->", 0, 0, 0, 0)

// Drops the storage and keeps the rest as an initializer; the "loop" switch becomes {BOOL, "loop",
// 1, 0, 0, 1}.
#define TEX_VIDEO_DEF(storage, ...) {__VA_ARGS__},
// SW, FP and the other shorthands expand to the name ROW itself, which the parameter of
// TEX_VIDEO_ROWS does not replace inside them. ROW must therefore be a macro naming the same
// expansion while the table is expanded, and is undefined afterwards so that param_bind can give
// it another meaning.
#define ROW TEX_VIDEO_DEF
const c_param_def tex_video_params[] = {TEX_VIDEO_ROWS(TEX_VIDEO_DEF)};
#undef ROW
// Checks the number of rows, not their order, so the positions below still have to be kept right
// by hand.
static_assert(std::size(tex_video_params) == c_tex_video::PARAM_NB);

// Row positions the texture attaches by hand.
constexpr INT32 ROW_VIDEO_GROUP = 32;
// Follows from the counts: the Video title is at 32 with 40 rows, Audio is at 73 with 3 rows, so
// Capture is at 77. Its links start after 41 further rows, at 119.
constexpr INT32 ROW_CAPTURE_GROUP = 77;
// The twelve links to the camera kinds' settings objects, from this row on.
constexpr INT32 ROW_DIRECTSHOW_LINK = 119;
// The Texture title is at 154 and has 14 rows, which puts this link at 169 and the last row of the
// table at 170.
constexpr INT32 ROW_MASTER_FLUX = 169;
constexpr INT32 ROW_MASTER_VIDEO = 170;

// Assigns only a changed value: a stream's source thread reads these
// settings while the view thread binds them every frame.
template <class V, class W>
void set_changed(V& field, W value)
{
    // The value is converted to the field's type before the comparison, so a difference that the
    // conversion removes does not cause a write on each call.
    if (field != static_cast<V>(value))
        field = static_cast<V>(value);
}

}  // namespace

// Both hooks may stay null and are tested before the call. The first runs at the start of the
// destructor, while the members are still intact; the second runs in update() once the early exits
// are passed, for further draws of a frame as well.
void (*tex_video_forget)(c_obj_ui* texture) = nullptr;
void (*tex_video_updated_last)(c_obj_ui* texture) = nullptr;

C_PCHAR c_tex_video::capture_type_name(INT32 type)
{
    // An index outside the list, such as -1 or 14, reads as "Unknown" instead of reaching past the
    // array.
    if (type < 0 || type >= static_cast<INT32>(std::size(capture_type_names)))
        return capture_type_names[0];
    return capture_type_names[type];
}

c_factory_base* c_tex_video::get_factory()
{
    // Built on the first call, so its creation does not depend on the order in which static
    // objects of different source files are initialized.
    static c_factory<c_tex_video> factory("tex_video", c_obj_ui::get_factory(), "Texture Video", "tex_video",
                                          nullptr);
    return &factory;
}

c_tex_video::c_tex_video(c_factory_base* factory) : c_obj_ui(factory)
{
    // Each slot gets its own pixel buffer for the whole life of the texture; the destructor
    // deletes them.
    for (c_pbo*& p : flux_pbo)
        p = new c_pbo();
    param_init_with(tex_video_params, PARAM_NB);
    // The settings of six camera kinds live as long as the texture, its
    // children in this order.
    display_ui = c_obj_ui::obj_new<c_cap_display_ui>(this);
    kinect_ui_new();
    ds_ui = c_obj_ui::obj_new<c_ds_cap_ui>(this);
    ps3_eye_ui = c_obj_ui::obj_new<c_ps3_eye_ui>(this);
    duo3d_ui = c_obj_ui::obj_new<c_capture_duo3d_ui>(this);
    realsense_ui = c_obj_ui::obj_new<c_realsense_ui>(this);
}

c_tex_video::~c_tex_video()
{
    // Comes first so that the hook's receiver sees a texture from which nothing has been freed
    // yet.
    if (tex_video_forget != nullptr)
        tex_video_forget(this);
    // The sources are wound down before anything else: camera, movie players, then the capture
    // side. The settings objects, the pixel buffers and the ring are deleted after them.
    if (camera != nullptr)
        camera->stop();
    free_movie_player(true);
    movie_release_all();
    capture_delete();
    // The settings objects of the camera kinds, in their fixed order.
    delete censys_ui;
    censys_ui = nullptr;
    // Deleting a null pointer has no effect, so a camera kind whose object was never created needs
    // no test here.
    delete triclops_ui;
    triclops_ui = nullptr;
    delete flycap_ui;
    flycap_ui = nullptr;
    delete flycap2_ui;
    flycap2_ui = nullptr;
    delete ps3_eye_ui;
    ps3_eye_ui = nullptr;
    delete duo3d_ui;
    duo3d_ui = nullptr;
    capture_kind_ui_delete();
    delete realsense_ui;
    realsense_ui = nullptr;
    // The streams belong to their sources: forgotten, not touched.
    for (INT32 i = 0; i < SLOT_NB; i++) {
        flux[i] = nullptr;
        delete flux_pbo[i];
        flux_pbo[i] = nullptr;
    }
    // The ring may be owned by another object; it is deleted only when its owner is this texture,
    // otherwise just the pointer is dropped.
    if (own_ring != nullptr && own_ring->_owner == this)
        delete own_ring;
    own_ring = nullptr;
    delete remanence_pbo;
    delete remanence_obj;
}

void c_tex_video::param_bind()
{
    // The table's storage expressions are written in terms of o, so this name has to exist
    // wherever they are expanded.
    c_tex_video* const o = this;
    // Parallel to tex_video_params: entry i is the storage of definition i. Group titles and links
    // yield null, which the cast turns into a void pointer like the others.
    void* const values[] = {
#define TEX_VIDEO_VALUE(storage, ...) static_cast<void*>(storage),
#define ROW TEX_VIDEO_VALUE
        TEX_VIDEO_ROWS(TEX_VIDEO_VALUE)
#undef ROW
    };
    static_assert(std::size(values) == PARAM_NB);
    // With fewer parameters than rows, the leading ones are still bound and the remaining storage
    // is left out.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_tex_video::param_attach()
{
    // The fixed positions reach up to row 170, so nothing is attached unless the whole table
    // exists; param_bind, in contrast, accepts a partial set.
    if (_params.nb < PARAM_NB)
        return;
    _params.get_param(ROW_MASTER_FLUX)->attach_obj(c_texture_flux_master::instance);
    // In the order of the links; a kind without its object yet links nowhere.
    c_obj_ui* const kinds[] = {ds_ui,     realsense_ui, kinect_ui_obj(), display_ui, duo3d_ui,  ueye_ui,
                               jai_ui,    ps3_eye_ui,   flycap2_ui,      triclops_ui, censys_ui, flycap_ui};
    // Entry i goes to row 119 + i; display_ui, the fourth entry, lands on row 122, "Display
    // Grabber->". The array must keep the order of the link rows.
    for (INT32 i = 0; i < static_cast<INT32>(std::size(kinds)); i++)
        _params.get_param(ROW_DIRECTSHOW_LINK + i)->attach_obj(kinds[i]);
    _params.get_param(ROW_MASTER_VIDEO)->attach_obj(c_tex_video_master::instance);
    // The Video title carries the movie's short name while it plays and loses it when play ends.
    _params.get_param(ROW_VIDEO_GROUP)->set_comment(playing ? short_name.c_str() : nullptr);
    // The Capture title shows the camera kind while capture is on. The range test protects the
    // array access, and a type out of range gives no comment here rather than the "Unknown" of
    // capture_type_name().
    _params.get_param(ROW_CAPTURE_GROUP)
        ->set_comment(capture && capture_type >= 0 && capture_type < static_cast<INT32>(std::size(capture_type_names))
                          ? capture_type_names[capture_type]
                          : nullptr);
}

// The texture's own choice wins over the master's unless the master forces its own, and a 0 on the
// preferred side falls back to the other. With 4 (RGBA) here and 5 (BGRA) in the master the result
// is 4, or 5 under force_format_always; with 0 here it is 5 in both cases.
INT32 c_tex_video::format_used_now() const
{
    const c_tex_video_master* m = c_tex_video_master::instance;
    const INT32 master_format = m != nullptr ? m->force_format : 0;
    if (m != nullptr && m->force_format_always)
        return master_format != 0 ? master_format : force_in_format;
    return force_in_format != 0 ? force_in_format : master_format;
}

// Copies the texture's settings into a stream. The desired format is passed in by the caller
// because the table has separate settings for movies and for capture. A null stream is accepted
// and ignored.
void c_tex_video::bind_flux(c_image_flux* stream, INT32 desired_format)
{
    if (stream == nullptr)
        return;
    stream->set_tex_video(this);
    set_changed(stream->_flip_bgr, flip_bgr);
    // Taking a single field needs both switches: field_separation has no effect on a source not
    // declared interlaced.
    set_changed(stream->_one_field, in_interlaced && field_separation);
    set_changed(stream->_field_flip_order, field_flip_order);
    set_changed(stream->_flip_horizontal, flip_horizontal);
    set_changed(stream->_flip_vertical, flip_vertical);
    // The number of images to keep is passed together with the stream's current size and format; a
    // stream without a buffer skips this.
    if (stream->_buffer != nullptr)
        stream->_buffer->set_image_nb(stream->_size_x.load(), stream->_size_y.load(), stream->_format_dst.load(),
                                      image_keep_nb);
    set_changed(stream->_threshold, threshold);
    set_changed(stream->_y_factor, y_factor);
    set_changed(stream->_y_offset, y_offset);
    set_changed(stream->_threshold_active, threshold_active);
    set_changed(stream->_luma_min, capture_luma_min);
    set_changed(stream->_luma_max, capture_luma_max);
    set_changed(stream->_desired_format, desired_format);
    set_changed(stream->_crop, crop);
    set_changed(stream->_crop_left, crop_left);
    set_changed(stream->_crop_right, crop_right);
    set_changed(stream->_crop_bottom, crop_bottom);
    set_changed(stream->_crop_top, crop_top);
    // Relies on update() having set format_used before it runs the source's update, otherwise the
    // stream would get the previous frame's choice.
    set_changed(stream->_force_format, format_used);
    // The keying table serves the first stream only.
    incrust_levels* keying = (stream == flux[0] && incrust.enabled) ? &incrust : nullptr;
    // The stream receives a pointer to the texture's own levels, not a copy, so later changes to
    // them need no new binding. Switching keying off, or being in another slot, sets the pointer
    // to null.
    if (stream->_incrust != keying)
        stream->_incrust = keying;
}

void c_tex_video::scan_new_frames()
{
    for (INT32 i = 0; i < SLOT_NB; i++) {
        if (flux[i] == nullptr)
            continue;
        const INT32 index = flux[i]->get_image_index();
        // Tests for a different index rather than a larger one, so a stream whose count starts
        // again from a low value is still seen as new. Flags are only raised here; update() lowers
        // them at its start.
        if (index != flux_image_index[i]) {
            flux_image_index[i] = index;
            flux_new[i] = true;
        }
    }
}

void c_tex_video::update_rate()
{
    const INT32 t = rate_frame;
    const INT32 u = image_index;
    const FLOAT32 v = static_cast<FLOAT32>(timer.stamp + timer.delta);
    // A measurement ends after 10 images or half a second, whichever comes first. The time limit
    // lets a slow or halted stream be reported too: no new image within it gives a rate of 0.
    if (u >= t + 10 || v >= rate_time + 0.5f) {
        // A clock that went back (the first update of a texture) gives no
        // rate; the measurement restarts all the same.
        const FLOAT32 span = v - rate_time;
        // Rounds to a tenth: 10 images in 0.334 s give 100 / 0.334 = 299.4, plus 0.5 and floored
        // 299, hence 29.9.
        if (span > 0.0f)
            fps_out = std::floor(10.0f * static_cast<FLOAT32>(u - t) / span + 0.5f) * 0.1f;
        rate_time = v;
        rate_frame = u;
    }
}

void c_tex_video::rate_restart()
{
    // Dating the start half a second back makes the next measurement due almost at once instead of
    // after a full interval. The frame number -1 lets an image of index 0 count as one.
    rate_time = static_cast<FLOAT32>(timer.stamp + timer.delta - 0.5);
    rate_frame = -1;
}

void c_tex_video::print_timing()
{
    stamp_end = clock_counter();
    print_debug("tex_video\t%d", static_cast<INT32>(qpc_delta_us(stamp_end, stamp_start)));
    if (qpc_delta_us(stamp_copy_begin, stamp_start) == 0)
        return;
    // Each stage starts at the stamp where the one before it ended, so the five lines add up to
    // the total printed above, apart from what is lost by cutting to whole microseconds.
    print_debug("\tpre cpy\t%d", static_cast<INT32>(qpc_delta_us(stamp_copy_begin, stamp_start)));
    print_debug("\t    cpy\t%d", static_cast<INT32>(qpc_delta_us(stamp_copy_end, stamp_copy_begin)));
    print_debug("\tpre gpu\t%d", static_cast<INT32>(qpc_delta_us(stamp_gpu_begin, stamp_copy_end)));
    print_debug("\t    gpu\t%d", static_cast<INT32>(qpc_delta_us(stamp_gpu_end, stamp_gpu_begin)));
    print_debug("\trest   \t%d", static_cast<INT32>(qpc_delta_us(stamp_end, stamp_gpu_end)));
}

void c_tex_video::update()
{
    // The profiling range of the whole update, closed on every way out.
    const spy_range_scope range("Video:update", RANGE_COLOR_VIDEO);
    const c_tex_video_master* master = c_tex_video_master::instance;
    // Without an active master the update ends before anything is stopped or freed, unlike the
    // case of an inactive texture below.
    if (master == nullptr || !master->_active)
        return;
    const bool timing = master->timing_print;
    if (timing)
        stamp_start = clock_counter();
    c_bind_img<c_img_2d>* bank = bind_img_global.bank_2d;
    // Resolves the destination anew on each update; without a bank the index is 0.
    bind_out = bank != nullptr ? bank->build_index_from_param(bind_dst) : 0;
    // Lowered before the early exits, so a further draw of the same frame leaves no slot marked as
    // new.
    for (bool& f : flux_new)
        f = false;
    // Comes before the test of _active, so a dialog can be opened on an inactive texture. The
    // requests are cleared inside this block: one made while there is no camera stays pending
    // until there is one.
    if (capture && camera != nullptr) {
        if (capture_dialog_src)
            camera->dlg_source();
        if (capture_dialog_format)
            camera->dlg_format();
        if (capture_dialog_display)
            camera->dlg_display();
        capture_dialog_src = capture_dialog_format = capture_dialog_display = false;
    }
    // This exit and the next leave the frame numbers and the timer untouched, so such an update
    // does not count as the frame's first one.
    if (!_active) {
        if (camera != nullptr)
            camera->stop();
        free_movie_player(false);
        return;
    }
    // A one-shot request: everything is freed, the trigger is cleared, and the source's update
    // does not run again before the next call.
    if (free_all_trig) {
        free_movie_player(true);
        free_all_trig = false;
        return;
    }
    // A second update in one frame is a further draw of the same frame
    // (another screen): the frame work is done once.
    const bool further_draw = last_update_frame == frame_render_index;
    // The previous number is saved before it is overwritten, and further_draw has to be computed
    // before both assignments, or it would always be true.
    previous_update_frame = last_update_frame;
    last_update_frame = frame_render_index;
    // Advances the clock that update_rate() and rate_restart() read, so it has to precede the
    // source's update. It also runs on a further draw.
    time_reset = timer_delta_restart(timer);
    if (tex_video_updated_last != nullptr)
        tex_video_updated_last(this);
    if (further_draw) {
        return;
    }
    // The extra slots start empty, so that a stream from an earlier frame is not used again unless
    // this frame's source sets it; the loops below skip null slots. Slot 0 keeps its stream.
    flux[1] = flux[2] = nullptr;
    format_used = format_used_now();
    // A source of the other mode that lingers is stopped (closed) every
    // frame, and the rate is measured afresh on each of those frames.
    if (capture) {
        if (c_movie_player* player = current_movie_player()) {
            player->stop();
            rate_restart();
        }
        update_capture();
    } else {
        if (camera != nullptr) {
            camera->close_specific();
            // Copied after the close so that the reported switches show the camera's state as it
            // now is, since update_capture() does not run in movie mode.
            capture_opened = camera->b_open;
            capture_running = camera->b_running;
            rate_restart();
        }
        update_movie_player();
    }

    c_image_flux* main = flux[0];
    // Without an opened stream the sizes, format names and rate keep their last values and nothing
    // is moved.
    if (main != nullptr && main->_opened) {
        // Each format is loaded once and then reused, so the name shown and the ring comparison
        // below rest on the same value.
        stream_format = main->_format_dst.load();
        source_format = main->_format_src.load();
        pixel_format.set(pixel_format_get(stream_format).name);
        pixel_format_src.set(pixel_format_get(source_format).name);
        size_x = main->_size_x.load();
        size_y = main->_size_y.load();
        flux_size_x = main->_src_size_x.load();
        flux_size_y = main->_src_size_y.load();
        // The texture's own ring is brought to the stream's size and format before any frame is
        // moved, and just when its header no longer matches.
        if (image_flux_unique && own_ring != nullptr && own_ring->header_differs(size_x, size_y, stream_format))
            c_image_flux_buffer::sync_low(own_ring, size_x, size_y, stream_format);
        // Must follow the source's update, which may change the streams, and precede the moves,
        // which depend on the flags.
        scan_new_frames();
        // With process off, the sizes and the rate are still updated. The scan has already
        // recorded the new indexes, so frames that came in meanwhile are not moved once it is
        // switched on again.
        if (process) {
            const bool keep = master->force_keep_on_cpu;
            // Slot 0 follows the texture's public settings. A negative remanence_dst means the
            // image's own destination: with bind_out at 12, -1 gives 12.
            if (flux_new[0])
                move_video_flux(0, bind_out, keep || image_on_cpu_wanted, move_to_texture, remanence,
                                remanence_dst < 0 ? bind_out : remanence_dst);
            // The other slots use their own destination, CPU and texture settings and take no
            // remanence; the master's force_keep_on_cpu applies to them as well.
            for (INT32 i = 1; i < SLOT_NB; i++)
                if (flux[i] != nullptr && flux_new[i])
                    move_video_flux(i, flux_bind[i], keep || flux_on_cpu[i], flux_to_texture[i], false, -1);
        }
        update_rate();
        if (timing)
            print_timing();
    }
}
