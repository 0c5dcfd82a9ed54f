#pragma once
// The module classes of the multitouch folder: the camera multitouch image
// module (its processing comes with its own code; until then it keeps its
// base's update), and the list of every class of the folder (contour, blob
// tracking, TUIO, camera multitouch), building it registers them.
// View thread only.
#include "bdd/image/bdd_img.h"

class c_bdd_img_cv_multitouch : public c_bdd_img {
public:
    explicit c_bdd_img_cv_multitouch(c_factory_base* factory = get_factory());
    ~c_bdd_img_cv_multitouch() override;
    // Registry name "bdd_img_cv_multitouch", label "Image CV MultiTouch",
    // sub menu "Image", under "bdd_img".
    static c_factory_base* get_factory();
    void param_bind() override;
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* multitouch_module_factories(INT32* count);
