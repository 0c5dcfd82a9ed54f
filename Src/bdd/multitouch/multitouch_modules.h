#pragma once
// The module classes of the multitouch folder: the camera multitouch image
// module, and the list of every class of the folder (contour, blob tracking,
// TUIO, camera multitouch), building it registers them.
//
// c_bdd_img_cv_multitouch prepares camera images for blob detection: the
// working image of its base runs through a fixed chain of optional stages
// (invert, smooth, remanence, agitation, background, Laplacian, Sobel, frame
// difference, erosion and dilation, optical flow, brightness/contrast, second
// smooth, high-pass, output brightness/contrast, rectify threshold); each
// stage may publish its result into a bank slot, the end of the chain goes
// to image_dst_base. The CUDA forms are not built: without a device
// opencv_cuda_use stays off and every stage runs on transparent matrices.
// View thread only.
#include <memory>

#include "base/o_str.h"
#include "bdd/image/bdd_img.h"

class c_img_2d;

class c_bdd_img_cv_multitouch : public c_bdd_img {
public:
    explicit c_bdd_img_cv_multitouch(c_factory_base* factory = get_factory());
    ~c_bdd_img_cv_multitouch() override;
    // Registry name "bdd_img_cv_multitouch", label "Image CV MultiTouch",
    // sub menu "Image", under "bdd_img".
    static c_factory_base* get_factory();
    static const c_param_def* param_table();
    static constexpr INT32 PARAM_NB = 134;

    void update() override;
    void draw() override {}
    void param_bind() override;
    // Frees every working matrix and previous frame; the background is
    // learned again from the next frame.
    void dealloc();
    // The stage chain on the current working image, then the final publish;
    // an OpenCV exception ends the frame's chain.
    void process();

    // --- stages (each reads and replaces the working image)
    void do_invert();
    // False when the stage skipped (float image): nothing is published.
    bool do_smooth(INT32 method, INT32 size_x, INT32 size_y, bool second);
    void do_remanence_stage();
    void do_remanence();
    void do_remanence_max_wux();
    bool update_img_ref();
    void do_agitation();
    void do_background();
    void do_laplace();
    void do_sobel();
    void do_diff();
    void do_erode();
    void do_dilate();
    void do_optical_flow();
    void optical_flow_keep_prev();
    void do_brightness_contrast(bool out, FLOAT32 min, FLOAT32 max);
    void make_bc_lut(FLOAT32 min, FLOAT32 max);
    void do_highpass();
    void do_rectify();
    // The working matrix now in use (null before a source).
    const cv::UMat* working() const { return _src_cur; }

    // --- parameters (rows 27 to 133)
    bool invert = false;
    INT32 invert_image_dst = -1;
    bool smooth = false;
    INT32 smooth_image_dst = -1, smooth_method = 3, smooth_size_x = 3, smooth_size_y = 3;
    bool remanence = false, remanence_max_wux = false;
    INT32 remanence_image_dst = -1;
    bool remanence_image_ref = false;
    INT32 remanence_image_ref_src = 0;
    bool remanence_save_trig = false;
    o_str remanence_save_filename;
    bool remanence_restart_trig = false, remanence_accumulate_max = false, remanence_accumulate_min = false;
    bool remanence_accumulate = true;
    FLOAT32 remanence_time = 1;
    bool remanence_diff = false;
    INT32 remanence_diff_method = 1;
    FLOAT32 remanence_diff_min = 0, remanence_diff_factor = 1;
    INT32 remanence_max_found = 0;
    bool agitation = false;
    FLOAT32 grey_average = 0, agitation_result = 0;
    bool background = false;
    INT32 background_image_dst = -1;
    bool background_reset = false, background_absolute = false, background_divide = false;
    FLOAT32 background_divide_add = 1, background_divide_factor = 1;
    bool laplace = false;
    INT32 laplace_image_dst = -1, laplace_size = 3;
    bool sobel = false;
    INT32 sobel_image_dst = -1, sobel_dx = 1, sobel_dy = 1, sobel_aperture = 1;
    bool bc = false;
    INT32 bc_image_dst = -1;
    FLOAT32 bc_min = 0, bc_max = 1;
    bool diff = false;
    INT32 diff_method = 1;
    bool erode_first = false, dilate = false;
    INT32 dilate_image_dst = -1, dilate_pass = 1;
    bool erode = false;
    INT32 erode_image_dst = -1, erode_pass = 1;
    bool optical_flow = false;
    INT32 optical_flow_image_dst = -1;
    FLOAT32 optical_flow_pyr_scale = 0.5f;
    INT32 optical_flow_levels = 5, optical_flow_winsize = 13, optical_flow_iters = 10, optical_flow_poly_n = 1;
    FLOAT32 optical_flow_poly_sigma = 1.1f;
    bool optical_flow_initial_flow = false, optical_flow_gaussian = false, optical_flow_convert = false;
    bool smooth2 = false;
    INT32 smooth2_image_dst = -1, smooth2_method = 2, smooth2_size_x = 3, smooth2_size_y = 3;
    bool highpass = false;
    INT32 highpass_image_dst = -1;
    bool highpass_simple = false;
    INT32 highpass_simple_smooth_method = 2, highpass_simple_smooth_size = 0;
    INT32 highpass_simple_noise_method = 2, highpass_simple_noise_size = 0;
    bool highpass_erode_dilate = false;
    INT32 highpass_filter = 0, highpass_scale = 0;
    bool bc_out = false;
    INT32 bc_out_image_dst = -1;
    FLOAT32 bc_out_min = 0, bc_out_max = 1;
    bool rectify = false;
    INT32 rectify_image_dst = -1;
    bool rectify_auto_trig = false;
    FLOAT32 rectify_level = 0;
    bool rectify_max = false;
    FLOAT32 rectify_max_level = 1;
    bool rectify_inverse = false;

    // --- state kept between frames
    INT32 remanence_ref_id = 0;
    FLOAT64 remanence_time_now = 0, remanence_time_prev = 0;
    std::unique_ptr<c_img_2d> remanence_prev1, remanence_prev2, agitation_prev;
    struct stage_mats;  // every stage's matrices
    std::unique_ptr<stage_mats> stages;
};

// The factories of every module class of this folder (each built on first
// use), and their count.
c_factory_base* const* multitouch_module_factories(INT32* count);
