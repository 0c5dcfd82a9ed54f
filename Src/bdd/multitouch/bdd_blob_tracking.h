#pragma once
// c_bdd_blob_tracking: the blob-tracking module. Each frame it gathers blobs
// (touch points, the contour module that found contours last, the blob
// module that updated last, the mouse), matches them to the previous
// frame's tracks (c_tracking_matrix, or by id), gives each track a stable
// id and smoothed position, lists the ids that began and ended, and
// publishes the tracks as parameters, points and blobs (the track id over
// the blob id), and draws them (bdd_blob_tracking_draw.cpp). The sources
// above the module folders (touch points, mouse, view rectangle) come
// through blob_tracking_service, set at start. View thread only.
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/o_str.h"
#include "bdd/multitouch/touch_osc.h"
#include "bdd/multitouch/tracking_matrix.h"
#include "bdd/point/bdd_blob.h"
#include "draw/color_drawer.h"

// The tracking record: a blob followed by the tracking fields.
class c_blob_track : public c_blob {
public:
    INT32 id_tracking = 0;  // new tracks take id_next; the mouse is -1
    FLOAT32 dx = 0, dy = 0;  // movement since the continued record
    FLOAT32 x_predicted = 0, y_predicted = 0;
    FLOAT32 d_area = 0;
    bool ghost = false;        // stands for a blob that vanished
    INT32 ghost_frame_left = 0;
    INT32 prev_index = -1;     // position of the continued record in the previous list
    FLOAT32 x_filtered = 0, y_filtered = 0;
    bool matched = false;      // a current blob took this (previous) record's track

    c_blob_track() = default;
    // From a source blob: id_tracking its id, the tracking fields cleared.
    explicit c_blob_track(const c_blob& blob) : c_blob(blob), id_tracking(blob.id) {}
};

// The smoothing state of one coordinate of one track.
struct st_filter {
    FLOAT64 acc = 0;
    FLOAT64 out = 0;
    FLOAT64 coef = 0;
};

// One group of output parameters (blob_01... to blob_32...).
struct st_blob_out {
    INT32 id_tracking = 0;
    INT32 id_tag = 0;
    FLOAT32 x = 0, y = 0;
    FLOAT32 dx = 0, dy = 0;
    FLOAT32 x_filtered = 0, y_filtered = 0;
    FLOAT32 size_x = 0, size_y = 0;
    FLOAT32 angle = 0;
    FLOAT32 area = 0;
    INT32 point_nb = 0;
    bool ghost = false;
};

// One mouse button event as the tracking reads it (window pixels, origin
// top left; button 2 the left one; state 2 down, 3 up).
struct blob_tracking_mouse_event {
    INT32 x = 0, y = 0;
    INT32 button = 0;
    INT32 state = 0;
};

// What the tracking reads of the layers above the module folders; set by
// the program at start. A null entry reads as "no such source".
struct blob_tracking_services {
    // The touch master counts as a source: it exists, is active and
    // multitouch is possible.
    bool (*touch_counts)() = nullptr;
    // Under the master's lock: copies at most `room` of its touch points
    // into out; gives the number copied.
    INT32 (*touch_copy)(std::vector<c_blob>* out, INT32 room) = nullptr;
    // The live mouse: position in window pixels, left button down.
    bool (*mouse_live)(INT32* x, INT32* y, bool* left_down) = nullptr;
    // A module holds the mouse for editing.
    bool (*mouse_edit_owned)() = nullptr;
    // The render pass's view rectangle (pixels, y from the bottom) and the
    // window height; false when unknown.
    bool (*view_rect)(INT32 rect[4], INT32* window_height) = nullptr;
};
extern blob_tracking_services blob_tracking_service;

// The mouse button events waiting for the tracking, oldest first (the
// mouse handling appends each button down and up). View thread.
std::deque<blob_tracking_mouse_event>& blob_tracking_mouse_queue();

class c_bdd_blob_tracking : public c_bdd_blob_base {
public:
    explicit c_bdd_blob_tracking(c_factory_base* factory = get_factory());
    ~c_bdd_blob_tracking() override;
    // Registry name "bdd_blob_tracking", label "Blob Tracking", sub menu
    // "Multitouch", under "bdd_blob_base".
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 614;
    static constexpr INT32 OUT_NB = 32;
    static constexpr INT32 EVENT_MAX = 1024;

    // The module that last finished an active update; null when none.
    static c_bdd_blob_tracking* current;

    void param_attach() override;
    void update() override;
    void reset() override;
    INT32 get_point_nb() override { return blob_nb; }
    // (x, y, 0) of record i and its tracking id; outside 0 .. blob_nb - 1 an
    // error line, (0, 0, 0) and 0.
    INT32 get_point_and_id(FLOAT32* xyz, INT32 index) override;
    bool get_point(FLOAT32* xyz, INT32 index) override;
    // A point on a random record's last movement and that movement; false
    // with zeros without records.
    bool get_random_point_and_speed(FLOAT32* xyz, FLOAT32* speed, FLOAT32 time) override;
    void draw_single() override;
    void draw_multiple() override;
    INT32 get_blob_nb() override { return blob_nb; }
    // Record i with its tracking id copied over its blob id; null outside
    // 0 .. blob_nb - 1.
    c_blob* get_blob(INT32 index) override;
    // Records 0 .. blob_nb - 1 with their tracking ids and movements.
    void get_tracked_blobs(std::vector<tracked_blob>& out) override;

    // Record i's ghost flag (false outside) and record i (null outside).
    bool is_ghost(INT32 index) const;
    c_blob_track* get_blob_track(INT32 index);

    // --- the steps of update, public for their tests
    void clear_events();
    void event_add_touch(INT32 id);
    void event_add_untouch(INT32 id);
    void touch_begin(c_blob_track& record);
    void touch_end(c_blob_track& record);
    void track_new(c_blob_track& record);
    void track_continue(c_blob_track& record, INT32 previous_index);
    void match_by_id();
    void match_by_matrix();
    void update_mouse();
    void add_blob(const c_blob& blob);
    void trim_history();
    void update_blob_out();
    // Exponential smoothing whose output stays continuous when the
    // coefficient changes; a null filter reports and gives the value.
    static FLOAT32 do_filter_one(st_filter* filter, FLOAT32 value, FLOAT32 coefficient);
    // The filters of an id, made when missing.
    std::pair<st_filter, st_filter>* filters_of(INT32 id);

    // --- touches over the network (bdd_blob_tracking_net.cpp)
    void osc_process_message(const osc_message_view* message) override;
    // The same for a decoded message.
    void osc_dispatch(const touch_osc_message& message);
    void osc_receive_tuio_2Dcur(const touch_osc_message& message);
    void osc_receive_tuio_2Dobj(const touch_osc_message& message);
    void osc_receive_qvk_finger(const touch_osc_message& message);
    // The receive step of update: "/tuio/2Dcur" (with tuio_in) then
    // "/qvk/finger", while net_in is on.
    void net_pull();
    // The send step of a processed frame: one of the three senders when
    // net_out is on.
    void net_send();
    void osc_send_tuio_2Dcur();
    void osc_send_qvk_finger();
    void send_qvk_multitouch();
    // The finger "set" message of a record, and the TUIO "set" message.
    static touch_osc_message finger_set_message(const c_blob_track& record);
    touch_osc_message tuio_set_message(const c_blob_track& record) const;
    // A received position mapped by the tuio_in_ flips, scales and offsets.
    void tuio_in_transform(FLOAT32 x, FLOAT32 y, FLOAT32* out_x, FLOAT32* out_y) const;

    // --- drawing (bdd_blob_tracking_draw.cpp)
    void draw_history();
    void draw_tracks();
    void draw_track(INT32 index);
    void draw_last();
    void draw_blobs(std::vector<c_blob_track>& list);
    void draw_record(c_blob_track& record);
    // The colour of a record: by its id, 0.4 times the alpha for a ghost.
    void record_color(const c_blob_track& record, FLOAT32 alpha);

    // --- parameters
    bool verbose = false, verbose_matrix = false;
    bool use_mouse_now = false;
    bool use_mouse = false, use_mouse_when_no_touch = false;
    INT32 mouse_wait = 0;
    bool mouse_down = false;
    c_blob_track mouse_blob;
    bool restart_trig = false, net_in = false, net_out = false, tuio_in = false, tuio_in_skip_alive = false;
    INT32 tuio_silent_frame_max_nb = 32;
    bool tuio_in_flip_x = false, tuio_in_flip_y = false;
    FLOAT32 tuio_in_scale_x = 1, tuio_in_scale_y = 1, tuio_in_offset_x = 0, tuio_in_offset_y = 0;
    FLOAT32 tuio_in_blob_size_u = 1, tuio_in_blob_size_v = 1, tuio_in_blob_size_factor = 0.01f;
    FLOAT32 blob_size_u_used = 0, blob_size_v_used = 0;
    bool tuio_out = false;
    FLOAT32 tuio_out_factor_x = 1, tuio_out_factor_y = 1, tuio_out_offset_x = 0, tuio_out_offset_y = 0;
    INT32 net_verbose_in = 0;
    bool send_as_string = false;
    INT32 osc_dst = 1;
    o_str osc_header;
    INT32 net_silent_frame_nb = 0;
    INT32 frame_in = 0, frame_out = 0;
    INT32 id_next = 1;
    FLOAT32 model_size[3] = {1, 1, 1};
    bool mouse = false;
    FLOAT32 mouse_x = -42, mouse_y = -42;
    std::vector<c_blob_track> net_blobs[2];
    std::vector<c_blob_track>* net_blobs_ready = nullptr;
    std::vector<c_blob_track>* net_blobs_fill = &net_blobs[0];
    // A "/qvk/finger" frame newer than frame_in is being received: its sets
    // go to the fill list until its "frame_end".
    bool finger_frame_open = false;
    // The packet sizes the last send gave (-1: not sent whole).
    std::vector<INT32> net_sent_sizes;
    std::vector<c_blob_track> blobs;  // this frame's records; the mouse first when present
    std::deque<std::vector<c_blob_track>> history;  // newest at the back
    std::unordered_map<INT32, std::unique_ptr<std::pair<st_filter, st_filter>>> filters;
    bool color_auto = true;
    c_color_drawer color_drawer;
    FLOAT32 fixed_color[4] = {1, 1, 1, 1};
    FLOAT32 draw_z = 0, draw_z_start = 0, draw_z_step = 0;
    bool bounding_as_ellipse = false;
    FLOAT32 bounding_size_factor = 1;
    bool contour_with_quad = false;
    INT32 draw_mode = 1;  // 0 TRACKING_ALL, 1 TRACKING, 2 LAST
    FLOAT32 min_dist = 0, reject_dist = 1;
    INT32 blob_max_nb = 32, ghost_frame_nb = 1, frames_nb = 2;
    INT32 draw_frame_nb = 0;
    INT32 frames_nb_to_draw = 1;
    FLOAT32 segment_alpha = 0, contour_alpha = 0, bounding_alpha = 0;
    INT32 touch_id[EVENT_MAX] = {};
    INT32 untouch_id[EVENT_MAX] = {};
    INT32 touch_event_nb = 0, untouch_event_nb = 0;
    FLOAT32 filter = 0, filter_x = 0, filter_y = 0;
    FLOAT32 filter_x_used = 0, filter_y_used = 0;
    bool matrix_use = true, use_predicted_pos = false, use_squared_dist = true;
    st_blob_out blob_out[OUT_NB];
    INT32 blob_nb = 0;
    bool read_bdd_img_contour_as_src = true, read_bdd_blob_as_src = false;
    c_tracking_matrix matrix;

private:
    void restart();
    void local_branch(INT32* room);
    void network_branch(INT32* room);
    std::vector<FLOAT32> point_cache;
};
