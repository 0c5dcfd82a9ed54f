#pragma once
// c_img_master: the image master: the single object that holds the settings of the image
// layer (image libraries, TGA reading, freeing or compressing textures once
// on the GPU, the loader threads of the two global image banks, rescale on
// load, image exchange over the network, the reports of unimplemented cases,
// and the OpenCV settings). It lives under the preference node and is saved
// and loaded with the user environment. Its settings are plain values read
// without a lock by the image code on any thread; they are written on the
// view thread.
#include "base/o_str.h"
#include "object/obj_ui.h"

class c_img_master : public c_obj_ui {
public:
    explicit c_img_master(c_factory_base* factory = get_factory());
    ~c_img_master() override;
    // Registry name "img_master", label "Image Master", extension "img_master".
    static c_factory_base* get_factory();

    // Parameters 1 .. 49 to the master's fields and the process-wide settings.
    void param_bind() override;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_img_master* instance;

    bool bdd_img_force_compute = false;
    bool tga_read_custom = false;
    bool read_rgb_add_alpha = false;
    bool read_bgr_keep = false;
    bool compress_read = false;
    bool compress_write = false;
    bool scale_on_load_active = false;
    bool scale_on_load_save = false;
    INT32 scale_on_load_size_min = 512;
    FLOAT32 scale_on_load_factor = 1.0f;
    o_str scale_on_load_path;
    bool memory_check_after_read = false;
    bool unimplemented_verbose = true;
    bool unimplemented_break = false;
    bool net_in_active = true;
    bool net_in_update_continuous = false;
    bool net_out_active = true;
    INT32 net_out_blk_size_max = 32768;
};

// The master's settings as the image code reads them: the master's value,
// or its initial value while no master exists.
bool img_unimplemented_verbose();
bool img_unimplemented_break();
bool img_compress_write();
