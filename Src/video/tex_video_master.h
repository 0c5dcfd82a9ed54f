#pragma once
// c_tex_video_master: the video-texture master: the single object that holds the settings of
// the movie players and the video textures.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_tex_video_master : public c_obj_ui {
public:
    explicit c_tex_video_master(c_factory_base* factory = get_factory());
    ~c_tex_video_master() override;
    // Registry name "tex_video_master", label "Texture Video Master", extension "tex_video_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_tex_video_master* instance;
};
