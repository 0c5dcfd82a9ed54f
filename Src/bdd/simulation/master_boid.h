#pragma once
// c_master_boid: the boid master: the single object that holds the shared settings of the
// boid flocks.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_master_boid : public c_obj_ui {
public:
    explicit c_master_boid(c_factory_base* factory = get_factory());
    ~c_master_boid() override;
    // Registry name "master_boid", label "Master Boid", extension "master_boid".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_master_boid* instance;
};
