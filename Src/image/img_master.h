#pragma once
// c_img_master: the image master: the single object that holds the settings of the image
// layer.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_img_master : public c_obj_ui {
public:
    explicit c_img_master(c_factory_base* factory = get_factory());
    ~c_img_master() override;
    // Registry name "img_master", label "Image Master", extension "img_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_img_master* instance;
};
