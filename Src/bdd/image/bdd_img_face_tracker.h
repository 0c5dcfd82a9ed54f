#pragma once
// c_bdd_img_face_tracker: the image module that finds faces in its source
// image, follows up to eight of them with 68 landmark points through its
// face tracker (face_tracker.h), draws them in its layer (points, outlines,
// numbers, a head cube), writes the landmark image to its destination slot
// and hands the smoothed points of one face to the point operations.
// View thread only.
#include <memory>

#include "bdd/image/bdd_img.h"

class c_face_tracker;
class c_speed;

class c_bdd_img_face_tracker : public c_bdd_img {
public:
    explicit c_bdd_img_face_tracker(c_factory_base* factory = get_factory());
    ~c_bdd_img_face_tracker() override;
    // "bdd_img_face_tracker" ("Image Face Tracker", sub menu "Image").
    static c_factory_base* get_factory();
    static const c_param_def* param_table();
    static constexpr INT32 PARAM_NB = 111;

    void update() override;
    void draw() override;
    void param_bind() override;
    void dealloc() override;
    // The dealloc of a module given by pointer; a null one is said (debug
    // line) and left.
    static void dealloc(c_bdd_img_face_tracker* module);
    bool get_class_flag() override { return true; }
    // Point datasets count from 1 (face records 0 onwards); 0 is none.
    INT32 get_point_dataset_nb() override;
    // False when n is above model_active_nb.
    bool set_point_dataset(INT32 n) override;
    INT32 get_point_nb() override;
    // The smoothed position (0..1) of point k of the chosen face; false and
    // zeros outside it.
    bool get_point(FLOAT32* xyz, INT32 k) override;

    // The frame's images and the tracker's work (in the update); false
    // when the working image has a channel count the module can't take.
    bool prepare_and_process();

    std::unique_ptr<c_face_tracker> face_tracker;
    std::unique_ptr<c_speed> meter_update;
    struct images_rec;  // depth, img_detect, img_work
    std::unique_ptr<images_rec> images;

    INT32 model_active_nb = 0;
    bool img_out_mark = false;
    bool draw_cube = false, draw_point = true, draw_face_2d = true, draw_face_3d = true, draw_face_number = false;
    FLOAT32 draw_face_number_size = 0.1f;
    INT32 point_dataset = 0;
    FLOAT32 model_scale[3] = {1, 1, 1};
    FLOAT32 detect_resize = 1;
    INT32 detect_size_x = 0, detect_size_y = 0;
    bool landmark_keep_rgb = false;
    FLOAT32 process_time = 0, detect_time = 0, landmark_time = 0;
    bool frame_done = false;  // a frame was processed: draw and points have something

private:
    void copy_model_scale();
    void draw_outline(const FLOAT64 (*points)[3], INT32 point_nb);
};
