#pragma once
// The image-processing module classes of the "Image" sub menu whose
// processing comes with their own code: what a new object holds and what
// destroy releases; until their code lands each keeps its base's update and
// draw. Also the list of every image module class of this folder, building
// it registers them. View thread only.
#include "bdd/image/bdd_img.h"

#define BDD_IMG_CATALOGUE_MEMBERS(cls)                      \
    explicit cls(c_factory_base* factory = get_factory()); \
    ~cls() override;                                       \
    static c_factory_base* get_factory();                  \
    void param_bind() override;

// Registers under "bdd_img_cv_writer".
class c_bdd_img_cv_mov_writer : public c_bdd_img {
public:
    BDD_IMG_CATALOGUE_MEMBERS(c_bdd_img_cv_mov_writer)
};

// The factories of every image module class of this folder (each built on
// first use), and their count.
c_factory_base* const* image_module_factories(INT32* count);
