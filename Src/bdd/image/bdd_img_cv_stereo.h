#pragma once
// c_bdd_img_cv_stereo: a disparity (depth) image from two bank images, the
// left view (the source) and the right view (image_b), by block matching or
// semi-global block matching on the processor; the three CUDA matchers and
// the CUDA-only steps (bilateral filter, colouring) are compiled out, as this
// build links no CUDA module. The raw disparity passes the optional steps
// (speckles, 8 bits, normalisation, a band threshold, resize, inpainting)
// and goes to image_dst_base. Each step is timed. View thread only.
#include <memory>

#include "bdd/image/bdd_img.h"

class c_speed;

// A number of disparities made a multiple of 16: a positive one upwards
// (20 -> 32), a negative one towards zero (-20 -> -16), 0 stays; one past
// the largest multiple a 32-bit count holds gives that multiple.
INT32 stereo_round_disparities(INT32 value);
// Block size of the block matchers: `asked`, or 9 for 0; at most the view's
// width and height; made odd by adding 1 (by taking 1 off when that would
// pass the smaller side).
INT32 stereo_bm_block_size(INT32 asked, INT32 width, INT32 height);
// Block size of the semi-global matcher: `asked`, or 3 below 1; at most the
// view's width and height.
INT32 stereo_sgbm_block_size(INT32 asked, INT32 width, INT32 height);
// Number of disparities of the semi-global matcher: `asked` made a multiple
// of 16, at most the view's width made one (more disparities than columns
// find nothing more, and the matcher's buffers grow with them).
INT32 stereo_sgbm_disparities(INT32 asked, INT32 width);
// A smoothness penalty of the semi-global matcher, factor x channels x
// block x block, at most the largest 32-bit count.
INT32 stereo_sgbm_penalty(INT32 factor, INT32 channels, INT32 block);
// A size scaled by two factors, rounded down and at least 2 x 2.
void stereo_scaled_size(INT32 width, INT32 height, FLOAT64 fx, FLOAT64 fy, INT32* out_width, INT32* out_height);
// Keeps the values above `low` and not above `high` (others become 0) of
// an 8-bit image; with `stretch`, the band is then stretched to 0..255.
void stereo_band_threshold(const cv::UMat& source, cv::UMat& band, cv::UMat& result, INT32 low, INT32 high,
                           bool stretch);
// Fills the pixels of `image` equal to `no_depth` from an inpainting of the
// image scaled by (fx, fy) (at least 2 x 2); every other pixel stays.
void stereo_inpaint_holes(cv::UMat& image, FLOAT64 fx, FLOAT64 fy, INT32 no_depth);

class c_bdd_img_cv_stereo : public c_bdd_img {
public:
    explicit c_bdd_img_cv_stereo(c_factory_base* factory = get_factory());
    ~c_bdd_img_cv_stereo() override;
    // "bdd_img_cv_stereo" ("Image OpenCV Stereo", sub menu "Image").
    static c_factory_base* get_factory();

    void update() override;
    void draw() override {}
    void param_bind() override;

    static constexpr INT32 PARAM_NB = 112;
    enum type_kind : INT32 { BM = 0, BM_GPU = 1, CSBP_GPU = 2, BP_GPU = 3, SGBM = 4 };

    // Releases the step images, the matchers and the meters; a null module
    // is reported (debug) and left.
    static void close(c_bdd_img_cv_stereo* module);

    // The settings the matchers hold now (false: that matcher is not made).
    bool bm_settings(INT32* block_size, INT32* disparities) const;
    bool sgbm_settings(INT32* block_size, INT32* p1, INT32* p2, INT32* disparities) const;
    // The number of disparities of the last matching (0 when none ran).
    INT32 last_disparities = 0;

    bool normalize = false;
    bool colored_disparity = false;
    INT32 type = BM_GPU;
    bool resize_disparity = false;
    FLOAT32 disparity_resize_x = 1, disparity_resize_y = 1;  // rows resize_size_x, resize_size_y
    INT32 target_x = 0, target_y = 0;                        // size of the resize step
    FLOAT32 process_time = 0, process_fps = 0;
    bool bilateral_filter = false;
    INT32 bilateral_nb_disparities = 80, bilateral_size = 5, bilateral_nb_iter = 3;
    FLOAT32 bilateral_edge_threshold = 1, bilateral_max_disc_threshold = 1, bilateral_sigma_range = 1;
    bool threshold = false;
    INT32 threshold_min = 0, threshold_max = 255;
    bool threshold_normalize = false;
    bool speckle_filter = false;
    INT32 speckle_filter_value = 255, speckle_filter_max_size = 1, speckle_filter_max_diff = 1;
    bool inpaint_smooth = false;
    FLOAT32 inpaint_smooth_size_x = 0.2f, inpaint_smooth_size_y = 0.2f;
    INT32 inpaint_smooth_no_depth = 255;
    INT32 bm_type = 0, bm_preset = 0, bm_preset_made = 0, bm_pre_filter_type = 0, bm_pre_filter_size = 11;
    INT32 bm_pre_filter_cap = 5, bm_sad_window_size = 11, bm_min_disparity = 10, bm_num_of_disparities = 80;
    INT32 bm_texture_threshold = 1, bm_uniqueness_ratio = 1, bm_speckle_window_size = 1, bm_speckle_range = 1;
    bool bm_try_smaller_windows = false;
    INT32 bm_gpu_preset = 0, bm_gpu_nb_disparities = 80, bm_gpu_win_size = 10;
    FLOAT32 bm_average_tex_threshold = 1;
    INT32 csbp_gpu_type = 0;
    bool csbp_estimate_param_trig = false;
    INT32 csbp_nb_disparities = 80, csbp_nb_bp_iteration = 10, csbp_nb_of_levels = 8, csbp_nb_active_disparity = 10;
    FLOAT32 csbp_truncation_data_cost = 1, csbp_data_weight = 1, csbp_truncation_discontinuity_cost = 1;
    FLOAT32 csbp_discontinuity_single_jump = 1;
    INT32 csbp_min_disparity_threshold = 10;
    bool csbp_use_global_minimum_data_cost = false;
    INT32 bp_gpu_type = 0, bp_gpu_nb_disparities = 80, bp_gpu_nb_bp_iteration = 10, bp_gpu_nb_of_levels = 10;
    FLOAT32 bp_gpu_truncation_data_cost = 1, bp_gpu_data_weight = 1, bp_gpu_truncation_discontinuity_cost = 1;
    FLOAT32 bp_gpu_discontinuity_single_jump = 1;
    INT32 sgbm_pre_filter_cap = 5, sgbm_sad_window_size = 11, sgbm_min_disparity = 10,
          sgbm_num_of_disparities = 80;
    INT32 sgbm_uniqueness_ratio = 1, sgbm_speckle_window_size = 1, sgbm_speckle_range = 1,
          sgbm_disp12_max_diff = 1;
    bool sgbm_full_dp = false;

    static const c_param_def* param_table();

private:
    struct work;  // matchers and step images
    std::unique_ptr<work> w;
    enum meter_kind : INT32 { M_UPDATE, M_STEREO, M_BILATERAL, M_NORMALIZE, M_THRESHOLD, M_COLOR, M_INPAINT,
                              M_SPECKLES, METER_NB };
    std::unique_ptr<c_speed> meters[METER_NB];
    void process_cpu();
    // The matchers: the number of disparities n (0 when none ran); the
    // disparity in sixteenths is left in the work's matcher output.
    INT32 match_bm();
    INT32 match_sgbm();
    void set_comments();
};
