#pragma once
// c_bdd_img_cv_mix: mixes two bank images (source A and source B of its
// base) pixel by pixel with one of eight operations (weighted sum, absolute
// difference, both differences, minimum, maximum, product, quotient) into
// image_dst_base. View thread only.
#include <memory>

#include "bdd/image/bdd_img.h"

class c_bdd_img_cv_mix : public c_bdd_img {
public:
    explicit c_bdd_img_cv_mix(c_factory_base* factory = get_factory());
    ~c_bdd_img_cv_mix() override;
    // "bdd_img_cv_mix" ("Image OpenCV Mix", sub menu "Image").
    static c_factory_base* get_factory();

    void update() override;
    void draw() override {}
    void param_bind() override;
    // Releases both result matrices (a null module is reported).
    static void close(c_bdd_img_cv_mix* module);

    static constexpr INT32 PARAM_NB = 38;
    enum mix_kind : INT32 { ADD, ABS_A_B, A_B, B_A, MIN, MAX, MUL, DIV };

    // The operation on the chosen path, then the destination write.
    void mix();
    // The operation on transparent matrices; true.
    bool do_mix_cpu(const cv::UMat& first, const cv::UMat& second, cv::UMat& result);

    INT32 mix_method = ADD;
    FLOAT32 factor_a = 1, factor_b = 1, offset = 0, scale = 1;
    struct results;  // mat_result and mat_result_gpu
    std::unique_ptr<results> result;
    // The last result (empty before the first mix).
    const cv::UMat& mat_result() const;

    static const c_param_def* param_table();
};
