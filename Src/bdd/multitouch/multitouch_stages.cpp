// The camera multitouch module's frame: the source read, the stage chain and
// the publishes (multitouch_modules.h). Every stage writes its own output
// matrix and points the working image at it. The CUDA forms are not built
// (opencv_cuda_use stays off without a device): every stage runs on
// transparent matrices. View thread only.
#include "bdd/multitouch/multitouch_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/cv_formats.h"
#include "bdd/img_bank.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "bdd/image/cv_extra.h"

namespace {

constexpr C_PCHAR PROCESS = "c_bdd_img_cv_multitouch::process";
constexpr C_PCHAR IMG_REF = "c_bdd_img_cv_multitouch::update_img_ref";
constexpr C_PCHAR MAX_WUX = "c_bdd_img_cv_multitouch::do_remanence_max_wux";
constexpr C_PCHAR AGITATION = "c_bdd_img_cv_multitouch::do_agitation";

// The OpenCV code of a smooth method index: BLUR, GAUSSIAN, MEDIAN,
// BILATERAL.
INT32 smooth_code(INT32 method)
{
    // Valid indices 0 to 3 become codes 1 to 4; anything else, such as -1 or 4, falls back to code
    // 1, the box blur.
    return method >= 0 && method <= 3 ? method + 1 : 1;
}

// Gaussian and derivative kernels need a centre pixel, so an even size grows by one: 4 gives 5, 0
// gives 1, 3 stays 3.
INT32 odd(INT32 size)
{
    return size % 2 == 0 ? size + 1 : size;
}

UINT8 clamp_byte(FLOAT64 v)
{
    // Written as a negated test so that NaN also ends as 0, since the cast below would be
    // undefined for it.
    if (!(v > 0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<UINT8>(v);
}

// An image formatted to width x height "Red Int8" (filled with 0 when it
// was not so already); false when it has no pixels after that.
bool red_int8(c_img_2d* image, INT32 width, INT32 height)
{
    // When size and format already match, the pixels are left alone: that is how a previous frame
    // survives from one call to the next.
    if (image->width != width || image->height != height || image->format != qvk::RED_INT8 ||
        image->data == nullptr) {
        if (image->set_format_and_alloc(width, height, qvk::RED_INT8, "c_bdd_img_cv_multitouch") != 0)
            return false;
        // The clear covers stride times height, row padding included. Fresh history is therefore
        // black, and the first comparison against it sees the whole image as new.
        if (image->data != nullptr)
            std::memset(image->data, 0, static_cast<size_t>(image->stride) * static_cast<size_t>(height));
    }
    return image->data != nullptr;
}

// The working image into the stage's destination (-1: image_dst_base);
// an empty one (a stage that made nothing) is not written, so that no slot
// is marked changed without pixels.
void publish(c_bdd_img_cv_multitouch* module, INT32 index, bool final)
{
    const cv::UMat* working = module->working();
    if (working == nullptr || working->empty())
        return;
    module->update_dst_index(index, final);
}

}  // namespace

// Runs once per frame: without a source image nothing is processed and the kept state stays as it
// was. On a size change the kept state is dropped before the chain runs, because the stages
// compare it with the new frame pixel for pixel.
void c_bdd_img_cv_multitouch::update()
{
    bool converted = false;
    if (!update_mat_src(&converted) || _src_cur == nullptr)
        return;
    if (size_changed)
        dealloc();
    process();
}

void c_bdd_img_cv_multitouch::dealloc()
{
    if (stages)
        stages->release();
    remanence_prev1.reset();
    remanence_prev2.reset();
    agitation_prev.reset();
    // The flag makes do_background copy the next frame it sees as the new reference.
    background_reset = true;
}

// Stages hand over through _src_cur: each one that produces an image repoints it at its own
// output, so a disabled stage costs nothing and the next one reads whatever came last. publish
// must follow its stage directly, as it sends whatever _src_cur points at.
void c_bdd_img_cv_multitouch::process()
{
    try {
        if (invert)
            do_invert();
        // The return value guards the publish: a skipped smooth leaves _src_cur on the earlier
        // image, which must not land in the smooth slot.
        if (smooth && do_smooth(smooth_method, smooth_size_x, smooth_size_y, false))
            publish(this, smooth_image_dst, false);
        if (remanence)
            do_remanence_stage();
        if (agitation)
            do_agitation();
        if (background) {
            do_background();
            publish(this, background_image_dst, false);
        }
        if (laplace) {
            do_laplace();
            publish(this, laplace_image_dst, false);
        }
        if (sobel) {
            do_sobel();
            publish(this, sobel_image_dst, false);
        }
        // do_diff writes into the remanence output matrix, and its result goes to the remanence
        // slot too. With both stages on, the difference is the later publish and so the one that
        // remains there.
        if (diff) {
            do_diff();
            publish(this, remanence_image_dst, false);
        }
        // erode_first selects the order of the pair: erosion then dilation removes small bright
        // specks, dilation then erosion closes small dark holes. The two conditions exclude each
        // other, so erosion runs at most once per frame.
        if (erode && erode_first) {
            do_erode();
            publish(this, erode_image_dst, false);
        }
        if (dilate) {
            do_dilate();
            publish(this, dilate_image_dst, false);
        }
        if (erode && !erode_first) {
            do_erode();
            publish(this, erode_image_dst, false);
        }
        if (optical_flow) {
            do_optical_flow();
            publish(this, optical_flow_image_dst, false);
        }
        if (bc)
            do_brightness_contrast(false, bc_min, bc_max);
        if (smooth2 && do_smooth(smooth2_method, smooth2_size_x, smooth2_size_y, true))
            publish(this, smooth2_image_dst, false);
        if (highpass) {
            do_highpass();
            publish(this, highpass_image_dst, false);
        }
        if (bc_out)
            do_brightness_contrast(true, bc_out_min, bc_out_max);
        if (rectify) {
            do_rectify();
            publish(this, rectify_image_dst, false);
        }
        // Reached even with no stage enabled; the source image is then passed on unchanged.
        publish(this, image_dst_base, true);
    } catch (const cv::Exception& e) {
        // The remaining stages and the final publish are skipped for this frame, while slots
        // published before the exception keep their new content.
        bdd_img_error(this, PROCESS, "Open CV Exception : %s", e.what());
    }
}

// ------------------------------------------------------------------ invert, smooth

void c_bdd_img_cv_multitouch::do_invert()
{
    cv::UMat& out = stages->invert_out;
    // Float images are taken as 0 to 1, so 0.2 becomes 0.8. For 8-bit images flipping the bits
    // equals 255 minus the value: 200 becomes 55.
    if (_src_cur->depth() == CV_32F)
        cv::subtract(cv::Scalar::all(1.0), *_src_cur, out);
    else
        cv::bitwise_not(*_src_cur, out);
    _src_cur = &out;
    // Each run; the print layer holds back the same line said again.
    ::print_debug("_src_cur depth, channels : %d, %d \n", _src_cur->depth(), _src_cur->channels());
    publish(this, invert_image_dst, false);
}

bool c_bdd_img_cv_multitouch::do_smooth(INT32 method, INT32 size_x, INT32 size_y, bool second)
{
    // Each pass owns a matrix, because the second smooth may read the first one's output directly
    // when no stage between them is on.
    cv::UMat& out = second ? stages->smooth2_out : stages->smooth_out;
    if (smooth_code(method) == 2) {
        const INT32 sx = odd(size_x), sy = odd(size_y);
        // Sigma follows the kernel size by the rule OpenCV applies when given none: size 3 gives
        // 0.8, and a requested 4 becomes 5 and gives 1.1.
        const double sigma_x = 0.15 * (sx - 1) + 0.5, sigma_y = 0.15 * (sy - 1) + 0.5;
        cv::GaussianBlur(*_src_cur, out, cv::Size(sx, sy), sigma_x, sigma_y, cv::BORDER_REFLECT_101);
    } else {
        // MEDIAN and BILATERAL act as the box blur; a float image is left.
        if (_src_cur->depth() == CV_32F || src_is_float)
            return false;
        cv::blur(*_src_cur, out, cv::Size(size_x, size_y), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    }
    _src_cur = &out;
    return true;
}

// ------------------------------------------------------------------ remanence

void c_bdd_img_cv_multitouch::do_remanence_stage()
{
    if (remanence_max_wux) {
        do_remanence_max_wux();
    } else {
        // do_remanence takes its time step from these two stamps, so both must move before the
        // call. They stand still while the stage is off or in the other mode; the first step
        // afterwards spans the whole gap and is limited there by the weight cap of 1.
        remanence_time_prev = remanence_time_now;
        remanence_time_now = program_seconds_since_start();
        do_remanence();
    }
    _src_cur = &stages->remanence_out;
    publish(this, remanence_image_dst, false);
}

// Brings the reference image from its bank slot into remanence_ref, at the working size. Returns
// true only when new pixels were loaded; false covers an error as well as an unchanged reference,
// and the caller then goes on with the float copy it already has.
bool c_bdd_img_cv_multitouch::update_img_ref()
{
    if (remanence_image_ref_src < 0 || bdd_img_bank == nullptr)
        return false;
    const INT32 index = bdd_img_bank->get_index_valid(remanence_image_ref_src);
    c_img_2d* image = bdd_img_bank->img_at_loaded(index);
    // With nothing loaded in the slot, its image is allocated as RGBA at the working size, so that
    // there is a buffer to read.
    if (image == nullptr) {
        image = bdd_img_bank->get_img(index);
        if (image != nullptr && image->set_format_and_alloc(size_x, size_y, qvk::RGBA_INT8, IMG_REF) != 0)
            image = nullptr;
    }
    if (image == nullptr || image->data == nullptr) {
        bdd_img_error(this, IMG_REF, "%s() : no image ref at bind %d", IMG_REF, remanence_image_ref_src);
        return false;
    }
    // The id of the last image taken is remembered, so the conversion and resize below run only
    // when the slot holds a different one.
    if (static_cast<INT32>(image->unique_id) == remanence_ref_id)
        return false;
    remanence_ref_id = static_cast<INT32>(image->unique_id);
    cv::UMat& ref = stages->remanence_ref;
    // The copy serves to give ref the working image's size and channel count, which the grey test
    // and the resize below read. Its pixels are then overwritten.
    _src_cur->copyTo(ref);
    if (ref.empty())
        return false;
    // This header only wraps the bank image's memory, using its stride as row step. The pixels are
    // copied out before the method returns, so nothing here keeps pointing into the bank.
    cv::Mat pixels(image->height, image->width, cv_type_from_pixel_format(image->format), image->data,
                   static_cast<size_t>(image->stride));
    // A colour reference for a grey working image is made grey first, so
    // that both compare pixel for pixel.
    cv::Mat grey;
    if (ref.channels() == 1 && (pixels.channels() == 3 || pixels.channels() == 4)) {
        const bool bgr = image->format == qvk::BGR_INT8 || image->format == qvk::BGRA_INT8;
        const INT32 code = pixels.channels() == 3 ? (bgr ? cv::COLOR_BGR2GRAY : cv::COLOR_RGB2GRAY)
                                                  : (bgr ? cv::COLOR_BGRA2GRAY : cv::COLOR_RGBA2GRAY);
        cv::cvtColor(pixels, grey, code);
        pixels = grey;
    }
    if (image->width == size_x && image->height == size_y)
        pixels.copyTo(ref);
    else
        cv::resize(pixels, ref, ref.size(), 0, 0, cv::INTER_CUBIC);
    return true;
}

// Compares or blends the current frame with an accumulator held in floats at 256 times the pixel
// value, so that slow fades do not get lost in 8-bit rounding. The accumulator is either a running
// image or, with remanence_image_ref, a copy of the fixed reference. The result is scaled back to
// 8 bits in remanence_out.
void c_bdd_img_cv_multitouch::do_remanence()
{
    stage_mats& s = *stages;
    if (remanence_image_ref && update_img_ref())
        s.remanence_ref.convertTo(s.remanence_ref_f, CV_32F, 256.0);
    // An empty accumulator, as on the first frame, has nothing to blend with and forces a restart.
    if (s.remanence_acc.empty())
        remanence_restart_trig = true;
    _src_cur->convertTo(s.remanence_cur, CV_32F, 256.0);
    const bool one_channel = _src_cur->channels() == 1;
    cv::UMat* result = nullptr;
    // A restart seeds the accumulator from the reference or from the current frame. If the
    // reference is not loaded yet, the trigger stays set and the restart is tried again next
    // frame.
    if (remanence_restart_trig) {
        cv::UMat* start = remanence_image_ref ? (s.remanence_ref_f.empty() ? nullptr : &s.remanence_ref_f)
                                              : &s.remanence_cur;
        if (start != nullptr) {
            start->copyTo(s.remanence_acc);
            remanence_restart_trig = false;
            result = start;
        }
    }
    if (remanence_image_ref) {
        if (!s.remanence_ref_f.empty()) {
            // In reference mode the accumulator is rewritten each frame, so the current image
            // never leaks into it.
            s.remanence_ref_f.copyTo(s.remanence_acc);
            if (one_channel)
                result = &s.remanence_acc;
        }
    } else if (one_channel) {
        // The extremum is taken before the blend below: a peak (or trough) is caught at once, then
        // drifts back towards the current image if remanence_accumulate is on.
        if (remanence_accumulate_max)
            cv::max(s.remanence_acc, s.remanence_cur, s.remanence_acc);
        else if (remanence_accumulate_min)
            cv::min(s.remanence_acc, s.remanence_cur, s.remanence_acc);
        if (remanence_time != 0 && remanence_accumulate) {
            FLOAT64 dt = remanence_time_now - remanence_time_prev;
            // A clock that steps back would give a negative weight; a fixed 0.04 s step replaces
            // it.
            if (dt < 0)
                dt = 0.04;
            // The weight is the share of remanence_time that has elapsed, at most 1. With a time
            // of 1 s and a 0.04 s step, w is 0.04, so a stored 200 over a black frame fades to
            // 192. A time of 0 skips the blend and avoids the division.
            const FLOAT64 w = std::min(1.0, dt / static_cast<FLOAT64>(remanence_time));
            if (w != 0)
                cv::addWeighted(s.remanence_acc, 1.0 - w, s.remanence_cur, w, 0.0, s.remanence_acc);
        }
        result = &s.remanence_acc;
    }
    // Without a result, for instance while the reference is still missing, remanence_out keeps
    // what it held.
    if (result == nullptr)
        return;
    if (!remanence_diff) {
        result->convertTo(s.remanence_out, CV_8U, 1.0 / 256.0);
        return;
    }
    // The difference overwrites remanence_cur, which is rebuilt from the source on the next frame;
    // the accumulator stays intact. Method 2 shows what is brighter than the memory, method 3 what
    // is darker; negative values survive in float until the final conversion clips them to 0.
    cv::UMat* d = &s.remanence_cur;
    switch (remanence_diff_method) {
    case 0: d = result; break;
    case 1: cv::absdiff(*result, s.remanence_cur, s.remanence_cur); break;
    case 2: cv::subtract(s.remanence_cur, *result, s.remanence_cur); break;
    case 3: cv::subtract(*result, s.remanence_cur, s.remanence_cur); break;
    case 4: cv::min(*result, s.remanence_cur, s.remanence_cur); break;
    default: cv::max(*result, s.remanence_cur, s.remanence_cur); break;
    }
    const double f = remanence_diff_factor, m = remanence_diff_min;
    // Equals factor times (difference minus 256 times the minimum), in grey levels. With factor 2
    // and minimum 0.1, a difference of 50 gives (50 - 25.6) * 2 = 48.8, stored as 49; a difference
    // of 25 or less gives 0.
    d->convertTo(s.remanence_out, CV_8U, f / 256.0, -256.0 * f * m);
}

// Per-pixel variant whose memory lives in a bank image instead of a matrix. In max or min mode it
// updates that memory and lights the pixels that beat it; otherwise it only compares, and lights
// pixels that stay above the memory for three frames running.
void c_bdd_img_cv_multitouch::do_remanence_max_wux()
{
    if (!remanence_image_ref)
        return;
    c_img_2d* memory = bdd_img_bank ? bdd_img_bank->get_img(remanence_image_ref_src) : nullptr;
    if (memory == nullptr) {
        bdd_img_error(this, MAX_WUX, "%s() : can't get an image at %d", MAX_WUX, remanence_image_ref_src);
        return;
    }
    if (!remanence_prev1)
        remanence_prev1 = std::make_unique<c_img_2d>();
    if (!remanence_prev2)
        remanence_prev2 = std::make_unique<c_img_2d>();
    const INT32 w = size_x, h = size_y;
    // The loops below read the memory as one byte per pixel at the working size, so any other
    // image in the slot is reformatted. The restart flag is set with it, so that the new buffer is
    // cleared before use.
    if (memory->width != w || memory->height != h || memory->format != qvk::RED_INT8 || memory->data == nullptr) {
        ::print_good_news("Max Wux creating image ref in bind %d", remanence_image_ref_src);
        remanence_restart_trig = true;
        memory->set_format_and_alloc(w, h, qvk::RED_INT8, MAX_WUX);
    }
    const bool prev_ok = red_int8(remanence_prev1.get(), w, h) && red_int8(remanence_prev2.get(), w, h);
    if (remanence_restart_trig && memory->data != nullptr) {
        std::memset(memory->data, 0, static_cast<size_t>(memory->stride) * static_cast<size_t>(memory->height));
        remanence_restart_trig = false;
    }
    // The byte walk takes x as both column and byte offset, which holds only for one channel of 8
    // bits; other images are refused before the output is touched.
    if (_src_cur->channels() != 1) {
        bdd_img_error(this, MAX_WUX, "%s() : not implemented yet for %d channel", MAX_WUX, _src_cur->channels());
        return;
    }
    if (_src_cur->depth() != CV_8U) {
        bdd_img_error(this, MAX_WUX, "%s() : not implemented yet for depth %d", MAX_WUX, _src_cur->depth());
        return;
    }
    remanence_max_found = 0;
    // The output takes the working size and type (a fresh module has none
    // before its first frame here).
    cv::UMat& out_mat = stages->remanence_out;
    if (out_mat.rows != h || out_mat.cols != w || out_mat.type() != CV_8UC1)
        out_mat.create(h, w, CV_8UC1);
    const cv::Mat cur = _src_cur->getMat(cv::ACCESS_READ);
    cv::Mat out = out_mat.getMat(cv::ACCESS_WRITE);
    if (memory->data == nullptr || cur.data == nullptr || out.data == nullptr || cur.rows < h || cur.cols < w) {
        bdd_img_error(nullptr, MAX_WUX, "%s() Null img data ", MAX_WUX);
        return;
    }
    // Only this mode reads the two previous frames, so a failed allocation of them stops this mode
    // alone.
    const bool rise = !remanence_accumulate_max && !remanence_accumulate_min;
    if (rise && !prev_ok) {
        bdd_img_error(nullptr, MAX_WUX, "%s() Null img data ", MAX_WUX);
        return;
    }
    // The minimum is a fraction of 256, cut down to a whole level: 0.1 gives 25. The comparison
    // below is strict, so a rise of exactly 25 does not count.
    const INT32 t = static_cast<INT32>(std::clamp(std::trunc(256.0 * remanence_diff_min), 0.0, 255.0));
    INT64 found = 0;
    // Each image is walked by its own row step.
    for (INT32 y = 0; y < h; y++) {
        const UINT8* c = cur.ptr<UINT8>(y);
        UINT8* o = out.ptr<UINT8>(y);
        UINT8* m = memory->data + static_cast<size_t>(y) * static_cast<size_t>(memory->stride);
        UINT8* p1 = rise ? remanence_prev1->data + static_cast<size_t>(y) * remanence_prev1->stride : nullptr;
        UINT8* p2 = rise ? remanence_prev2->data + static_cast<size_t>(y) * remanence_prev2->stride : nullptr;
        for (INT32 x = 0; x < w; x++) {
            if (remanence_accumulate_max) {
                if (c[x] > m[x]) {
                    // The total adds up how far the pixels moved the memory, not how many did. If
                    // both accumulate flags are set, max wins.
                    found += c[x] - m[x];
                    m[x] = c[x];
                    o[x] = 255;
                } else {
                    o[x] = 0;
                }
            } else if (remanence_accumulate_min) {
                if (c[x] < m[x]) {
                    found += m[x] - c[x];
                    m[x] = c[x];
                    o[x] = 255;
                } else {
                    o[x] = 0;
                }
            } else {
                // Requiring the current and both previous values above the threshold rejects
                // flashes of one or two frames. With memory 100 and threshold 25, the values 110,
                // 128, 130 give 0; once the next frame brings 131, the last three all pass and the
                // output is 255.
                const INT32 cm = c[x] - m[x], p1m = p1[x] - m[x], p2m = p2[x] - m[x];
                o[x] = cm > t && p1m > t && p2m > t ? 255 : 0;
                // The older frame must take p1 before p1 takes the current pixel; swapped, both
                // would hold the same frame.
                p2[x] = p1[x];
                p1[x] = c[x];
            }
        }
    }
    // The sum can reach 255 per pixel, which passes the INT32 range from about 8.4 million pixels
    // on; the cap keeps the cast valid.
    remanence_max_found = static_cast<INT32>(std::min<INT64>(found, 2147483520));
    // The loop writes the memory only in max and min mode, so only then is the image stamped.
    if (!rise)
        memory->stamp();
}

// ------------------------------------------------------------------ agitation, background

void c_bdd_img_cv_multitouch::do_agitation()
{
    // This stage measures and does not alter: _src_cur is left where it was and nothing is
    // published. The results are the two averages, in grey levels from 0 to 255.
    if (!agitation_prev)
        agitation_prev = std::make_unique<c_img_2d>();
    if (_src_cur->channels() != 1) {
        bdd_img_error(this, AGITATION, "%s() : not implemented yet for %d channel", AGITATION,
                      _src_cur->channels());
        return;
    }
    if (_src_cur->depth() != CV_8U) {
        bdd_img_error(this, AGITATION, "%s() : not implemented yet for depth %d", AGITATION, _src_cur->depth());
        return;
    }
    const INT32 w = size_x, h = size_y;
    // A new previous frame is all zero, so on the first run agitation_result equals grey_average.
    const bool prev_ok = red_int8(agitation_prev.get(), w, h);
    const cv::Mat cur = _src_cur->getMat(cv::ACCESS_READ);
    if (!prev_ok || cur.data == nullptr || cur.rows < h || cur.cols < w || w <= 0 || h <= 0) {
        bdd_img_error(this, AGITATION, "%s() : one of the source data is Null", AGITATION);
        // With no usable pixels both results go to 0 instead of keeping old values. The test also
        // rules out a zero pixel count before the division below.
        grey_average = 0;
        agitation_result = 0;
        return;
    }
    UINT64 sum = 0, moved = 0;
    for (INT32 y = 0; y < h; y++) {
        const UINT8* c = cur.ptr<UINT8>(y);
        UINT8* p = agitation_prev->data + static_cast<size_t>(y) * static_cast<size_t>(agitation_prev->stride);
        for (INT32 x = 0; x < w; x++) {
            sum += c[x];
            // The signed difference is taken in INT32, since the bytes would wrap. Two pixels
            // going from 10 to 30 and from 40 to 35 give 25 in total, so an agitation of 12.5.
            moved += static_cast<UINT64>(std::abs(static_cast<INT32>(c[x]) - static_cast<INT32>(p[x])));
            p[x] = c[x];
        }
    }
    const FLOAT64 n = static_cast<FLOAT64>(w) * static_cast<FLOAT64>(h);
    grey_average = static_cast<FLOAT32>(static_cast<FLOAT64>(sum) / n);
    agitation_result = static_cast<FLOAT32>(static_cast<FLOAT64>(moved) / n);
}

void c_bdd_img_cv_multitouch::do_background()
{
    stage_mats& s = *stages;
    // The background is one single frame, the first one seen or the one after a reset; it does not
    // adapt afterwards.
    if (background_reset || s.background_img.empty()) {
        _src_cur->copyTo(s.background_img);
        background_reset = false;
    }
    // The absolute form shows any change. The plain subtraction clips at 0 on 8-bit images, so
    // there only pixels brighter than the background remain.
    if (background_absolute)
        cv::absdiff(*_src_cur, s.background_img, s.background_out);
    else
        cv::subtract(*_src_cur, s.background_img, s.background_out);
    if (background_divide) {
        cv::add(s.background_img, cv::Scalar::all(256.0 * background_divide_add), s.background_div);
        cv::divide(s.background_out, s.background_div, s.background_out, 256.0 * background_divide_factor);
    }
    _src_cur = &s.background_out;
}

// ------------------------------------------------------------------ derivatives, diff, morphology

void c_bdd_img_cv_multitouch::do_laplace()
{
    // Laplacian takes odd sizes, and the size is limited to 7: 4 becomes 5, and 10 becomes 11 and
    // then 7.
    const INT32 k = std::min(odd(laplace_size), 7);
    // The second derivative has both signs, so it is computed in 16 bits; going back to an 8-bit
    // depth then clips the negative side to 0.
    cv::Laplacian(*_src_cur, stages->laplace_16, CV_16S, k, 1, 0, cv::BORDER_REFLECT_101);
    stages->laplace_16.convertTo(stages->laplace_out, _src_cur->depth());
    _src_cur = &stages->laplace_out;
}

void c_bdd_img_cv_multitouch::do_sobel()
{
    if (sobel_aperture == -1 && sobel_dx != 0 && sobel_dy != 0)
        sobel_dy = 0;
    // OpenCV refuses a Sobel with both orders at 0, so x is derived by default. The correction is
    // written to the parameter itself and lasts beyond this frame.
    if (sobel_dx == 0 && sobel_dy == 0)
        sobel_dx = 1;
    // The kernel must be larger than either derivative order. The defaults (aperture 1, orders 1
    // and 1) give odd(2) = 3; an order of 3 needs 4 and gets 5.
    const INT32 k = odd(std::max({sobel_aperture, sobel_dx + 1, sobel_dy + 1}));
    cv::Sobel(*_src_cur, stages->sobel_out, _src_cur->depth(), sobel_dx, sobel_dy, k, 1, 0, cv::BORDER_REFLECT_101);
    _src_cur = &stages->sobel_out;
}

void c_bdd_img_cv_multitouch::do_diff()
{
    stage_mats& s = *stages;
    // The current frame, apart from the output it may already be.
    cv::UMat current = _src_cur == &s.remanence_out ? _src_cur->clone() : *_src_cur;
    // With no previous frame of this size, the frame is compared with itself, so the difference
    // methods give a black image once.
    if (s.diff_prev.empty() || s.diff_prev.size() != current.size())
        current.copyTo(s.diff_prev);
    switch (diff_method) {
    case 0: current.copyTo(s.remanence_out); break;
    case 1: cv::absdiff(current, s.diff_prev, s.remanence_out); break;
    case 2: cv::subtract(s.diff_prev, current, s.remanence_out); break;
    case 3: cv::subtract(current, s.diff_prev, s.remanence_out); break;
    case 4: cv::min(current, s.diff_prev, s.remanence_out); break;
    default: cv::max(current, s.diff_prev, s.remanence_out); break;
    }
    // The untouched frame is kept, not the difference, so the next call compares two real images.
    current.copyTo(s.diff_prev);
    _src_cur = &s.remanence_out;
}

void c_bdd_img_cv_multitouch::do_erode()
{
    // erode_pass is the side of the square kernel, not a repeat count: one pass with 3 gives each
    // pixel the minimum of its 3 x 3 neighbourhood, and 1 changes nothing. With the default border
    // value, neighbours outside the image do not count, so edges are not eaten away.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(erode_pass, erode_pass));
    cv::erode(*_src_cur, stages->erode_out, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
              cv::morphologyDefaultBorderValue());
    _src_cur = &stages->erode_out;
}

void c_bdd_img_cv_multitouch::do_dilate()
{
    // Mirror of do_erode: dilate_pass is the kernel side, and each pixel takes the maximum of its
    // neighbourhood.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(dilate_pass, dilate_pass));
    cv::dilate(*_src_cur, stages->dilate_out, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
               cv::morphologyDefaultBorderValue());
    _src_cur = &stages->dilate_out;
}

// ------------------------------------------------------------------ optical flow

void c_bdd_img_cv_multitouch::optical_flow_keep_prev()
{
    // Must be a real copy: the matrix behind _src_cur belongs to a stage or to the source and is
    // written again on the next frame.
    _src_cur->copyTo(stages->flow_prev);
}

void c_bdd_img_cv_multitouch::do_optical_flow()
{
    // When the call table is not available, the working image passes through unchanged.
    const cv_extra_calls* ext = cv_extra(this, "c_bdd_img_cv_multitouch::do_optical_flow");
    if (ext == nullptr)
        return;
    stage_mats& s = *stages;
    // The parameter is a choice, not a size: 0 selects a neighbourhood of 5 pixels, any other
    // value 7.
    const INT32 poly_n = optical_flow_poly_n == 0 ? 5 : 7;
    const INT32 flags = (optical_flow_initial_flow ? cv::OPTFLOW_USE_INITIAL_FLOW : 0) |
                        (optical_flow_gaussian ? cv::OPTFLOW_FARNEBACK_GAUSSIAN : 0);
    if (s.flow_prev.empty())
        optical_flow_keep_prev();
    // The field must have the frame's size and start at zero, because with the initial-flow flag
    // the call reads it as its first estimate. The previous frame is retaken as well, so that both
    // inputs match in size; this frame then shows no motion.
    if (s.flow.size() != _src_cur->size() || s.flow.type() != CV_32FC2) {
        s.flow.create(_src_cur->size(), CV_32FC2);
        s.flow.setTo(cv::Scalar::all(0));
        optical_flow_keep_prev();
    }
    ext->calc_optical_flow_farneback(s.flow_prev, *_src_cur, s.flow, optical_flow_pyr_scale, optical_flow_levels,
                                    optical_flow_winsize, optical_flow_iters, poly_n, optical_flow_poly_sigma, flags);
    // Only after the computation, or the frame would be compared with itself. It must also come
    // before _src_cur is moved to the flow, as the helper copies from _src_cur.
    optical_flow_keep_prev();
    if (!optical_flow_convert) {
        // Later stages then receive the raw field: two float channels, the x and y displacement in
        // pixels.
        _src_cur = &s.flow;
        return;
    }
    // The colour rendering goes to a matrix of its own, so that the field
    // stays the start of the next frame's flow.
    std::vector<cv::UMat> xy;
    cv::split(s.flow, xy);
    cv::UMat magnitude, angle;
    cv::cartToPolar(xy[0], xy[1], magnitude, angle, true);
    // Brightness is relative to the fastest pixel of this frame, so equal speeds in two frames can
    // look different.
    cv::normalize(magnitude, magnitude, 0, 1, cv::NORM_MINMAX);
    // With the later factor of 255 this halves the angle, since OpenCV stores 8-bit hue as 0 to
    // 180. A direction of 120 degrees becomes 0.235, then 60, which is green.
    cv::multiply(angle, cv::Scalar::all(1.0 / 510.0), angle);
    cv::UMat ones(angle.size(), CV_32F, cv::Scalar::all(1.0));
    cv::UMat hsv, hsv8;
    cv::merge(std::vector<cv::UMat>{angle, ones, magnitude}, hsv);
    hsv.convertTo(hsv8, CV_8U, 255.0);
    cv::cvtColor(hsv8, s.flow_view, cv::COLOR_HSV2BGR);
    _src_cur = &s.flow_view;
}

// ------------------------------------------------------------------ brightness, high-pass, rectify

void c_bdd_img_cv_multitouch::make_bc_lut(FLOAT32 min, FLOAT32 max)
{
    cv::Mat& lut = stages->bc_lut;
    UINT8* entry = lut.ptr<UINT8>(0);
    // An empty range would divide by zero below, so the whole table gets one level: 0.5 gives 128
    // everywhere.
    if (min == max) {
        const UINT8 v = clamp_byte(std::trunc(256.0 * static_cast<FLOAT64>(min)));
        for (INT32 i = 0; i < 256; i++)
            entry[i] = v;
    } else {
        // Stretches inputs from 255 * min to 255 * max over the full output. The factor just under
        // 256 makes the upper end truncate to 255. For 0.25 to 0.75, input 63 gives 0, 128 gives
        // 129 and 192 gives 255. A min above max makes the slope negative and inverts the image.
        const FLOAT64 s = 255.9999999 / ((static_cast<FLOAT64>(max) - min) * 255.0);
        for (INT32 i = 0; i < 256; i++)
            entry[i] = clamp_byte(std::trunc((i - 255.0 * min) * s));
    }
    // The range is stored with the table so that do_brightness_contrast can tell when it is out of
    // date.
    stages->bc_lut_min = min;
    stages->bc_lut_max = max;
}

void c_bdd_img_cv_multitouch::do_brightness_contrast(bool out_stage, FLOAT32 min, FLOAT32 max)
{
    stage_mats& s = *stages;
    cv::UMat& out = out_stage ? s.bc_out_result : s.bc_result;
    if (_src_cur->type() == CV_8UC1) {
        // Both brightness stages share this one table. It is rebuilt when the range differs from
        // the stored one, so two active stages with different ranges rebuild it in turn.
        if (s.bc_lut.empty()) {
            s.bc_lut.create(1, 256, CV_8UC1);
            make_bc_lut(min, max);
        } else if (min != s.bc_lut_min || max != s.bc_lut_max) {
            make_bc_lut(min, max);
        }
        cv::LUT(*_src_cur, s.bc_lut, out);
    } else {
        cv::addWeighted(*_src_cur, 1.0 / (static_cast<FLOAT64>(max) - min), *_src_cur, 0.0, min, out);
    }
    _src_cur = &out;
    publish(this, out_stage ? bc_out_image_dst : bc_image_dst, false);
}

void c_bdd_img_cv_multitouch::do_highpass()
{
    stage_mats& s = *stages;
    if (highpass_simple) {
        const INT32 size = highpass_simple_smooth_size;
        switch (smooth_code(highpass_simple_smooth_method)) {
        case 1:
            cv::blur(*_src_cur, s.highpass_low, cv::Size(size, size), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
            break;
        case 2: cv::GaussianBlur(*_src_cur, s.highpass_low, cv::Size(size, size), 0, 0, cv::BORDER_REFLECT_101); break;
        case 3: cv::medianBlur(*_src_cur, s.highpass_low, 3); break;
        default: cv::bilateralFilter(*_src_cur, s.highpass_low, size, 10, 10, cv::BORDER_REFLECT_101); break;
        }
        // What remains is the detail the blur removed; on 8-bit images only the side brighter than
        // its surroundings survives. The 3 x 3 median that follows drops single-pixel noise.
        cv::subtract(*_src_cur, s.highpass_low, s.highpass_low);
        cv::medianBlur(s.highpass_low, s.highpass_out, 3);
    } else {
        // Maps the setting to an odd kernel size: 0 gives 3, 4 gives 11.
        const INT32 k = 2 * highpass_filter + 3;
        // Signed 16 bits keep the negative differences until the gain is applied; the conversion
        // to 8 bits then clips them to 0. A pixel of 100 over a blur of 90 with highpass_scale 4
        // gives 10 * 5 = 50.
        _src_cur->convertTo(s.highpass_16, CV_16S);
        cv::GaussianBlur(s.highpass_16, s.highpass_blur, cv::Size(k, k), 0, 0, cv::BORDER_REFLECT_101);
        cv::subtract(s.highpass_16, s.highpass_blur, s.highpass_blur);
        s.highpass_blur.convertTo(s.highpass_out, CV_8U, highpass_scale + 1.0);
        const cv::Scalar border = cv::morphologyDefaultBorderValue();
        // The erosion removes small specks, and the last dilation with the same kernel grows the
        // surviving blobs back. The blur between them smooths the outlines; highpass_erode_dilate
        // leaves out the extra dilation.
        cv::erode(s.highpass_out, s.highpass_out, s.highpass_kernel_a, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                  border);
        cv::GaussianBlur(s.highpass_out, s.highpass_out, cv::Size(11, 11), 0, 0, cv::BORDER_REFLECT_101);
        if (!highpass_erode_dilate)
            cv::dilate(s.highpass_out, s.highpass_out, s.highpass_kernel_b, cv::Point(-1, -1), 1,
                       cv::BORDER_CONSTANT, border);
        cv::dilate(s.highpass_out, s.highpass_out, s.highpass_kernel_a, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   border);
    }
    _src_cur = &s.highpass_out;
}

void c_bdd_img_cv_multitouch::do_rectify()
{
    // One-shot calibration: the brightest byte scanned becomes the level, and the trigger clears
    // itself. The scan stops at 255, as nothing can exceed it.
    if (rectify_auto_trig) {
        const cv::Mat cur = _src_cur->getMat(cv::ACCESS_READ);
        const size_t row_bytes = std::min(static_cast<size_t>(std::max(size_x, 0)), cur.cols * cur.elemSize());
        UINT8 top = 0;
        for (INT32 y = 0; y < cur.rows && top != 255; y++) {
            const UINT8* row = cur.ptr<UINT8>(y);
            for (size_t x = 0; x < row_bytes; x++)
                top = row[x] > top ? row[x] : top;
        }
        // Dividing by 256 mirrors the factor in the threshold call and is exact in float: 180
        // gives 0.703125 and comes back as 180. As the threshold passes only values strictly above
        // it, a pixel equal to the measured maximum stays below.
        rectify_level = static_cast<FLOAT32>(top) / 256.0f;
        rectify_auto_trig = false;
    }
    // rectify_max replaces the passing pixels by one fixed level; without it they keep their own
    // value. The inverse forms act on the pixels at or below the level instead.
    const INT32 type = rectify_inverse ? (rectify_max ? cv::THRESH_BINARY_INV : cv::THRESH_TOZERO_INV)
                                       : (rectify_max ? cv::THRESH_BINARY : cv::THRESH_TOZERO);
    cv::threshold(*_src_cur, stages->rectify_out, 256.0 * rectify_level, 256.0 * rectify_max_level, type);
    _src_cur = &stages->rectify_out;
}
