#pragma once
// c_texture_flux_master: the texture-stream master: the single object that holds the settings of
// the texture streams.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_texture_flux_master : public c_obj_ui {
public:
    explicit c_texture_flux_master(c_factory_base* factory = get_factory());
    ~c_texture_flux_master() override;
    // Registry name "texture_flux_master", label "Texture Flux Master", extension "tex_flux_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_texture_flux_master* instance;
};
