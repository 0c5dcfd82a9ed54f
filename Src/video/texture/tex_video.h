#pragma once
// c_tex_video: the video texture, the object that shows a movie or a camera
// in a layer: each frame it takes the newest ring image of each of its up
// to three frame streams, copies it into an image of the 2D bank "Texture
// Binds", uploads it (through pixel buffers when the texture flux master
// says so), can blend frames over time (remanence), and publishes its
// read-outs. A layer makes one on first need and updates it once per layer
// update. View thread only; the streams' sources may fill their rings from
// other threads, which the texture meets through the rings' image locks.
#include "base/clock.h"
#include "base/o_str.h"
#include "base/types.h"
#include "files/file.h"
#include "image/convert/img_conv.h"
#include "object/obj_ui.h"

class c_bind;
class c_cap_display_ui;
class c_ds_cap_ui;
class c_ueye_ui;
class c_jai_ui;
class c_capture_duo3d_ui;
class c_censys_ui;
class c_ps3_eye_ui;
class c_triclops_ui;
class c_flycap2_ui;
class c_flycap_ui;
class c_realsense_ui;
class c_kinect_ui;
class c_capture;
class c_movie_player;
class c_image_flux;
class c_image_flux_buffer;
class c_img_2d;
class c_pbo;
class c_remanence;

class c_tex_video : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 171;
    static constexpr INT32 SLOT_NB = 3;

    explicit c_tex_video(c_factory_base* factory = get_factory());
    ~c_tex_video() override;
    // Registry name "tex_video", label "Texture Video", extension "tex_video".
    static c_factory_base* get_factory();

    // The per-frame update: nothing while the video preferences master is
    // inactive; the frame work only for the first update of a frame.
    void update() override;
    void param_bind() override;
    void param_attach() override;

    // Binds a stream to this texture and copies the texture's stream
    // settings into it (flips, fields, crop, transfer, luma range, ring
    // size, forced format, desired format).
    void bind_flux(c_image_flux* stream, INT32 desired_format);
    // Moves the newest frame of a slot into the bank image `bind_index`:
    // true when it was copied or nothing new was there, false after a
    // refusal (printed; the bank image keeps its content).
    bool move_video_flux(INT32 slot, INT32 bind_index, bool keep_on_cpu, bool move_to_tex, bool with_remanence,
                         INT32 remanence_dst_index);
    // The effective forced input format index of the video preferences and
    // this texture's force_in_format.
    INT32 format_used_now() const;

    // --- camera side (tex_video_capture.cpp)
    // The camera part of the per-frame update, while "capture" is on.
    void update_capture();
    // Counts the devices of the chosen kind and makes its camera. A kind
    // listed from the system's video devices that has none is counted again
    // every CAPTURE_RECOUNT_SECONDS (every kind at once on
    // "capture_enum_trig"), so that a camera plugged in later is seen; one
    // line says it has none.
    void capture_new();
    static constexpr FLOAT64 CAPTURE_RECOUNT_SECONDS = 2.0;
    // The option name of a "capture_type" value ("Unknown" outside them).
    static C_PCHAR capture_type_name(INT32 type);
    // Kinds counted from the system's video devices (DirectShow, Video for
    // Window).
    static bool capture_kind_counted(INT32 type);
    // The chosen kind counted again now.
    void capture_recount();
    // The device count of the chosen kind (0 for a kind without devices here).
    INT32 capture_count();
    // Size, forced format and frame rate, format choice and crossbar.
    void capture_apply_settings(c_capture* cam);
    // Slots 1 .. n-1 take the camera's extra streams.
    void capture_streams_update();
    // Closes and deletes the camera; slots 1 and 2 forget its streams.
    void capture_delete();
    // The uEye and JAI kinds (tex_video_industrial.cpp): the count of the
    // chosen kind's last enumeration (-1 for another kind), the enumeration
    // asked again, a new camera (null without a device), the camera pointed
    // at its settings object and their deletion.
    INT32 industrial_count();
    bool industrial_enum();
    c_capture* industrial_new();
    c_capture* kinect_new();
    void industrial_ui_rebind();
    void capture_kind_ui_delete();
    // The Kinect kind's settings object, made with the texture; null after
    // the teardown.
    void kinect_ui_new();
    c_obj_ui* kinect_ui_obj() const;
    // The current camera pointed at its kind's settings object.
    void capture_ui_rebind();
    // The uEye camera's AVI file and recording, from "capture_avi" and
    // "capture_avi_run", while it runs.
    void capture_avi_update();
    // The user-interface objects of the camera kinds, with the texture's
    // files: its base name, a point and each object's file extension.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // Kept while a camera kind's settings are saved beside it: they are read
    // back only beside it.
    bool save_when_empty() override;

    // --- movie side (tex_video_movie.cpp)
    // The movie part of the per-frame update, while "capture" is off.
    void update_movie_player();
    // The per-frame transport of a player: rate, loop, seek, play, its
    // update, the read-outs, the film-start announcement, the frame pull.
    void movie_player_controls(c_movie_player* player);
    // Gives up the current player: by default paused and forgotten; with
    // force stopped, closed and released.
    void free_movie_player(bool force);
    // Deletes a player bound to this texture and takes it out of its store.
    void movie_release(c_movie_player* player);
    // Deletes every player bound to this texture.
    void movie_release_all();
    // The file information read-outs of a movie file (UTF-8 name).
    void media_info_get(C_PCHAR file_name);
    // The current player, null when its stores were emptied since it was
    // taken (the store generation tells).
    c_movie_player* current_movie_player();

    c_movie_player* movie_player = nullptr;  // belongs to its store
    UINT32 movie_player_generation = 0;

    c_capture* camera = nullptr;          // owned
    INT32 capture_last_type = 0;
    INT32 capture_last_device = -1;
    INT32 capture_last_crossbar = -1;
    // The uEye camera's AVI file is open, and recording.
    bool capture_avi_opened = false;
    bool capture_avi_recording = false;
    c_cap_display_ui* display_ui = nullptr;  // a child, made with the texture
    c_ds_cap_ui* ds_ui = nullptr;            // a child, made with the texture
    // Children made before the first camera of their kind, or loaded from
    // the show's files beside the texture's.
    c_ueye_ui* ueye_ui = nullptr;
    c_jai_ui* jai_ui = nullptr;
    c_realsense_ui* realsense_ui = nullptr;  // a child, made with the texture
    c_capture_duo3d_ui* duo3d_ui = nullptr;  // a child, made with the texture
    c_ps3_eye_ui* ps3_eye_ui = nullptr;      // a child, made with the texture
    c_flycap2_ui* flycap2_ui = nullptr;      // a child, made before the first FlyCapture2 camera or by a load
    c_flycap_ui* flycap_ui = nullptr;        // a child, made before the first FlyCapture camera or by a load
    c_censys_ui* censys_ui = nullptr;        // a child, made before the first Censys 3D camera or by a load
    c_triclops_ui* triclops_ui = nullptr;    // a child, made before the first Triclops camera
    bool triclops_search = true;             // cleared once no Triclops camera was found
    // The kind whose enumeration ran last and its count: a kind is counted
    // when it is chosen, again on "capture_enum_trig" and, for the kinds of
    // capture_kind_counted while it has no device, every
    // CAPTURE_RECOUNT_SECONDS; never every frame.
    INT32 capture_enum_type = -1;
    INT32 capture_enum_count = 0;
    FLOAT64 capture_enum_time = 0;    // program seconds of that count
    // The uEye cameras this texture's last re-enumeration found (-1 before
    // one: the count found when the library was loaded holds until then).
    INT32 ueye_enum_count = -1;
    c_kinect_ui* kinect_ui = nullptr;  // a child, made with the texture

    // --- per slot (slot 0: the movie player or the camera itself)
    c_image_flux* flux[SLOT_NB] = {};
    INT32 flux_bind[SLOT_NB] = {};
    bool flux_on_cpu[SLOT_NB] = {};
    bool flux_to_texture[SLOT_NB] = {};
    UINT32 flux_last_id[SLOT_NB] = {};
    INT32 flux_image_index[SLOT_NB] = {-1, -1, -1};
    bool flux_new[SLOT_NB] = {};
    c_pbo* flux_pbo[SLOT_NB] = {};

    c_image_flux_buffer* own_ring = nullptr;  // shared with the players it binds (image_flux_unique)
    c_remanence* remanence_obj = nullptr;     // made on first use
    c_pbo* remanence_pbo = nullptr;           // made on first use
    incrust_levels incrust;                   // keying table of stream 0
    timer_stamp timer{3.4028234663852886e38, 0.0};
    bool time_reset = false;
    INT32 last_update_frame = -1;
    INT32 previous_update_frame = -1;  // last_update_frame before this update
    FLOAT32 rate_time = -42.0f;
    INT32 rate_frame = -1;
    FLOAT32 last_volume = -1.0f, last_pan = -42.0f;
    INT32 last_video_src = -1;
    INT32 last_frame_asked = -1;
    INT32 format_used = 0;
    INT32 source_format = 50;
    INT32 stream_format = 50;
    o_str short_name;
    // Timing stamps: start, before copy, after copy, before GPU, after GPU, end.
    INT64 stamp_start = 0, stamp_copy_begin = 0, stamp_copy_end = 0, stamp_gpu_begin = 0, stamp_gpu_end = 0,
          stamp_end = 0;

    // --- parameters (in table order)
    INT32 bind_dst = -1;
    bool image_on_cpu_wanted = false;
    INT32& bind_out = flux_bind[0];
    o_str video_name;
    INT32 size_x = 0, size_y = 0;
    o_str pixel_format, pixel_format_src;
    bool is_bgr = false;
    INT32& image_index = flux_image_index[0];
    FLOAT32 fps_out = 0.0f;
    bool image_flux_unique = true;
    INT32 image_keep_nb = 1;
    bool flip_bgr = false, flip_horizontal = false, flip_vertical = false;
    INT32 force_in_format = 0;
    INT32 image_flux_nb = 0;
    bool in_interlaced = false, field_separation = false, field_flip_order = false;
    bool crop = false;
    INT32 crop_left = 0, crop_right = 0, crop_bottom = 0, crop_top = 0;
    INT32 flux_size_x = 0, flux_size_y = 0;
    INT32 video_src = 0;
    bool video_usable = false;
    FLOAT32 duration = 0.0f, fps = 25.0f;
    bool play = false, playing = false, loop = false;
    FLOAT32 time_asked = 0.0f;
    bool time_asked_trig = false, restart_trig = false;
    FLOAT64 time_factor_asked = 1.0, time_factor_used = 0.0;
    FLOAT32 time_movie = 0.0f;
    bool net_send_start = false, retry_open = false;
    // The movie that failed to open: tried again on a new name, once the
    // file changes, or (with "retry_open") at most once a second.
    c_file::failed_load movie_open_failure;
    FLOAT64 movie_open_tried_at = -1.0;
    bool direct_show_renderfile = false, direct_show_ffdshow = false, direct_show_lav = false;
    bool direct_show_close_unused = false, direct_show_free_unused = false, direct_show_restart_unused = false;
    FLOAT32 file_flux_fps = 29.97f;
    INT32 video_preroll = 0;
    INT32 video_desired_format = 0;
    INT32 video_lib = 1, video_lib_used = 1;
    bool free_all_trig = false;
    bool media_info_trig = false;
    o_str movie_type, video_codec, video_size, video_bitrate, video_pixel, video_ratio, video_fps, audio_codec,
        audio_size, audio_bitrate, audio_samplerate;
    bool sound_active = false;
    FLOAT32 volume = 1.0f, pan = 0.0f;
    INT32 capture_type = 1;
    bool capture = false, capture_enum_trig = false, capture_open = false, capture_opened = false;
    bool capture_run = false, capture_running = false, capture_run_forced = false;
    INT32 capture_device_count = 0, capture_device_index = 0;
    o_str capture_device_id, capture_device_id_asked;
    bool capture_device_id_use = false;
    o_str capture_device_name;
    INT32 capture_crossbar_index = 0;
    o_str capture_crossbar_name;
    FLOAT32 capture_frame_rate = 25.0f;
    bool capture_frame_rate_force = false, capture_preview = false;
    bool capture_dialog_src = false, capture_dialog_format = false, capture_dialog_display = false;
    // The texture's wish for the process-wide capture trace switch, which
    // follows it every frame while the texture has a camera.
    bool capture_verbose_wanted = false;
    INT32 capture_dropped_frames = -1;
    bool capture_avi = false;
    o_str capture_avi_name;
    bool capture_avi_run = false;
    FLOAT32 capture_avi_quality = 1.0f;
    INT32 capture_avi_frame_nb = 0;
    FLOAT32 capture_avi_size_kib = 0.0f;
    bool capture_streamed = true, capture_force_rgb_on_vfw = false, capture_force_default = false;
    INT32 capture_format = 0, capture_size = 0, capture_size_x = 720, capture_size_y = 576;
    FLOAT32 capture_luma_min = 0.0f, capture_luma_max = 1.0f;
    bool process = true;
    FLOAT32 threshold = 1.0f, y_offset = 0.0f, y_factor = 1.0f;
    bool threshold_active = false;
    bool remanence = false, remanence_restart_trig = false;
    FLOAT32 remanence_time = 1.0f;
    bool remanence_color = false, remanence_diff = false;
    FLOAT32 remanence_diff_min = 0.0f, remanence_diff_factor = 1.0f;
    INT32 remanence_dst = -1;
    bool remanence_on_cpu = false;
    bool move_to_texture = true, texture_size_min = true;
    FLOAT32 texture_def[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool debug_skip_memcpy = false, mipmap_generate = false;
    FLOAT32 tex_pos_u = 0.0f, tex_pos_v = 0.0f;
    FLOAT32 tex_u_origin = 0.0f, tex_v_origin = 0.0f, tex_u_size = 1.0f, tex_v_size = 1.0f;

private:
    // Releases a frame image taken from a ring (slot 0 refreshes is_bgr).
    void release_frame(INT32 slot, c_img_2d* image, bool locked);
    // The frame move's first tests: the remanence settings and the
    // bank-index test; false when the call must end.
    bool prepare_move(bool& with_remanence, INT32 bind_index, INT32 remanence_dst_index);
    // The new-frame flags of the slots that have a stream.
    void scan_new_frames();
    void update_rate();
    // The "fps_out" measurement starts again: from ring image -1, half a
    // second before now, so the next measurement comes at once.
    void rate_restart();
    void print_timing();
};

// Told by each texture's destructor, so that the module tree forgets it as
// the texture updated last (and its user-interface copy). Set at start;
// while null nothing is told.
extern void (*tex_video_forget)(c_obj_ui* texture);
// Told by a texture's update once the texture runs this frame (the master
// and the texture active, no free trigger), so that the module tree takes
// it as the texture updated last. Set at start; while null nothing is told.
extern void (*tex_video_updated_last)(c_obj_ui* texture);

// What the movie side reads above the video layer: the video list, and the
// sound master's volume and pan. Set at start; while video_list is null the
// movie side does nothing, and the volume factor is 1 and the pan 0.
struct tex_video_movie_services {
    c_bind* (*video_list)() = nullptr;
    FLOAT32 (*sound_volume)() = nullptr;
    FLOAT32 (*sound_pan)() = nullptr;
};
extern tex_video_movie_services tex_video_movie_service;

// The pending film-start announcement, written by the video textures and
// sent by the frame end, which empties the name. View thread only.
struct film_start_notice_rec {
    o_str name;          // the movie's file name without its folder; empty when none
    FLOAT32 time = 0.0f;  // its movie time
};
extern film_start_notice_rec film_start;

// The MediaInfo library file, which the decoder helper binds for the
// information queries (video/texture/tex_video_media_info.h).
extern C_PCHAR media_info_library;

// The file name of video list item n (clamped to the list); empty without
// a list or a name.
C_PCHAR video_list_get_name(INT32 n);

// The value a trax reads of a video texture (what 5: the image index of its
// first stream, 6: the new-image flag; 0 .. 4: component of its bank image
// at (u, v)); false when there is no such value.
bool tex_video_value(c_obj_ui* texture, INT32 image, INT32 what, FLOAT32 u, FLOAT32 v, double& out);
// The colour of the nearest pixel of a video texture's bank image at (u, v),
// wrapped or clamped, for a trax; false without a texture or image data.
bool tex_video_color(c_obj_ui* texture, INT32 image, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]);
