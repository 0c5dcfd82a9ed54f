#pragma once
// c_snap: the film object. While it runs it drives the program clock with a
// fixed step between a start and a stop time; while it shoots it saves every
// drawn frame as a numbered image (the render side's snapshot_save), or takes
// one column of each frame into a panoramic image. It can load a numbered
// image sequence into the 2D bank frame by frame. One instance, made at
// start; updated by the frame start, shot by the frame end.
// View thread only.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_img_2d;

class c_snap : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 14;
    static constexpr INT32 TYPE_SIMPLE = 0;
    static constexpr INT32 TYPE_MULTIPLE = 1;
    static constexpr INT32 TYPE_PANORAMIC = 2;

    explicit c_snap(c_factory_base* factory = get_factory());
    ~c_snap() override;
    // Registry name "snap", label "Shoot", extension "snap".
    static c_factory_base* get_factory();

    void param_bind() override;
    void param_init_done() override;
    // Once per frame from the frame start (see the .cpp for the steps).
    void update() override;

    // Starts (asks the base name with the save dialog) or ends a shoot;
    // gives the new shooting state.
    bool set_shoot(bool on);
    // Saves the frame just drawn (nothing while Frame_index is 0 or less).
    void do_shoot(UINT32 read_buffer);
    // One clock step; the frame delta (0 on a restart).
    double advance_time();
    void restart();
    void set_frame_index(INT32 n);
    void arm_sound_stop();
    void toggle_shoot() { set_shoot(!shooting); }
    bool is_shooting() const { return shooting; }
    bool set_run(bool on);
    bool toggle_run() { return set_run(!run_state); }
    void rewind();
    void stop_shoot();
    void activate(bool on);
    bool is_active_flag() const { return _active != 0; }

    // Parameters (rows in order).
    bool Active = false;
    bool Run = false;
    bool Shoot = false;
    INT32 type = TYPE_SIMPLE;
    INT32 pano_size_x = 1024;
    FLOAT32 Line_pos = 0.5f;
    FLOAT32 Start = 123;
    FLOAT32 Stop = 1;
    FLOAT32 Step = 0.04f;
    INT32 Preroll = 0;
    FLOAT32 Current = 0;
    INT32 Frame_index = 0;
    bool load_frames = false;
    INT32 file_start_number = 1;

    bool shooting = false;
    bool run_state = false;
    bool sound_stop_armed = false;

    // The one instance (cleared by its destructor).
    static c_snap* instance;

    // Process-wide shoot state.
    static o_str base_name;              // chosen with the save dialog
    static c_img_2d* pano_image;         // the panoramic image under way
    static std::vector<UINT8> column;    // one column of the view, 4 bytes a row
    static INT32 column_index;           // next column of the panoramic image
    static double real_stamp;            // real seconds of the last stamp

    // The real time in seconds; tests set it to drive the clock.
    static double (*real_time_now)();
    // The base name of a new shoot: the save dialog for "Snapshot"; false
    // when no name was given. Tests set it.
    static bool (*ask_base_name)(o_str& name);
    // The height and column of the main view; tests set them.
    static INT32 (*view_height)();
    // The file name a frame is saved under, without extension.
    o_str frame_file_name() const;

private:
    void end_panoramic();
    void stamp_real();
    void print_run(bool on) const;
};

// The film object's entry points for the frame and the keyboard.
void snap_plug();
