#pragma once
// c_bdd_img_cv_back_segm: separates a moving foreground from a learned
// background in a stream of source images (MOG2 on the processor; MOG and
// the GPU form of MOG2 need CUDA, which this build does not have). Writes
// the foreground mask, and on request the learned background and the
// source under the mask, into the 2D bank. View thread only.
#include <memory>

#include "bdd/image/bdd_img.h"

class c_bdd_img_cv_back_segm : public c_bdd_img {
public:
    explicit c_bdd_img_cv_back_segm(c_factory_base* factory = get_factory());
    ~c_bdd_img_cv_back_segm() override;
    // "bdd_img_cv_back_segm" ("Image OpenCV Background Segmentation", sub
    // menu "Image").
    static c_factory_base* get_factory();

    void update() override;
    void draw() override {}
    void param_bind() override;

    static constexpr INT32 PARAM_NB = 59;
    enum algorithm_kind : INT32 { MOG = 0, MOG2 = 1, GMG = 2, FGD_STAT = 3 };

    // Releases the subtractors and the model images; a null module is
    // reported (debug) and left.
    static void close(c_bdd_img_cv_back_segm* module);

    // The processor MOG2 subtractor's settings as made (false: none made);
    // either output may be null.
    bool mog2_cpu_made(INT32* history, FLOAT64* var_threshold) const;
    // Counts the processor MOG2 subtractors made (a remake adds one).
    INT32 mog2_cpu_made_nb = 0;

    INT32 algorithm = MOG;
    bool background_reset = false;  // one-shot: cleared after every update
    bool background_enable = true;
    INT32 background_img_dst = -2;  // -1 image_dst_base, -2 not written
    bool foreground_enable = true;
    INT32 foreground_img_dst = -2;
    bool mog_gpu = false;
    INT32 mog_gaussian_nb = 2;
    FLOAT32 mog_learning_rate = 1, mog_var_threshold = 1, mog_background_ratio = 1, mog_noise_sigma = 1;
    INT32 mog_history = 10;
    bool mog2_gpu = false;
    INT32 mog2_gaussian_nb = 2;
    FLOAT32 mog2_learning_rate = 1, mog2_var_threshold = 1;
    INT32 mog2_history = 10;
    // Kept and saved; no subtractor of this build takes them.
    bool gmg_gpu = false;
    INT32 gmg_max_feature = 80;
    FLOAT32 gmg_learning_rate = 0;
    INT32 gmg_num_initialization_frames = 10, gmg_quantization_levels = 10;
    FLOAT32 gmg_background_prior = 1, gmg_decision_threshold = 1;
    INT32 gmg_smoothing_radius = 10;
    bool gmg_update_background = false;
    INT32 fgf_out_channel = 3;

    static const c_param_def* param_table();

private:
    struct work;  // the subtractor and the result images
    std::unique_ptr<work> w;
    void process_cpu();
    void process_cuda();
};
