#pragma once
// c_power_master: the power master: the single object that holds the settings of the
// machine's sleep, display power and shutdown.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_power_master : public c_obj_ui {
public:
    explicit c_power_master(c_factory_base* factory = get_factory());
    ~c_power_master() override;
    // Registry name "power_master", label "Power Master", extension "power_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_power_master* instance;
};
