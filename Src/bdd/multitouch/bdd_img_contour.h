#pragma once
// c_bdd_img_contour: the contour module. Each new 8-bit one-channel source
// frame it finds the contours (optionally thresholded first), measures each
// one (upright or rotated box, polygon, band centre), filters them by point
// count, area and size, and keeps the blobs that pass in blobs_kept (the
// others in blobs_discarded, for drawing) in model units. At each update it
// offers itself as a source to the blob module named transfer_bdd_target,
// which then copies the kept blobs. It can draw the outlines into an image
// of the bank and draws outlines, crosses, boxes and tags in GL.
// View thread only.
#include <memory>
#include <vector>

#include "base/o_str.h"
#include "bdd/image/bdd_img.h"
#include "bdd/point/blob.h"

// The pixel scale of the last processing and the image outlines go into.
struct st_contour_scale {
    FLOAT32 scale_x = 1, scale_y = 1;
    cv::UMat* draw_target = nullptr;
};

class c_bdd_img_contour : public c_bdd_img {
public:
    explicit c_bdd_img_contour(c_factory_base* factory = get_factory());
    ~c_bdd_img_contour() override;
    // Registry name "bdd_img_contour", label "Image Contour", sub menu "Image",
    // under "bdd_img". Creation switches "mono" on and locks it.
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 89;

    // The contour module that processed a new source frame last; null when none.
    static c_bdd_img_contour* current;

    void param_bind() override;
    void param_attach() override;
    void update() override;
    void draw() override;
    INT32 get_point_nb() override { return contour_point_nb; }
    // The first count outline points of the kept blobs, (x, y, 0) each;
    // false (nothing written) when they hold fewer.
    bool copy_points(FLOAT32* xyz, INT32 count) override;
    // Appends a mapped copy of every kept blob to a blob module's list (any
    // other receiver gets their boxes through take_blob).
    void transfer_blobs_to(c_bdd* destination, C_PCHAR class_text) override;

    // The kept blobs as a blob source: their number, and the blob at a
    // 0-based index (null outside the list).
    INT32 get_blob_nb() const { return static_cast<INT32>(blobs_kept.size()); }
    c_blob* get_blob(INT32 index);

    // The processing of one frame: drawing image, contour search, publishing.
    void process();
    // The contour search on the working image; false only for a working
    // image that is not 8-bit one-channel.
    bool find_blob_contour(INT32 mode, cv::UMat* draw_target);
    // Frees the drawing image and the scale record.
    void release();
    static void release(c_bdd_img_contour* module);
    // The destination module found last (by reference: null once it is gone).
    c_obj_ui* transfer_target() const;

    std::vector<c_blob> blobs_kept;       // passed every filter, in contour order
    std::vector<c_blob> blobs_discarded;  // refused by a filter (drawing only)
    std::unique_ptr<cv::UMat> draw_image;  // outlines drawn into it (draw_in_texture)
    std::unique_ptr<cv::UMat> threshold_image;  // the thresholded copy of the source
    std::unique_ptr<st_contour_scale> scale;
    FLOAT32 pixel_scale[2] = {1, 1};
    FLOAT32 model_size[3] = {1, 1, 1};
    FLOAT32 model_offset[3] = {-0.5f, -0.5f, 0};
    UINT64 transfer_target_ref = 0;  // object reference of the destination; 0: none
    bool new_frame = false;          // this update processed a new source frame

    // --- parameters
    bool draw_in_texture = false;
    INT32 contour_dst = -1;
    bool contour_dst_clear = true;
    INT32 band_nb = 0;
    FLOAT32 threshold = 0;
    INT32 contour_mode = 1;
    bool blob_point_nb_filter = false;
    INT32 blob_point_nb_min = 1, blob_point_nb_max = 10;
    bool blob_area_filter = false;
    FLOAT32 blob_area_min = 0, blob_area_max = 1;
    bool blob_size_x_filter = false;
    FLOAT32 blob_size_x_min = 0, blob_size_x_max = 1;
    bool blob_size_y_filter = false;
    FLOAT32 blob_size_y_min = 0, blob_size_y_max = 1;
    bool contour_wanted = true;
    bool polygon_approximation = false;
    FLOAT32 polygon_approximation_factor = 0.02f;
    bool bounding_find_angle = false;
    bool bounding_find_y_max = false;
    FLOAT32 bounding_find_y_max_distance = 0.1f;
    INT32 contour_discarded_nb = 0, contour_nb = 0, contour_point_nb = 0;
    FLOAT32 center[3] = {0, 0, 0};
    bool center_draw_discarded = false, center_draw = false;
    FLOAT32 center_draw_size = 1;
    bool contour_draw_discarded = false, contour_draw = false;
    FLOAT32 contour_draw_alpha = 1;
    bool contour_draw_as_quad = false;
    bool bounding_draw = false;
    FLOAT32 bounding_draw_alpha = 1;
    FLOAT32 bounding_draw_size_u = 1, bounding_draw_size_v = 1, bounding_draw_size_factor = 1;
    bool bounding_draw_ellipse = false;
    bool fiducial_active = false;
    FLOAT32 fiducial_size_min = 200;
    INT32 fiducial_discarded_nb = 0, fiducial_kept_nb = 0;
    bool fiducial_draw = false;
    o_str transfer_bdd_target;
    FLOAT32 transfer_center[3] = {0, 0, 0};
    FLOAT32 transfer_size[3] = {1, 1, 1};
    FLOAT32 transfer_size_factor = 1;

private:
    void offer_to_destination();
};
