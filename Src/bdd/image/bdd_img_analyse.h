#pragma once
// c_bdd_img_analyse: measures one area of an 8-bit bank image each time the
// image changes: the weighted centre and share of the pixels whose chosen
// component lies in a band (coverage), the rectangle holding them, or the
// position and value of the brightest pixel. Results are locked rows that
// scripts and the network read. Its draw marks the area and what it found.
// CPU pixels only; view thread only.
#include "bdd/image/bdd_img.h"

class c_img_2d;

class c_bdd_img_analyse : public c_bdd_img_base {
public:
    explicit c_bdd_img_analyse(c_factory_base* factory = get_factory());
    ~c_bdd_img_analyse() override;
    // "bdd_img_analyse" ("Image analyse", sub menu "Image", under "bdd_img_base").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 57;

    void update() override;
    void draw() override;
    void param_attach() override;

    // The coverage or rectangle measure of the area; false when the image's
    // format has no such component.
    bool analyse_area(const c_img_2d* image, INT32 component);
    // The brightest pixel of the area; false likewise.
    bool find_max_in_area(const c_img_2d* image, INT32 component);

    // The area from the begin, end and size rows (the derived row written
    // back), in image fractions.
    void derive_area();

    // --- rows
    INT32 bind_out = 0;
    bool force_compute = false;
    INT32 image_component = 0;
    FLOAT32 begin_u = 0, begin_v = 0, end_u = 1, end_v = 1;
    bool by_size = false;
    FLOAT32 size_u = 1, size_v = 1;
    bool discrete = false;
    INT32 discrete_skip_line = 3;
    bool draw_texture = false, draw_frame = false, draw_frame_in = true, draw_corosshair = true, draw_center = true;
    bool find_rect = false;
    FLOAT32 threshold = 0, threshold_max = 1, coverage_min = 0, coverage_max = 1;
    FLOAT32 out_coverage_raw = 0, out_coverage = 0, out_center_u = 0, out_center_v = 0;
    FLOAT32 out_min_u = 0, out_min_v = 0, out_max_u = 0, out_max_v = 0, out_size_u = 0, out_size_v = 0;
    INT32 out_min_x = 0, out_min_y = 0, out_max_x = 0, out_max_y = 0, out_size_x = 0, out_size_y = 0;
    bool find_max = false;
    FLOAT32 find_max_skew_y = 0.1f, find_max_refine_range = 0.1f;
    FLOAT32 max_u = 0, max_v = 0, max_grey = 0, max_coverage = 0;

    // --- state
    UINT32 last_unique_id = 0;
    FLOAT32 area_left = 0, area_top = 0, area_width = 1, area_height = 1;
};
