#pragma once
// c_texture_flux_master: the texture-stream master: the single object that holds the settings of
// the texture streams: the pixel-buffer pool, the pixel-format conversions,
// the read-back of frame buffers and the frame streams' traces.
// It lives under the preference node and is saved and loaded with the user
// environment. Its frame update allocates the pixel-buffer pool once, the
// first frame pbo_use is on. View thread, except the fields the frame
// streams read (and image_flux_lock_fail, raised by the rings' producers).
#include <atomic>

#include "object/obj_ui.h"

// Switches of the pixel-format conversions (group "Convert..."), read
// without a lock at every conversion; each starts at its initial value.
extern bool convert_to_rgb_fast;    // word-wise fast variants (on at start)
extern bool convert_use_SSE;        // allow the SSE variants (with the CPU's flag)
extern bool convert_use_SSE2;
extern bool convert_use_SSE3;
extern bool convert_use_AVX2;       // stored only
extern UINT32 convert_yuv_bt_conv;  // 0 "None", 1 "BT601", 2 "BT709"
extern bool convert_timing_print;   // frame streams print each conversion's time

class c_texture_flux_master : public c_obj_ui {
public:
    explicit c_texture_flux_master(c_factory_base* factory = get_factory());
    ~c_texture_flux_master() override;
    // Registry name "texture_flux_master", label "Texture Flux Master", extension "tex_flux_master".
    static c_factory_base* get_factory();

    // The frame update: the pool with pbo_requested_nb slots the first time
    // pbo_use is on; later changes wait for the next run.
    void update() override;
    void param_bind() override;
    INT32 load_do_after(C_PCHAR fname) override;

    static constexpr INT32 PARAM_NB = 29;

    bool pool_ready = false;              // the pool was allocated (not a parameter)
    bool pbo_use = false;                 // images reach textures through pixel buffers
    INT32 pbo_requested_nb = 0;           // pool slots to allocate
    bool pbo_unique_by_tex_video = false; // stored only
    bool move_to_gpu_flip_bgr = false;    // stored only
    bool move_to_gpu_force_32bits = false;  // stored only
    bool verbose = false;                 // frame streams print their source-buffer lines
    // Frames the image rings dropped: rings of several streams raise it
    // under their own mutexes, so it is counted atomically.
    std::atomic<INT32> image_flux_lock_fail{0};
    bool image_flux_lock_fail_verbose = false;  // each drop prints a line

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_texture_flux_master* instance;
};

// The frame start's step: the instance's frame update (nothing without one).
void texture_flux_frame_update();

// Sets the preferences' entries (pref_masters) of the video-texture master
// and of this master, so that the preferences' start makes, saves and loads
// them. Called by the program's start. (Defined in video_pref_plug.cpp.)
void video_pref_masters_plug();
