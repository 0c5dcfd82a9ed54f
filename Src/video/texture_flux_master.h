#pragma once
// c_texture_flux_master: the texture-stream master: the single object that holds the settings of
// the texture streams.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them; the
// group "Convert..." holds the switches of the pixel-format conversions.
#include "object/obj_ui.h"

// Switches of the pixel-format conversions (group "Convert..."), read
// without a lock at every conversion; each starts at its initial value.
extern bool convert_to_rgb_fast;   // word-wise fast variants (on at start)
extern bool convert_use_SSE;       // allow the SSE variants (with the CPU's flag)
extern bool convert_use_SSE2;
extern bool convert_use_SSE3;
extern bool convert_use_AVX2;
extern INT32 convert_yuv_bt_conv;  // 0 full range, 1 BT.601, 2 BT.709
extern bool convert_timing_print;

class c_texture_flux_master : public c_obj_ui {
public:
    explicit c_texture_flux_master(c_factory_base* factory = get_factory());
    ~c_texture_flux_master() override;
    // Registry name "texture_flux_master", label "Texture Flux Master", extension "tex_flux_master".
    static c_factory_base* get_factory();

    void param_bind() override;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_texture_flux_master* instance;
};
