#pragma once
// c_bdd_img_proc: the module that fills an image from two 3D functions
// ("Image from fns"). It owns the two mix functions it samples; the
// sampling comes with its own code, until then it keeps the module base's
// update. View thread only.
#include <memory>

#include "bdd/bdd.h"

class c_fn_3d;

class c_bdd_img_proc : public c_bdd {
public:
    explicit c_bdd_img_proc(c_factory_base* factory = get_factory());
    ~c_bdd_img_proc() override;
    // Registry name "bdd_img_proc", label "Image from fns", sub menu "Image",
    // second name "Image_Proc", under "bdd".
    static c_factory_base* get_factory();
    void param_bind() override;

    std::unique_ptr<c_fn_3d> fn[2];
};
