#pragma once
// The image-processing module classes of the "Image" sub menu whose
// processing comes with their own code: what a new object holds and what
// destroy releases; until their code lands each keeps its base's update and
// draw. Also the list of every image module class of this folder, building
// it registers them. View thread only.
#include <memory>
#include <vector>

#include "base/o_str.h"
#include "bdd/image/bdd_img.h"

class c_face_tracker;
class c_speed;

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

// Owns its face tracker (face_tracker.h), made with it, and a frame-time
// meter named "update" for its update; three working images, empty until
// the tracking code uses them.
class c_bdd_img_face_tracker : public c_bdd_img {
public:
    BDD_IMG_CATALOGUE_MEMBERS(c_bdd_img_face_tracker)
    struct working_images;  // one Mat and two UMat
    std::unique_ptr<working_images> images;
    std::unique_ptr<c_face_tracker> tracker;
    std::unique_ptr<c_speed> speed;
    // The engine settings.
    INT32 engine = 0;
    INT32 detect_resize = 0;
    INT32 landmark_resize = 0;
};

class c_bdd_img_mediapipe : public c_bdd_img {
public:
    BDD_IMG_CATALOGUE_MEMBERS(c_bdd_img_mediapipe)
    o_str results[4];
};

// The factories of every image module class of this folder (each built on
// first use), and their count.
c_factory_base* const* image_module_factories(INT32* count);
