// The stereo disparity module. Sections: the parameter table and binding
// with the meters' comments; the update and the processor path with its
// steps; the two processor matchers and the pure helpers they share. The
// CUDA path is compiled out (no CUDA module in this build: opencv_cuda_use
// stays off), so the three CUDA types compute nothing. View thread only.
#include "bdd/image/bdd_img_cv_stereo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "image/opencv_settings.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/speed.h"
#include "bdd/image/cv_extra.h"

// State kept from one update to the next: each matcher is made on first use and then reused, and
// every step writes to its own image. After a successful process_cpu, _src_cur points at one of
// these images, so they must not be released while it still does.
struct c_bdd_img_cv_stereo::work {
    cv::Ptr<cv::StereoBM> bm;
    cv::Ptr<cv::StereoSGBM> sgbm;
    cv::UMat matched;                   // the matcher's output, in sixteenths
    cv::UMat disparity_8, normalized;   // 8-bit steps
    cv::UMat band, band_result, resized;

    void release()
    {
        // Drops only this module's references; the struct itself stays usable, and an emptied
        // matcher is made again by the next match_bm or match_sgbm.
        bm.release();
        sgbm.release();
        for (cv::UMat* m : {&matched, &disparity_8, &normalized, &band, &band_result, &resized})
            m->release();
    }
};

namespace {

using namespace bdd_img_rows;

// Indexed by the type row, so the order must follow type_kind in the header: 0 is BM, 4 is SGBM.
// Moving a name here would make the menu select another matcher.
const char* const type_names[] = {"Block Matching", "Block Matching GPU", "Constant Space BP GPU",
                                  "Belief Propagation GPU", "Semi-Global Block Matching"};
const char* const word_names[] = {"16 bits signed", "32 bits floating point"};
const char* const preset_names[] = {"Basic", "Fish Eye", "Narrow"};
// Positions equal OpenCV's StereoBM constants (0 normalized response, 1 XSobel), because match_bm
// hands bm_pre_filter_type straight to setPreFilterType.
const char* const pre_filter_names[] = {"Normalized Response", "XSobel"};
const char* const gpu_preset_names[] = {"Basic", "Sobel pre-filtering"};

constexpr INT32 I32 = param_type::Int32;
constexpr INT32 F32 = param_type::Fp32;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 LOCKED_F32 = param_type::Fp32 | PARAM_TYPE_LOCKED;

// Rows 27 to 111: R(storage, type, name, default, initial, minimum, maximum,
// options).
#define STEREO_ROWS(R)                                                                                      \
    R(&image_b, I32, "image_b", 1, 0, 0, I32_MAX, nullptr)                                                  \
    R(&image_b_src_size_x, LOCKED_I32, "image_b_source_size_x", 0, 0, I32_MIN, I32_MAX, nullptr)            \
    R(&image_b_src_size_y, LOCKED_I32, "image_b_source_size_y", 0, 0, I32_MIN, I32_MAX, nullptr)            \
    R(&normalize, BOOL, "normalize", 1, 0, 0, 1, nullptr)                                                   \
    R(&colored_disparity, BOOL, "colored_disparity", 1, 0, 0, 1, nullptr)                                   \
    R(&type, SYM, "type", 0, 1, 0, 4, type_names)                                                           \
    R(&resize_disparity, BOOL, "resize_disparity", 1, 0, 0, 1, nullptr)                                     \
    R(&disparity_resize_x, F32, "resize_size_x", 0.5f, 1, 0, LARGEST, nullptr)                              \
    R(&disparity_resize_y, F32, "resize_size_y", 0.5f, 1, 0, LARGEST, nullptr)                              \
    R(&process_time, LOCKED_F32, "process_time", 0, 0, LOWEST, LARGEST, nullptr)                            \
    R(&process_fps, LOCKED_F32, "process_fps", 0, 0, LOWEST, LARGEST, nullptr)                              \
    R(nullptr, GROUP, "Bilateral Filter...", 7, 0, 0, 0, nullptr)                                           \
    R(&bilateral_filter, BOOL, "bilateral_filter", 1, 0, 0, 1, nullptr)                                     \
    R(&bilateral_nb_disparities, I32, "bilateral_nb_disparities", 64, 80, 16, 1024, nullptr)                \
    R(&bilateral_size, I32, "bilateral_size", 1, 5, 1, 1024, nullptr)                                       \
    R(&bilateral_nb_iter, I32, "bilateral_nb_iter", 1, 3, 1, 20, nullptr)                                   \
    R(&bilateral_edge_threshold, F32, "bilateral_edge_threshold", 0, 1, LOWEST, LARGEST, nullptr)           \
    R(&bilateral_max_disc_threshold, F32, "bilateral_max_disc_threshold", 0, 1, LOWEST, LARGEST, nullptr)   \
    R(&bilateral_sigma_range, F32, "bilateral_sigma_range", 0, 1, LOWEST, LARGEST, nullptr)                 \
    R(nullptr, GROUP, "Threshold...", 4, 0, 0, 0, nullptr)                                                  \
    R(&threshold, BOOL, "threshold", 1, 0, 0, 1, nullptr)                                                   \
    R(&threshold_min, I32, "threshold_min", 0, 0, 0, I32_MAX, nullptr)                                      \
    R(&threshold_max, I32, "threshold_max", 255, 255, 0, I32_MAX, nullptr)                                  \
    R(&threshold_normalize, BOOL, "threshold_normalize", 1, 0, 0, 1, nullptr)                               \
    R(nullptr, GROUP, "Speckles Filter...", 4, 0, 0, 0, nullptr)                                            \
    R(&speckle_filter, BOOL, "speckle_filter", 1, 0, 0, 1, nullptr)                                         \
    R(&speckle_filter_value, I32, "speckle_filter_value", 0, 255, 0, I32_MAX, nullptr)                      \
    R(&speckle_filter_max_size, I32, "speckle_filter_max_size", 0, 1, 0, 2048, nullptr)                     \
    R(&speckle_filter_max_diff, I32, "speckle_filter_max_diff", 0, 1, 0, 2048, nullptr)                     \
    R(nullptr, GROUP, "Inpainting Smoothing...", 4, 0, 0, 0, nullptr)                                       \
    R(&inpaint_smooth, BOOL, "inpaint_smooth", 1, 0, 0, 1, nullptr)                                         \
    R(&inpaint_smooth_size_x, F32, "inpaint_smooth_size_x", 0.5f, 0.2f, 0, LARGEST, nullptr)                \
    R(&inpaint_smooth_size_y, F32, "inpaint_smooth_size_y", 0.5f, 0.2f, 0, LARGEST, nullptr)                \
    R(&inpaint_smooth_no_depth, I32, "inpaint_smooth_no_depth", 0, 255, 0, I32_MAX, nullptr)                \
    R(nullptr, GROUP, "StereoBM...", 13, 0, 0, 0, nullptr)                                                  \
    R(&bm_type, SYM, "bm_type", 1, 0, 0, 1, word_names)                                                     \
    R(&bm_preset, SYM, "bm_preset", 1, 0, 0, 2, preset_names)                                               \
    R(&bm_pre_filter_type, SYM, "bm_pre_filter_type", 1, 0, 0, 1, pre_filter_names)                         \
    R(&bm_pre_filter_size, I32, "bm_pre_filter_size", 5, 11, 5, 21, nullptr)                                \
    R(&bm_pre_filter_cap, I32, "bm_pre_filter_cap", 1, 5, 1, 63, nullptr)                                   \
    R(&bm_sad_window_size, I32, "bm_sad_window_size", 5, 11, 5, 255, nullptr)                               \
    R(&bm_min_disparity, I32, "bm_min_disparity", 5, 10, -1024, 1024, nullptr)                              \
    R(&bm_num_of_disparities, I32, "bm_num_of_disparities", 64, 80, 16, 1024, nullptr)                      \
    R(&bm_texture_threshold, I32, "bm_texture_threshold", 0, 1, 0, I32_MAX, nullptr)                        \
    R(&bm_uniqueness_ratio, I32, "bm_uniqueness_ratio", 0, 1, 0, 255, nullptr)                              \
    R(&bm_speckle_window_size, I32, "bm_speckle_window_size", 0, 1, 0, 255, nullptr)                        \
    R(&bm_speckle_range, I32, "bm_speckle_range", 0, 1, 0, 255, nullptr)                                    \
    R(&bm_try_smaller_windows, BOOL, "bm_try_smaller_windows", 1, 0, 0, 1, nullptr)                         \
    R(nullptr, GROUP, "StereoBMGPU...", 4, 0, 0, 0, nullptr)                                                \
    R(&bm_gpu_preset, SYM, "bm_gpu_preset", 1, 0, 0, 1, gpu_preset_names)                                   \
    R(&bm_gpu_nb_disparities, I32, "bm_gpu_nb_disparities", 64, 80, 0, 256, nullptr)                        \
    R(&bm_gpu_win_size, I32, "bm_gpu_win_size", 19, 10, 2, 51, nullptr)                                    \
    R(&bm_average_tex_threshold, F32, "bm_average_tex_threshold", 0, 1, LOWEST, LARGEST, nullptr)           \
    R(nullptr, GROUP, "Constant Space Belief Propagation...", 12, 0, 0, 0, nullptr)                         \
    R(&csbp_gpu_type, SYM, "csbp_gpu_type", 1, 0, 0, 1, word_names)                                         \
    R(&csbp_estimate_param_trig, BOOL, "csbp_estimate_param_trig", 1, 0, 0, 1, nullptr)                     \
    R(&csbp_nb_disparities, I32, "csbp_nb_disparities", 128, 80, 1, 256, nullptr)                           \
    R(&csbp_nb_bp_iteration, I32, "csbp_nb_bp_iteration", 8, 10, 1, 128, nullptr)                           \
    R(&csbp_nb_of_levels, I32, "csbp_nb_of_levels", 4, 8, 1, 8, nullptr)                                    \
    R(&csbp_nb_active_disparity, I32, "csbp_nb_active_disparity", 4, 10, 1, 128, nullptr)                   \
    R(&csbp_truncation_data_cost, F32, "csbp_truncation_data_cost", 0, 1, LOWEST, LARGEST, nullptr)         \
    R(&csbp_data_weight, F32, "csbp_data_weight", 0, 1, LOWEST, LARGEST, nullptr)                           \
    R(&csbp_truncation_discontinuity_cost, F32, "csbp_truncation_discontinuity_cost", 0, 1, LOWEST,         \
      LARGEST, nullptr)                                                                                     \
    R(&csbp_discontinuity_single_jump, F32, "csbp_discontinuity_single_jump", 0, 1, LOWEST, LARGEST,        \
      nullptr)                                                                                              \
    R(&csbp_min_disparity_threshold, I32, "csbp_min_disparity_threshold", 5, 10, I32_MIN, I32_MAX, nullptr) \
    R(&csbp_use_global_minimum_data_cost, BOOL, "csbp_use_global_minimum_data_cost", 1, 0, 0, 1, nullptr)   \
    R(nullptr, GROUP, "Belief Propagation...", 8, 0, 0, 0, nullptr)                                         \
    R(&bp_gpu_type, SYM, "bp_gpu_type", 1, 0, 0, 1, word_names)                                             \
    R(&bp_gpu_nb_disparities, I32, "bp_gpu_nb_disparities", 64, 80, 1, 256, nullptr)                        \
    R(&bp_gpu_nb_bp_iteration, I32, "bp_gpu_nb_bp_iteration", 5, 10, 1, 128, nullptr)                       \
    R(&bp_gpu_nb_of_levels, I32, "bp_gpu_nb_of_levels", 5, 10, 1, 8, nullptr)                               \
    R(&bp_gpu_truncation_data_cost, F32, "bp_gpu_truncation_data_cost", 0, 1, LOWEST, LARGEST, nullptr)     \
    R(&bp_gpu_data_weight, F32, "bp_gpu_data_weight", 0, 1, LOWEST, LARGEST, nullptr)                       \
    R(&bp_gpu_truncation_discontinuity_cost, F32, "bp_gpu_truncation_discontinuity_cost", 0, 1, LOWEST,     \
      LARGEST, nullptr)                                                                                     \
    R(&bp_gpu_discontinuity_single_jump, F32, "bp_gpu_discontinuity_single_jump", 0, 1, LOWEST, LARGEST,    \
      nullptr)                                                                                              \
    R(nullptr, GROUP, "StereoSGBM...", 9, 0, 0, 0, nullptr)                                                 \
    R(&sgbm_pre_filter_cap, I32, "sgbm_pre_filter_cap", 1, 5, I32_MIN, I32_MAX, nullptr)                    \
    R(&sgbm_sad_window_size, I32, "sgbm_sad_window_size", 5, 11, I32_MIN, I32_MAX, nullptr)                 \
    R(&sgbm_min_disparity, I32, "sgbm_min_disparity", 5, 10, I32_MIN, I32_MAX, nullptr)                     \
    R(&sgbm_num_of_disparities, I32, "sgbm_num_of_disparities", 64, 80, I32_MIN, I32_MAX, nullptr)          \
    R(&sgbm_uniqueness_ratio, I32, "sgbm_uniqueness_ratio", 0, 1, I32_MIN, I32_MAX, nullptr)                \
    R(&sgbm_speckle_window_size, I32, "sgbm_speckle_window_size", 0, 1, I32_MIN, I32_MAX, nullptr)          \
    R(&sgbm_speckle_range, I32, "sgbm_speckle_range", 0, 1, I32_MIN, I32_MAX, nullptr)                      \
    R(&sgbm_disp12_max_diff, I32, "sgbm_disp12_max_diff", 0, 1, I32_MIN, I32_MAX, nullptr)                  \
    R(&sgbm_full_dp, BOOL, "sgbm_full_dp", 1, 0, 0, 1, nullptr)

// Table positions (entries, from 0) of the rows whose comments the meters
// keep.
constexpr INT32 ROW_NORMALIZE = 30, ROW_COLORED = 31, ROW_TYPE = 32, ROW_BILATERAL = 38, ROW_THRESHOLD = 46,
                ROW_SPECKLES = 51, ROW_INPAINT = 56, ROW_BM = 61, ROW_BM_GPU = 75, ROW_CSBP = 80, ROW_BP = 93,
                ROW_SGBM = 102;

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_cv_stereo, c_bdd_img, "bdd_img_cv_stereo", "Image OpenCV Stereo",
                      "bdd_img_cv_stereo", "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_cv_stereo::param_table()
{
    // Head rows, base rows, then this module's own; the ROW_ constants and param_bind both count
    // on this order. A row inserted anywhere before a ROW_ position shifts it, and the constant
    // must move with it.
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           STEREO_ROWS(BDD_IMG_ROW_DEF)};
    // PARAM_NB is also the count given to param_init_with and the minimum that param_bind checks,
    // so a row added without raising it stops the build here.
    static_assert(std::size(rows) == PARAM_NB, "112 rows");
    return rows;
}

c_bdd_img_cv_stereo::c_bdd_img_cv_stereo(c_factory_base* factory)
    : c_bdd_img(factory), w(std::make_unique<work>())
{
    struct meter_rec {
        INT32 level;
        C_PCHAR name;
    };
    // Listed in meter_kind order, since the loop below uses the same index for recs and meters.
    // The level puts the speckle meter (6) under the stereo meter (5), which matches process_cpu,
    // where the speckle timing runs inside the stereo timing.
    static const meter_rec recs[METER_NB] = {{4, "update"},          {5, "stereo"},    {5, "bilateral"},
                                             {5, "normalize"},       {5, "threshold"}, {5, "color_disparity"},
                                             {5, "inpainting"},      {6, "speckles filter"}};
    for (INT32 i = 0; i < METER_NB; i++)
        meters[i] = std::make_unique<c_speed>(false, recs[i].level, nullptr, recs[i].name, this);
    // Comes after the meters are made: set_comments returns without writing anything while the
    // update meter is null.
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_cv_stereo::~c_bdd_img_cv_stereo()
{
    // Works on a module that was already closed too: close leaves w allocated, and releasing empty
    // images, empty matchers and null meters again does nothing.
    close(this);
}

// Leaves the object alive but inert: with the meters gone, update and set_comments return at once,
// and both settings readers return false because the matchers are empty.
void c_bdd_img_cv_stereo::close(c_bdd_img_cv_stereo* module)
{
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img_cv_stereo::close");
        return;
    }
    // The working image may be one of the step images: it goes first.
    module->_src_cur = nullptr;
    module->w->release();
    for (std::unique_ptr<c_speed>& meter : module->meters)
        meter.reset();
}

// Reads back what match_bm last set, so the values are the adjusted ones and not the raw rows: 70
// asked disparities show as 80. When it returns false the outputs are left untouched.
bool c_bdd_img_cv_stereo::bm_settings(INT32* block_size, INT32* disparities) const
{
    if (w->bm.empty())
        return false;
    *block_size = w->bm->getBlockSize();
    *disparities = w->bm->getNumDisparities();
    return true;
}

// Gives the values after match_sgbm's limits and penalty computation. With a block of 11 on
// one-channel views, p1 is 8 x 1 x 121 = 968 and p2 is 32 x 1 x 121 = 3872. The outputs stay
// untouched on false.
bool c_bdd_img_cv_stereo::sgbm_settings(INT32* block_size, INT32* p1, INT32* p2, INT32* disparities) const
{
    if (w->sgbm.empty())
        return false;
    *block_size = w->sgbm->getBlockSize();
    *p1 = w->sgbm->getP1();
    *p2 = w->sgbm->getP2();
    *disparities = w->sgbm->getNumDisparities();
    return true;
}

// ------------------------------------------------------------------ binding

void c_bdd_img_cv_stereo::param_bind()
{
    c_param* header = get_param_header();
    // The loop below increments before it writes, so index must name the last slot already
    // attached. Table row r lives at header[r + 1], as set_comments also assumes; the first stereo
    // row, 27, therefore goes to header[28] and index has to be 27 here.
    INT32 index = attach_params(false, false);  // rows 0 to 26
    // Expands the same row list as param_table but keeps only the storage column, so the addresses
    // cannot fall out of step with the table. Group rows contribute a null pointer and still take
    // up a slot.
    void* const storage[] = {
#define STEREO_STORAGE(storage, ...) storage,
        STEREO_ROWS(STEREO_STORAGE)
#undef STEREO_STORAGE
    };
    // Without a full header the loop would write past its end, so the stereo rows are then left
    // unbound and without comments.
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    for (void* s : storage)
        header[++index].value = s;
    set_comments();
}

// Rewrites the comments beside the rows from the meters and the current switches. It reads the
// bound fields, so param_bind calls it only after the storage is attached.
void c_bdd_img_cv_stereo::set_comments()
{
    c_param* header = get_param_header();
    if (header == nullptr || meters[M_UPDATE] == nullptr)
        return;
    o_str text;
    // One text buffer is reused for all rows. An empty text clears the row's comment, so an old
    // timing does not linger; the + 1 turns a table position into a header slot.
    auto meter_comment = [&](INT32 row, meter_kind meter, bool on) {
        meters[meter]->get_ui_text(text, on, true);
        header[row + 1].set_comment(text.len > 0 ? text.c_str() : nullptr);
    };
    meter_comment(ROW_NORMALIZE, M_NORMALIZE, normalize);
    meter_comment(ROW_COLORED, M_COLOR, colored_disparity);
    meter_comment(ROW_BILATERAL, M_BILATERAL, bilateral_filter);
    meter_comment(ROW_THRESHOLD, M_THRESHOLD, threshold);
    meter_comment(ROW_SPECKLES, M_SPECKLES, speckle_filter);
    meter_comment(ROW_INPAINT, M_INPAINT, inpaint_smooth);
    // The five matcher groups share the one stereo meter; comparing with type passes "on" to the
    // selected group alone.
    meter_comment(ROW_BM, M_STEREO, type == BM);
    meter_comment(ROW_BM_GPU, M_STEREO, type == BM_GPU);
    meter_comment(ROW_CSBP, M_STEREO, type == CSBP_GPU);
    meter_comment(ROW_BP, M_STEREO, type == BP_GPU);
    meter_comment(ROW_SGBM, M_STEREO, type == SGBM);
    // The type row shows the matching time while timing runs.
    meters[M_STEREO]->get_ui_text(text, true, false);
    // Only whether the text is empty matters here: it tells if there is a timing to show, and the
    // line itself is built from last_ms. A time of 12.3 ms reads "ON 12.30".
    if (text.len > 0) {
        char line[64];
        // Called before last_ms is read, in the same order as in update.
        meters[M_STEREO]->compute();
        std::snprintf(line, sizeof line, "ON %.2f", meters[M_STEREO]->last_ms);
        header[ROW_TYPE + 1].set_comment(line);
    } else {
        header[ROW_TYPE + 1].set_comment(nullptr);
    }
}

// ------------------------------------------------------------------ update

void c_bdd_img_cv_stereo::update()
{
    if (meters[M_UPDATE] == nullptr)
        return;  // closed
    meters[M_UPDATE]->start();
    // Both views are reduced to one channel the same way (this module has
    // no image_b_component row of its own).
    image_b_component = image_component;
    // update_mat_src_2 prepares both views; the pointers are tested as well because everything
    // below dereferences them.
    if (update_mat_src_2() && _src_cur != nullptr && src2_cur != nullptr) {
        // Has to be worked out before process_cpu, which ends by pointing _src_cur at its result.
        // A 640 x 480 view with factors of 0.5 gives 320 x 240; with resizing off, both factors
        // are 1 and the target is the view's own size (at least 2 x 2).
        stereo_scaled_size(_src_cur->cols, _src_cur->rows, resize_disparity ? disparity_resize_x : 1.0,
                           resize_disparity ? disparity_resize_y : 1.0, &target_x, &target_y);
        // The CUDA path (use_cuda with opencv_cuda_use) and its three types
        // are not built: a type of the other path computes nothing.
        const bool cuda_path = use_cuda && opencv_cuda_use;
        // process_cpu treats every type other than BM as SGBM, so this test is what keeps the CUDA
        // types out of it. The field starts as BM_GPU, hence nothing is computed until another
        // type is chosen.
        if (!cuda_path && (type == BM || type == SGBM)) {
            try {
                process_cpu();
            } catch (const cv::Exception& e) {
                // OpenCV throws when a matcher refuses its settings or the views. An exception
                // from the matching or an image step leaves _src_cur on the source view, because
                // it is moved only after the last step.
                bdd_img_error(this, "c_bdd_img_cv_stereo::update", "Open CV Exception in %s(): %s",
                              "c_bdd_img_cv_stereo::update", e.what());
            }
        }
    }
    // Reached on every path once the meter has started, so process_time and process_fps also cover
    // updates that matched nothing.
    meters[M_UPDATE]->stop();
    meters[M_UPDATE]->compute();
    process_time = static_cast<FLOAT32>(meters[M_UPDATE]->last_ms);
    process_fps = meters[M_UPDATE]->fps_average;
}

// Runs the chain matcher, speckles, 8 bits, normalise, threshold, resize, inpaint. The pointer
// `current` names the latest result, and a step that is switched off leaves it alone, so the next
// one reads whatever came before. Needs both views non-null, type BM or SGBM, and target_x and
// target_y already set by update.
void c_bdd_img_cv_stereo::process_cpu()
{
    // This timing covers the matcher, the speckle filter and the 8-bit conversion, but none of the
    // later steps.
    meters[M_STEREO]->start();
    const INT32 n = type == BM ? match_bm() : match_sgbm();
    last_disparities = n;
    // Also guards the division by n in the conversion below. A matcher returns 0 when it could not
    // be created; _src_cur then stays on the source view and nothing is sent to the destination.
    if (n <= 0) {
        meters[M_STEREO]->stop();
        return;  // no disparities: nothing to scale
    }
    meters[M_SPECKLES]->start();
    // The value and the largest difference are multiplied by 16 because the raw disparity counts
    // sixteenths: a difference of 1 becomes 16, a value of 255 becomes 4080. The largest size is a
    // number of pixels and is not scaled.
    if (speckle_filter)
        if (const cv_extra_calls* ext = cv_extra(this, "c_bdd_img_cv_stereo::process_cpu"))
            ext->filter_speckles(w->matched, speckle_filter_value * 16.0, speckle_filter_max_size,
                                speckle_filter_max_diff * 16.0, cv::noArray());
    // The conversion that follows uses 15.9375 = 255 / 16. With n = 80, a disparity of 20 is
    // stored as 320 and becomes 320 x 15.9375 / 80 = 63.75, rounded to 64. Negative values
    // saturate to 0 and disparities above n to 255.
    meters[M_SPECKLES]->stop();
    // n disparities, in sixteenths, map to 255.
    w->matched.convertTo(w->disparity_8, CV_8U, 15.9375 / n, 0);
    meters[M_STEREO]->stop();
    cv::UMat* current = &w->disparity_8;
    // Stretches the smallest value found to 0 and the largest to 255, so grey levels then depend
    // on the content of each frame and no longer on n alone.
    if (normalize) {
        meters[M_NORMALIZE]->start();
        cv::normalize(*current, w->normalized, 0, 255, cv::NORM_MINMAX, CV_8U);
        current = &w->normalized;
        meters[M_NORMALIZE]->stop();
    }
    // Comes after normalisation, so when both are on, threshold_min and threshold_max apply to the
    // stretched values.
    if (threshold) {
        meters[M_THRESHOLD]->start();
        stereo_band_threshold(*current, w->band, w->band_result, threshold_min, threshold_max, threshold_normalize);
        current = &w->band_result;
        meters[M_THRESHOLD]->stop();
    }
    // Skipped when both factors are exactly 1, which saves a copy at the same size. The target was
    // computed from the source view, whose size the disparity image shares.
    if (resize_disparity && (disparity_resize_x != 1.0f || disparity_resize_y != 1.0f)) {
        cv::resize(*current, w->resized, cv::Size(target_x, target_y), 0, 0, cv::INTER_LINEAR);
        current = &w->resized;
    }
    meters[M_INPAINT]->start();
    // Works in place on whichever step image is current, at the resized size if resizing ran, so
    // `current` does not move.
    if (inpaint_smooth)
        stereo_inpaint_holes(*current, inpaint_smooth_size_x, inpaint_smooth_size_y, inpaint_smooth_no_depth);
    meters[M_INPAINT]->stop();
    // From here _src_cur points into w, which is why close clears it before releasing the images.
    _src_cur = current;
    // A negative image_dst_base means no destination; the result then remains reachable through
    // _src_cur only.
    if (image_dst_base >= 0 && move_to_quorvel)
        update_dst_index(*current, image_dst_base, false, false);
}

// ------------------------------------------------------------------ matchers

INT32 c_bdd_img_cv_stereo::match_bm()
{
    // Made once and kept; the setters below run on every update, so changed rows take effect
    // without a new matcher. If cv_extra gives no calls, 0 is returned and creation is tried again
    // on the next update.
    if (w->bm.empty()) {
        const cv_extra_calls* ext = cv_extra(this, "c_bdd_img_cv_stereo::match_bm");
        if (ext == nullptr)
            return 0;
        // Both arguments are placeholders: the number of disparities and the block size are set
        // again below, before compute.
        w->bm = ext->stereo_bm_create(0, 21);
        bm_preset_made = bm_preset;
    }
    cv::StereoBM& bm = *w->bm;
    // The matcher accepts only positive multiples of 16. The rounded value is also what is
    // returned, so process_cpu scales by the number really searched.
    const INT32 n = stereo_round_disparities(bm_num_of_disparities);
    bm.setPreFilterType(bm_pre_filter_type);
    // The matcher demands an odd size: 10 becomes 11. The row's maximum, 21, is odd already, so
    // the step up never leaves the row's range.
    bm.setPreFilterSize(bm_pre_filter_size % 2 == 0 ? bm_pre_filter_size + 1 : bm_pre_filter_size);
    bm.setPreFilterCap(bm_pre_filter_cap);
    bm.setTextureThreshold(bm_texture_threshold);
    bm.setUniquenessRatio(bm_uniqueness_ratio);
    bm.setSmallerBlockSize(bm_try_smaller_windows ? 1 : 3);
    // Depends on the current view and so is computed on every update: 11 stays 11 on a 640 x 480
    // view, but on one 8 pixels high it is cut to 8 and then made 7.
    bm.setBlockSize(stereo_bm_block_size(bm_sad_window_size, _src_cur->cols, _src_cur->rows));
    // The left-right consistency tolerance is fixed at one disparity; the StereoBM group has no
    // row for it, unlike the SGBM group.
    bm.setDisp12MaxDiff(1);
    bm.setMinDisparity(bm_min_disparity);
    bm.setNumDisparities(n);
    bm.setSpeckleRange(bm_speckle_range);
    bm.setSpeckleWindowSize(bm_speckle_window_size);
    // The left view comes first and the right second; swapping them would reverse the sign of the
    // shifts being searched.
    bm.compute(*_src_cur, *src2_cur, w->matched);
    return n;
}

INT32 c_bdd_img_cv_stereo::match_sgbm()
{
    if (w->sgbm.empty()) {
        const cv_extra_calls* ext = cv_extra(this, "c_bdd_img_cv_stereo::match_sgbm");
        if (ext == nullptr)
            return 0;
        // Only the mode has to be right here, as no setter below touches it. The other arguments,
        // zeros included, are all replaced before compute.
        w->sgbm = ext->stereo_sgbm_create(sgbm_min_disparity, sgbm_num_of_disparities, sgbm_sad_window_size, 0, 0, 0, 0,
                                         0, 0, 0, cv::StereoSGBM::MODE_SGBM);
    }
    cv::StereoSGBM& sgbm = *w->sgbm;
    // Never past the view: a block, a number of disparities or a smallest
    // disparity larger than the image finds nothing, and sizes the
    // matcher's buffers past any memory.
    const INT32 width = _src_cur->cols, height = _src_cur->rows;
    // Asking for 80 on a view 50 columns wide gives 64, the width rounded up to a multiple of 16.
    // The SGBM rows accept the whole 32-bit range, so the limits have to be applied here.
    const INT32 n = stereo_sgbm_disparities(sgbm_num_of_disparities, width);
    const INT32 b = stereo_sgbm_block_size(sgbm_sad_window_size, width, height);
    // On a view 640 wide the start of the search stays within -640 to 640, whatever the row holds.
    const INT32 min_disparity = std::clamp(sgbm_min_disparity, -width, width);
    const INT32 c = _src_cur->channels();
    sgbm.setPreFilterCap(sgbm_pre_filter_cap);
    sgbm.setBlockSize(b);
    // Both penalties grow with channels and block area, as matching costs do. The factors 8 and 32
    // keep P2 at four times P1, and the algorithm needs P2 to be the larger; the order holds until
    // the products reach the 32-bit limit.
    sgbm.setP1(stereo_sgbm_penalty(8, c, b));
    sgbm.setP2(stereo_sgbm_penalty(32, c, b));
    sgbm.setMinDisparity(min_disparity);
    sgbm.setNumDisparities(n);
    sgbm.setUniquenessRatio(sgbm_uniqueness_ratio);
    sgbm.setSpeckleWindowSize(sgbm_speckle_window_size);
    sgbm.setSpeckleRange(sgbm_speckle_range);
    sgbm.setDisp12MaxDiff(sgbm_disp12_max_diff);
    sgbm.compute(*_src_cur, *src2_cur, w->matched);
    return n;
}

// ------------------------------------------------------------------ helpers

INT32 stereo_round_disparities(INT32 value)
{
    if (value > 0) {
        // Done in 64 bits because rounding up near the top would overflow: 2147483647 goes to
        // 2147483648, which the next line cuts to 2147483632, the largest multiple of 16 that
        // fits.
        const INT64 up = value % 16 == 0 ? value : static_cast<INT64>(value) - value % 16 + 16;
        return static_cast<INT32>(std::min<INT64>(up, INT32_MAX - INT32_MAX % 16));
    }
    // For -40 the remainder is -8, giving -32; -10 gives 0. Callers can therefore still receive
    // zero or a negative number.
    return value - value % 16;  // towards zero (C++ remainders keep the sign)
}

INT32 stereo_bm_block_size(INT32 asked, INT32 width, INT32 height)
{
    // Only 0 is replaced by the default of 9; other values, negative ones included, go on to the
    // limit and the odd step.
    INT32 size = asked == 0 ? 9 : asked;
    const INT32 side = std::min(width, height);
    size = std::min(size, side);
    // Tested after the cut to the smaller side, since the cut can itself produce an even size.
    // Asked 12, a large view gives 13, while a view whose smaller side is 12 gives 11.
    if (size % 2 != 0)
        return size;
    // Odd, and never past the smaller side (the matcher refuses a block
    // larger than the view).
    return size + 1 <= side ? size + 1 : size - 1;
}

INT32 stereo_sgbm_block_size(INT32 asked, INT32 width, INT32 height)
{
    const INT32 size = asked < 1 ? 3 : asked;
    // The outer max keeps the block at 1 or more even when a side is 0. Unlike
    // stereo_bm_block_size, nothing makes the result odd: 12 stays 12.
    return std::max(1, std::min({size, width, height}));
}

INT32 stereo_sgbm_disparities(INT32 asked, INT32 width)
{
    // Taking the width as at least 1 keeps the upper limit at 16 or more, even for an empty view.
    // There is no lower limit: an asked 0 still gives 0.
    return std::min(stereo_round_disparities(asked), stereo_round_disparities(std::max(width, 1)));
}

INT32 stereo_sgbm_penalty(INT32 factor, INT32 channels, INT32 block)
{
    // In floating point: the product of a block of 2^31 by itself fits no
    // integer.
    const FLOAT64 p = static_cast<FLOAT64>(factor) * channels * block * block;
    // The range is tested before the cast, because converting a floating value that does not fit
    // an INT32 is undefined. A block of 8192 with factor 32 and one channel gives exactly 2^31,
    // one too many, and becomes INT32_MAX.
    return p > INT32_MAX ? INT32_MAX : p < INT32_MIN ? INT32_MIN : static_cast<INT32>(p);
}

void stereo_scaled_size(INT32 width, INT32 height, FLOAT64 fx, FLOAT64 fy, INT32* out_width, INT32* out_height)
{
    // Rounds down: 5 columns at 0.5 make 2.5, so 2. A factor of 0, which the rows allow, ends at
    // the minimum of 2, and the upper stop of 1 << 20 is 1048576.
    const FLOAT64 x = std::floor(static_cast<FLOAT64>(width) * fx);
    const FLOAT64 y = std::floor(static_cast<FLOAT64>(height) * fy);
    // Huge factors stop at the largest size a matrix can take.
    *out_width = x < 2 ? 2 : x > 1 << 20 ? 1 << 20 : static_cast<INT32>(x);
    *out_height = y < 2 ? 2 : y > 1 << 20 ? 1 << 20 : static_cast<INT32>(y);
}

void stereo_band_threshold(const cv::UMat& source, cv::UMat& band, cv::UMat& result, INT32 low, INT32 high,
                           bool stretch)
{
    // TOZERO_INV clears what is above high and TOZERO then clears what is not above low; the 255
    // argument is ignored by both modes. With low 50 and high 200, 50 becomes 0, 51 and 200 stay,
    // and 201 becomes 0.
    cv::threshold(source, band, high, 255, cv::THRESH_TOZERO_INV);
    cv::threshold(band, result, low, 255, cv::THRESH_TOZERO);
    // Pixels cleared above count in the minimum. If some are 0 and the largest kept value is 200,
    // then 0 stays 0 and 200 becomes 255; if no pixel is 0, the lowest kept value moves down to 0.
    // The depth is unchanged (-1).
    if (stretch)
        cv::normalize(result, result, 0, 255, cv::NORM_MINMAX, -1);
}

void stereo_inpaint_holes(cv::UMat& image, FLOAT64 fx, FLOAT64 fy, INT32 no_depth)
{
    // The empty test comes first, so cv_extra is not even asked for an empty image. Without its
    // calls the image is left as it was.
    const cv_extra_calls* ext = image.empty() ? nullptr : cv_extra(nullptr, "stereo_inpaint_holes");
    if (ext == nullptr)
        return;
    INT32 width = 0, height = 0;
    // Inpainting runs on a reduced copy to cut its cost, which grows with the hole area: factors
    // of 0.2 turn 640 x 480 into 128 x 96.
    stereo_scaled_size(image.cols, image.rows, fx, fy, &width, &height);
    cv::Mat small, small_holes, filled, full, holes;
    cv::resize(image, small, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    // Gives an 8-bit mask, 255 where a reduced pixel equals no_depth exactly, the form inpaint
    // expects. The reduction averages neighbours, so a pixel counts as a hole here only if its
    // averaged value is still no_depth.
    cv::compare(small, cv::Scalar::all(no_depth), small_holes, cv::CMP_EQ);
    ext->inpaint(small, small_holes, filled, 5, cv::INPAINT_TELEA);
    cv::resize(filled, full, image.size(), 0, 0, cv::INTER_LINEAR);
    // A second mask, at full size and from the untouched image, decides which pixels may change.
    // It must be taken before the copy below overwrites those values.
    cv::compare(image, cv::Scalar::all(no_depth), holes, cv::CMP_EQ);
    // Only masked pixels are written, so measured depths keep their full-size detail and just the
    // holes get the smoother enlarged values. The sizes and types match, so the caller's image is
    // filled in place.
    full.copyTo(image, holes);
}
