#pragma once
// c_bdd_img_smooth: smooths the source bank image on classic image headers
// (the five classic filters, a horizontal range filter and a grow filter)
// into one bank slot, then maps a range of levels through an 8-bit lookup
// table into another. Processor only. View thread only.
#include "bdd/image/bdd_img.h"
#include "bdd/image/cv_ipl.h"

struct CvMat;

class c_bdd_img_smooth : public c_bdd_img {
public:
    explicit c_bdd_img_smooth(c_factory_base* factory = get_factory());
    ~c_bdd_img_smooth() override;
    // "bdd_img_smooth" ("Image Smooth", sub menu "Image").
    static c_factory_base* get_factory();

    void update() override;
    void draw() override {}
    void param_bind() override;

    static constexpr INT32 PARAM_NB = 36;
    enum smooth_method_kind : INT32 { MIN_X = 5, MAX_X = 6, GROW = 7 };

    void process();
    // False when the destination was not written (a refusal prints why).
    bool filter(c_img_ipl* source, c_img_ipl* destination);
    bool range_x(c_img_ipl* source, c_img_ipl* destination);
    bool grow(c_img_ipl* source, c_img_ipl* destination);
    void apply_lut(c_img_ipl* source, c_img_ipl* destination);

    INT32 smooth_image_dst = 0;
    c_img_ipl smooth_view;
    bool smooth = true;
    INT32 smooth_method = 2;
    INT32 smooth_size_x = 3, smooth_size_y = 3;
    bool bc = false;
    INT32 bc_image_dst = 0;
    c_img_ipl bc_view;
    FLOAT32 bc_min = 0, bc_max = 1;
    FLOAT32 built_min = 0, built_max = 0;
    bool table_built = false;
    UINT8 table[256] = {};
    CvMat* table_header = nullptr;

    static const c_param_def* param_table();
};
