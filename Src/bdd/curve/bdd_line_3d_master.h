#pragma once
// c_bdd_line_3d_master: the 3D line master: the single object that holds the shared settings of
// the networked 3D lines.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_bdd_line_3d_master : public c_obj_ui {
public:
    explicit c_bdd_line_3d_master(c_factory_base* factory = get_factory());
    ~c_bdd_line_3d_master() override;
    // Registry name "bdd_line_3d_master", label "Bdd Line Master", extension "bdd_line_3d_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_bdd_line_3d_master* instance;
};
