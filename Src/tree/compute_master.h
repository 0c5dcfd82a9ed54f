#pragma once
// c_compute_master: the compute master: the single object that holds the settings of the
// compute work of the modules.
// It lives under the preference node and is saved and loaded with the user
// environment. Its parameters come with the subsystem that reads them.
#include "base/parallel.h"
#include "object/obj_ui.h"

class c_compute_master : public c_obj_ui {
public:
    explicit c_compute_master(c_factory_base* factory = get_factory());
    ~c_compute_master() override;
    // Registry name "compute_master", label "Compute Master", extension "compute_master".
    static c_factory_base* get_factory();

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_compute_master* instance;

    // The concurrency value and its text.
    INT32 concurrency = 0;
    o_str concurrency_text;
};
