// c_tex_video_master: the single object with the settings of the movie
// players and video textures, saved with the user environment.
// View thread only.
#include "video/tex_video_master.h"

#include "object/factory.h"

c_tex_video_master* c_tex_video_master::instance = nullptr;

c_factory_base* c_tex_video_master::get_factory()
{
    static c_factory<c_tex_video_master> factory("tex_video_master", c_obj_ui::get_factory(),
                                                 "Texture Video Master", "tex_video_master", nullptr);
    return &factory;
}

c_tex_video_master::c_tex_video_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_tex_video_master::~c_tex_video_master()
{
    if (instance == this)
        instance = nullptr;
}
