#pragma once
// c_shader_master: the shader master: the single object that holds the shader settings of the
// GL layer.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_shader_master : public c_obj_ui {
public:
    explicit c_shader_master(c_factory_base* factory = get_factory());
    ~c_shader_master() override;
    // Registry name "shader_master", label "Shader Master", extension "shader_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_shader_master* instance;
};
