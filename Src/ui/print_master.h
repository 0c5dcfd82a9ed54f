#pragma once
// c_print_master: the print master: the single object that holds the settings of printing
// on paper; its update runs at every frame end.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_print_master : public c_obj_ui {
public:
    explicit c_print_master(c_factory_base* factory = get_factory());
    ~c_print_master() override;
    // Registry name "print_master", label "Print Master", extension "print_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_print_master* instance;
};
