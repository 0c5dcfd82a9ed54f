#pragma once
// c_xps: an XPS LED lighting object: the colours of the machine's lights. The
// preferences keep two: the lights while the program runs, and the lights
// it leaves when it ends (the "off" lights).
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "object/obj_ui.h"

class c_xps : public c_obj_ui {
public:
    explicit c_xps(c_factory_base* factory = get_factory());
    ~c_xps() override;
    // Registry name "xps", label "Xps LED", extension "xps".
    static c_factory_base* get_factory();

    // The two instances the preferences keep: the lights while the program
    // runs and the "off" lights. Set when the preferences create them,
    // null before and once each ends.
    static c_xps* instance;
    static c_xps* instance_off;
};
