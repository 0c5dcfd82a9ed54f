#pragma once
// c_tex_video_master: the video-texture master: the single object that holds the settings of
// the movie players and the video textures.
// It lives under the preference node and is saved and loaded with the user
// environment. Its twelve parameters are kept here for the video textures
// and movie players to read.
#include "object/obj_ui.h"

// The capture layer's verbose switch, which the row "verbose_capture"
// shows and sets: the program's start points it there; until then the row
// sets a switch of its own.
extern bool* tex_video_capture_verbose;

class c_tex_video_master : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 12;

    explicit c_tex_video_master(c_factory_base* factory = get_factory());
    ~c_tex_video_master() override;
    // Registry name "tex_video_master", label "Texture Video Master", extension "tex_video_master".
    static c_factory_base* get_factory();
    void param_bind() override;

    // Force-format index: 0 "Default", 1 "Mono Int8", 2 "Mono Int16",
    // 3 "RGB 24", 4 "RGBA", 5 "BGRA", 6 "RGBA Fp32", 7 "RGBA Fp16".
    INT32 force_format = 0;
    bool force_keep_on_cpu = false;
    bool flip_bgr = false;
    bool force_format_always = false;
    bool audio_allow = true;
    // Reader index by file extension: 0 "AVIFile", 1 "DirectShow",
    // 2 "Quicktime", 3 "FFMPEG", 4 "File Sequence", 5 "Unknown".
    INT32 reader_mp4 = 1;
    INT32 reader_mpg = 1;
    INT32 reader_mov = 1;
    INT32 get_reader_mov() const { return reader_mov; }
    INT32 get_reader_mpg() const { return reader_mpg; }
    INT32 get_reader_mp4() const { return reader_mp4; }
    bool src_aligned_4 = true;
    bool timing_print = false;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_tex_video_master* instance;
};
