// The background segmentation module: factory, parameter table and binding,
// the update with its choice of form, the processor MOG2 subtractor and the
// writes of its three results. The CUDA form (MOG, and MOG2 with mog2_gpu)
// is compiled out: this build links no CUDA module, opencv_cuda_use stays
// off and that form only reports it. View thread only.
#include "bdd/image/bdd_img_cv_back_segm.h"

#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "gol/tex/pixel_format.h"
#include "image/opencv_settings.h"
#include "object/factory.h"
#include "object/param.h"
#include "bdd/image/cv_extra.h"

// Separates moving foreground from a learned background in a video image and writes a mask, the
// background and the cut-out foreground to bank images. update() fetches the working image,
// reduces four channels to three for the processor form, and hands over to the CUDA or the
// processor path. The subtractor and its matrices live in this struct between frames, because the
// model learns from successive images. The working image pointer may end up aimed at a matrix in
// here, so close() detaches it before releasing them.
struct c_bdd_img_cv_back_segm::work {
    cv::Ptr<cv::BackgroundSubtractorMOG2> mog2_cpu;
    INT32 made_history = 0;       // settings the subtractor was made with
    FLOAT32 made_var_threshold = 0;
    cv::UMat mask, background, foreground;   // results
    // Kept apart from the results above: the subtractor writes here, and copies are what get
    // published.
    cv::UMat model_mask, model_background;   // the model's outputs
    cv::UMat bgr;                            // three-channel copy of a four-channel source

    void release()
    {
        mog2_cpu.release();
        for (cv::UMat* m : {&mask, &background, &foreground, &model_mask, &model_background, &bgr})
            m->release();
    }
};

namespace {

using namespace bdd_img_rows;

constexpr INT32 SYMNEG = param_type::Symbolic_negative;

const char* const algorithm_names[] = {"MOG", "MOG2", "GMG", "FGDStatModel GPU"};
const char* const dst_names[] = {"base", "no_move_to_gpu"};

// Rows 27 to 58: R(storage, type, name, default, initial, minimum, maximum,
// options).
#define BACK_SEGM_ROWS(R)                                                                                  \
    R(&algorithm, param_type::Symbolic, "algorithm", 1, 0, 0, 3, algorithm_names)                          \
    R(&background_reset, param_type::Bool, "background_reset", 1, 0, 0, 1, nullptr)                        \
    R(&background_enable, param_type::Bool, "background_enable", 0, 1, 0, 1, nullptr)                      \
    R(&background_img_dst, SYMNEG, "background_img_dst", -1, -2, -2, I32_MAX, dst_names)                   \
    R(&foreground_enable, param_type::Bool, "foreground_enable", 0, 1, 0, 1, nullptr)                      \
    R(&foreground_img_dst, SYMNEG, "foreground_img_dst", -1, -2, -2, I32_MAX, dst_names)                   \
    R(nullptr, GROUP, "MOG...", 7, 0, 0, 0, nullptr)                                                       \
    R(&mog_gpu, param_type::Bool, "mog_gpu", 1, 0, 0, 1, nullptr)                                          \
    R(&mog_gaussian_nb, param_type::Int32, "mog_gaussian_nb", -1, 2, -1, 21, nullptr)                      \
    R(&mog_learning_rate, param_type::Fp32, "mog_learning_rate", 0, 1, 0, LARGEST, nullptr)                \
    R(&mog_history, param_type::Int32, "mog_history", 19, 10, 0, 1024, nullptr)                            \
    R(&mog_var_threshold, param_type::Fp32, "mog_var_threshold", 0, 1, LOWEST, LARGEST, nullptr)           \
    R(&mog_background_ratio, param_type::Fp32, "mog_background_ratio", 0, 1, LOWEST, LARGEST, nullptr)     \
    R(&mog_noise_sigma, param_type::Fp32, "mog_noise_sigma", 0, 1, LOWEST, LARGEST, nullptr)               \
    R(nullptr, GROUP, "MOG2...", 5, 0, 0, 0, nullptr)                                                      \
    R(&mog2_gpu, param_type::Bool, "mog2_gpu", 1, 0, 0, 1, nullptr)                                        \
    R(&mog2_gaussian_nb, param_type::Int32, "mog2_gaussian_nb", -1, 2, -1, 21, nullptr)                    \
    R(&mog2_learning_rate, param_type::Fp32, "mog2_learning_rate", 0, 1, 0, LARGEST, nullptr)              \
    R(&mog2_history, param_type::Int32, "mog2_history", 19, 10, 0, 1024, nullptr)                          \
    R(&mog2_var_threshold, param_type::Fp32, "mog2_var_threshold", 0, 1, LOWEST, LARGEST, nullptr)         \
    R(nullptr, GROUP, "GMG...", 9, 0, 0, 0, nullptr)                                                       \
    R(&gmg_gpu, param_type::Bool, "gmg_gpu", 1, 0, 0, 1, nullptr)                                          \
    R(&gmg_max_feature, param_type::Int32, "gmg_max_feature", 64, 80, 0, 256, nullptr)                     \
    R(&gmg_learning_rate, param_type::Fp32, "gmg_learning_rate", 1, 0, 0, 1, nullptr)                      \
    R(&gmg_num_initialization_frames, param_type::Int32, "gmg_num_initialization_frames", 0, 10, 0, 1024,  \
      nullptr)                                                                                             \
    R(&gmg_quantization_levels, param_type::Int32, "gmg_quantization_levels", 0, 10, 0, 1024, nullptr)     \
    R(&gmg_background_prior, param_type::Fp32, "gmg_background_prior", 0, 1, LOWEST, LARGEST, nullptr)     \
    R(&gmg_decision_threshold, param_type::Fp32, "gmg_decision_threshold", 0, 1, LOWEST, LARGEST, nullptr) \
    R(&gmg_smoothing_radius, param_type::Int32, "gmg_smoothing_radius", 0, 10, 0, 1024, nullptr)           \
    R(&gmg_update_background, param_type::Bool, "gmg_update_background", 1, 0, 0, 1, nullptr)              \
    R(nullptr, GROUP, "FGDStat...", 1, 0, 0, 0, nullptr)                                                   \
    R(&fgf_out_channel, param_type::Int32, "fgf_out_channel", 4, 3, 3, 4, nullptr)

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_cv_back_segm, c_bdd_img, "bdd_img_cv_back_segm",
                      "Image OpenCV Background Segmentation", "bdd_img_cv_back_segm", "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_cv_back_segm::param_table()
{
    // Head, base and own rows are joined in this order, and param_bind() counts on it when it
    // numbers the own rows from 27.
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           BACK_SEGM_ROWS(BDD_IMG_ROW_DEF)};
    static_assert(std::size(rows) == PARAM_NB, "59 rows");
    return rows;
}

c_bdd_img_cv_back_segm::c_bdd_img_cv_back_segm(c_factory_base* factory)
    : c_bdd_img(factory), w(std::make_unique<work>())
{
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_cv_back_segm::~c_bdd_img_cv_back_segm()
{
    close(this);
}

void c_bdd_img_cv_back_segm::close(c_bdd_img_cv_back_segm* module)
{
    // A null module is reported and ignored, so callers need not test for one.
    if (module == nullptr) {
        ::print_debug("%s() called with a null pointer, returning", "c_bdd_img_cv_back_segm::close");
        return;
    }
    // The working image may be the model's mask: it goes first.
    if (module->_src_cur == &module->w->model_mask)
        module->_src_cur = nullptr;
    // Drops the learned model with the matrices. An update after this finds no subtractor, makes a
    // new one and learns from the start.
    module->w->release();
}

// Tells whether a subtractor exists and reads its settings from the library object, not from the
// rows. Either pointer may be null, and when the answer is false neither target is written.
bool c_bdd_img_cv_back_segm::mog2_cpu_made(INT32* history, FLOAT64* var_threshold) const
{
    if (w->mog2_cpu.empty())
        return false;
    if (history)
        *history = w->mog2_cpu->getHistory();
    if (var_threshold)
        *var_threshold = w->mog2_cpu->getVarThreshold();
    return true;
}

void c_bdd_img_cv_back_segm::param_bind()
{
    c_param* header = get_param_header();
    // index is left at the last row bound there, 26, so the increment before use in the loop below
    // starts at row 27.
    INT32 index = attach_params(false, false);  // rows 0 to 26
    // Expanded from the same list as the table. Group rows contribute a nullptr, which still takes
    // up a row and keeps the later ones aligned.
    void* const storage[] = {
#define BACK_SEGM_STORAGE(storage, ...) storage,
        BACK_SEGM_ROWS(BACK_SEGM_STORAGE)
#undef BACK_SEGM_STORAGE
    };
    // Checked before the loop, which writes one entry per own row and would run past a shorter
    // table.
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    for (void* s : storage)
        header[++index].value = s;
}

void c_bdd_img_cv_back_segm::update()
{
    // MOG takes the CUDA path whatever mog_gpu says, while MOG2 takes it just when mog2_gpu is
    // set.
    const bool cuda_form = algorithm == MOG || (algorithm == MOG2 && mog2_gpu);
    bool converted = false;
    // Returning here leaves background_reset set, so a reset asked for while there is no image
    // waits for the next frame that has one.
    if (!update_mat_src(&converted) || _src_cur == nullptr)
        return;
    try {
        // process_cpu() feeds the model three-channel images alone, so the alpha channel is
        // dropped first. The copy goes to a matrix of its own and leaves the source image
        // untouched.
        if (!cuda_form && algorithm == MOG2 && _src_cur->channels() == 4) {
            cv::cvtColor(*_src_cur, w->bgr, cv::COLOR_BGRA2BGR);
            _src_cur = &w->bgr;
        }
        // GMG and FGDStatModel: the working image's pixel format, which the
        // pixel-format code refuses with its message past four channels;
        // work goes on.
        if (algorithm == GMG || algorithm == FGD_STAT)
            (void)qvk::c_pixel_format::make_format_from_channel_type(_src_cur->channels(), PIXEL_TYPE::UINT_8, 0);
        if (cuda_form)
            process_cuda();
        else
            process_cpu();
    } catch (const cv::Exception& e) {
        bdd_img_error(this, "c_bdd_img_cv_back_segm::update", "Open CV Exception in %s(): %s",
                      "c_bdd_img_cv_back_segm::update", e.what());
    }
    // A reset request lasts for one processed frame. It is cleared after a caught exception too.
    background_reset = false;
}

void c_bdd_img_cv_back_segm::process_cuda()
{
    // Without CUDA modules nothing can run here; the base never makes a GPU
    // working image either.
    bdd_img_error(this, "c_bdd_img_cv_back_segm::process_cuda",
                  "Error No CUDA device to execute background segmentation on GPU");
}

void c_bdd_img_cv_back_segm::process_cpu()
{
    if (algorithm != MOG2)
        return;  // GMG and FGDStatModel: no subtractor in this build
    // Remembered because _src_cur is moved to the mask further down, while the foreground still
    // has to be cut from the colour frame.
    cv::UMat* source = _src_cur;
    // A changed history or threshold is applied by making a new subtractor, so the background
    // learned so far is lost. Changing the learning rate does not cause this, as it is passed with
    // each frame.
    if (!w->mog2_cpu.empty() && (mog2_history != w->made_history || mog2_var_threshold != w->made_var_threshold))
        w->mog2_cpu.release();
    bool made = false;
    if (w->mog2_cpu.empty()) {
        const cv_extra_calls* ext = cv_extra(this, "c_bdd_img_cv_back_segm::process_cpu");
        // Without the library calls there is no subtractor; the results stay as they were, and the
        // next frame tries again.
        if (ext == nullptr)
            return;
        // The row values are recorded as used, so the comparison above sees a difference when a
        // row is edited.
        w->made_history = mog2_history;
        w->made_var_threshold = mog2_var_threshold;
        w->mog2_cpu = ext->create_background_subtractor_mog2(mog2_history, mog2_var_threshold, true);
        mog2_cpu_made_nb++;
        made = true;
    }
    if (source->channels() == 3) {
        // The library's clear() keeps the processor model: a rate of 1 is
        // its way to start the model again from this frame.
        const bool clear = made || size_changed || background_reset;
        // The learning rate sets how quickly the background follows the image; at 0 the model is
        // used but not updated.
        w->mog2_cpu->apply(*source, w->model_mask, clear ? 1.0 : mog2_learning_rate);
        w->mog2_cpu->getBackgroundImage(w->model_background);
        // The mask becomes the module's working image from here on, which is why close() has to
        // clear this pointer.
        _src_cur = &w->model_mask;
    }
    // Also reached when the frame did not have three channels. The copies then repeat the model's
    // last outputs, or are empty if it has not run, and the tests below skip empty ones.
    w->model_mask.copyTo(w->mask);
    w->model_background.copyTo(w->background);
    // The size test matters when the mask comes from an earlier frame of another size, as a masked
    // copy needs both to match.
    if (foreground_enable && !w->mask.empty() && w->mask.size() == source->size()) {
        // The buffer is reused while size and type hold. Either way it starts out black, because
        // the masked copy writes just the pixels where the mask is not zero and would leave older
        // ones showing.
        if (w->foreground.size() == source->size() && w->foreground.type() == source->type())
            w->foreground.setTo(cv::Scalar::all(0));
        else
            w->foreground = cv::UMat(source->size(), source->type(), cv::Scalar::all(0));
        source->copyTo(w->foreground, w->mask);
    }
    // The mask has no enable switch and goes to the base destination.
    if (!w->mask.empty())
        update_dst_index(w->mask, image_dst_base, src_bgr, false);
    // background_enable decides on publishing alone; the background is computed and copied whether
    // it is set or not.
    if (background_enable && !w->background.empty())
        update_dst_index(w->background, background_img_dst, src_bgr, false);
    if (foreground_enable && !w->foreground.empty())
        update_dst_index(w->foreground, foreground_img_dst, src_bgr, false);
}
