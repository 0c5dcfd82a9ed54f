// The image module base's source read: one bank image is checked for new
// content, wrapped in an OpenCV matrix without a copy where possible, and
// brought through crop, one channel, equalisation, rotation, float and
// resize. The CUDA path is entered only when the library reports devices.
// View thread only.
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/image/bdd_img.h"
#include "bdd/image/bdd_img_mats.h"
#include "bdd/image/cv_formats.h"
#include "bdd/image/opencv_settings.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "gol/tex/pixel_format.h"

namespace {

// The colour of the OpenCV steps' profiling ranges.
constexpr UINT32 OPENCV_RANGE_COLOR = 0xFF40A0FFu;

// Without an image master there is nothing to force, so a null instance counts as no.
bool force_all()
{
    return c_img_master::instance != nullptr && c_img_master::instance->bdd_img_force_compute;
}

// The channel map gives the stored position of a logical channel. A 2 in entry 0 therefore means
// the first logical channel lies third in memory, as in BGR and BGRA.
bool red_third(INT32 pixel_format)
{
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    return entry.channel_map[0] == 2;
}

// A header over an image's pixels; no data when the image is too small for
// its stride (the size test prints why), or when its pixel size is not the
// matrix type's (packed and YUV formats map to four 8-bit channels).
cv::Mat header_over(c_img_2d* image, C_PCHAR caller)
{
    const INT32 type = cv_type_from_pixel_format(image->format);
    // is_valid comes last because it prints. A pixel size mismatch or a null pointer returns the
    // empty matrix before it is asked.
    if (image->bytes_per_pixel != CV_ELEM_SIZE(type) || image->data == nullptr || !image->is_valid(caller))
        return cv::Mat();
    // The matrix only points at the image's pixels and doesn't own them, so it is usable only
    // while the image keeps its data. Passing the stride as the row step lets rows with padding at
    // their end read correctly.
    return cv::Mat(image->height, image->width, type, image->data, static_cast<size_t>(image->stride));
}

}  // namespace

// Shared by the first and the second source: the caller passes the bind, the change id and the
// size fields that belong to the one it wants. The result is null both for an error and for
// content already seen, and in both cases src_img stays null.
c_img_2d* c_bdd_img::update_part_low(INT32 bind, INT32* last_change_id, INT32* width, INT32* prev_width,
                                     INT32* height, INT32* prev_height)
{
    src_img = nullptr;
    // A module called twice in a row finds itself in last_img_module and gets a null predecessor,
    // so it can't take its own result for the previous module's.
    prev_img_module = last_img_module == this ? nullptr : last_img_module;
    last_img_module = this;
    if (!_active) {
        *width = 0;
        *height = 0;
        return nullptr;
    }
    if (bdd_img_bank == nullptr) {
        print_error("%s() : no image source at bind %d", "c_bdd_img::update_part_low", bind);
        *width = 0;
        *height = 0;
        return nullptr;
    }
    const INT32 index = bdd_img_bank->get_index_valid(bind);
    c_img_2d* image = bdd_img_bank->img_at_loaded(index);
    if (image == nullptr) {
        print_error("%s() : no image source at bind %d", "c_bdd_img::update_part_low", bind);
        *width = 0;
        *height = 0;
        return nullptr;
    }
    if (!image->is_valid("c_bdd_img::update_part_low") || image->data == nullptr) {
        ::print_error("%s() data invalid", "c_bdd_img::update_part_low");
        print_error("%s() : image source has no valid data at bind %d", "c_bdd_img::update_part_low", bind);
        *width = 0;
        *height = 0;
        return nullptr;
    }
    // Stored before the change test, so the source size is known even when the content turns out
    // to be unchanged.
    image_src_size_x = image->width;
    image_src_size_y = image->height;
    size_changed = false;
    // Either force flag skips the id test and makes unchanged content count as new. On the
    // unchanged path new_src goes false, while width and height keep what the last accepted read
    // gave them.
    if (!force_compute && !force_all() && static_cast<INT32>(image->unique_id) == *last_change_id) {
        new_src = false;
        return nullptr;
    }
    *last_change_id = static_cast<INT32>(image->unique_id);
    // Set only here, after each refusal has had its chance, so a non-null src_img means this call
    // accepted an image.
    src_img = image;
    *width = image->width;
    *height = image->height;
    if (*width != *prev_width || *height != *prev_height) {
        *prev_width = *width;
        *prev_height = *height;
        size_changed = true;
    }
    process_index++;
    new_src = true;
    return image;
}

// The read for modules that work on the bank image itself: no matrix is built and none of the
// crop, mono or resize steps run. False means an error or nothing new.
bool c_bdd_img::update_img_src()
{
    c_img_2d* image = update_part_low(swap_src ? image_b : image_src, &src_change_id, &size_x, &size_prev_x, &size_y,
                                      &size_prev_y);
    if (image == nullptr)
        return false;
    src_format = image->format;
    return true;
}

// Turns an OpenCV exception from any step into a printed line and a false result. update_mat_src_2
// calls the private form directly because it has its own handler.
bool c_bdd_img::update_mat_src(bool* converted)
{
    try {
        return update_mat_src_private(converted);
    } catch (const cv::Exception& e) {
        ::print_error("Open CV Exception in %s(): %s", "c_bdd_img::update_mat_src", e.what());
        return false;
    }
}

// Each step reads _src_cur and, except for the in-place equalisation, points it at the matrix it
// has just written, so the next step needs no knowledge of which ones ran. On success _src_cur is
// the result. converted goes true as soon as one optional step has run.
bool c_bdd_img::update_mat_src_private(bool* converted)
{
    const spy_range_scope worker_range("c_bdd_img::update_mat_src_private", OPENCV_RANGE_COLOR);
    *converted = false;
    src_is_float = false;
    // Set on each call, ahead of the source read, because the choice between copying and sharing
    // the pixels further down asks OpenCV for this state.
    cv::ocl::setUseOpenCL(use_opencl && opencv_opencl_use);
    bool from_prev = false;
    if (image_src_prev && prev_img_module != nullptr && prev_img_module->_src_cur != nullptr) {
        // The previous module's result, without a source read (the CUDA
        // forms are never in use without a device).
        from_prev = true;
        // The pointer is borrowed: the matrix stays the property of the previous module and must
        // outlive its use here. This path makes no change test, so it carries on each time it is
        // taken.
        _src_cur = prev_img_module->_src_cur;
        src_bgr = prev_img_module->src_bgr;
        size_x = _src_cur->cols;
        size_y = _src_cur->rows;
        // A matrix type tells depth and channel count but not channel order, so src_bgr has to be
        // carried over from the previous module to name the right format.
        src_format = pixel_format_from_cv_type(_src_cur->type(), src_bgr);
        src_is_float = pixel_format_get(src_format).channel_type == PIXEL_TYPE::FP_32;
    } else {
        c_img_2d* image = update_part_low(swap_src ? image_b : image_src, &src_change_id, &size_x, &size_prev_x,
                                          &size_y, &size_prev_y);
        if (image == nullptr)
            return false;
        src_format = image->format;
        src_bgr = red_third(src_format);
        src_is_float = image->channel_type == PIXEL_TYPE::FP_32;
        // Released before the header is replaced, because the UMat may still be a view on the
        // pixels of the old header.
        mats->src_copy.release();
        mats->src_header = header_over(image, "c_img_base::is_valid");
        // With OpenCL the pixels are copied into a buffer of their own. Without it the UMat is a
        // view on the image's memory and nothing is copied.
        if (cv::ocl::useOpenCL())
            mats->src_header.copyTo(mats->src_copy);
        else
            mats->src_copy = mats->src_header.getUMat(cv::ACCESS_RW);
        _src_cur = &mats->src_copy;
    }
    cuda_on = use_cuda && opencv_cuda_use;
    // geometry_bound false skips crop, rotation, float and resize together. Cropping comes first
    // so that the later steps handle fewer pixels.
    if (geometry_bound && !apply_crop(converted))
        return false;
    if (cuda_on && !from_prev) {
        if (_src_cur == nullptr) {
            print_error("%s() _src_cur is null can't build a _src_cur_gpu", "c_bdd_img::update_mat_src_private");
            return false;
        }
        mats->gpu_src.upload(*_src_cur);
        _src_cur_gpu = &mats->gpu_src;
    }
    src_is_mono = pixel_format_get(src_format).channel_nb == 1;
    if (mono && !src_is_mono) {
        // A component the format can't supply makes the conversion return false, and that ends the
        // whole update.
        if (!convert_to_mono(&_src_cur, src_format, image_component, mats->mono_result))
            return false;
        *converted = true;
        src_is_mono = true;
    }
    // cv::equalizeHist takes only 8-bit single-channel input, so a 16-bit or float mono image
    // passes on unequalised instead of throwing.
    if (src_is_mono && !src_is_float && mono_equalize_histogram && _src_cur->depth() == CV_8U) {
        const spy_range_scope range("cv::equalizeHist", OPENCV_RANGE_COLOR);
        cv::equalizeHist(*_src_cur, *_src_cur);
        *converted = true;
    }
    // Must follow the equalisation: the float conversion in here would leave no 8-bit data to
    // equalise.
    if (geometry_bound && !apply_rotation_float_resize(converted))
        return false;
    const INT32 width = _src_cur->cols;
    const INT32 height = _src_cur->rows;
    // The size is read back from the final matrix, since crop, a quarter turn and resize each
    // change it. A 1920 x 1080 source turned by 90 degrees ends as 1080 x 1920.
    size_x = width;
    size_y = height;
    image_src_format.set(pixel_format_get(src_format).name);
    // Only ever raises the flag, so a change already found by update_part_low is kept.
    if (size_x != size_prev_x || size_y != size_prev_y)
        size_changed = true;
    size_prev_x = size_x;
    size_prev_y = size_y;
    return true;
}

// Cuts a fraction off each side. With a width of 640 and 0.25 on the left and right, x0 is 160 and
// w is 640 - 160 - 160 = 320. With nothing to cut it succeeds and reports the full size; it fails
// only when a crop is asked for and there is no matrix.
bool c_bdd_img::apply_crop(bool* converted)
{
    const INT32 width = _src_cur ? _src_cur->cols : 0;
    const INT32 height = _src_cur ? _src_cur->rows : 0;
    if (!crop || (crop_left == 0 && crop_right == 0 && crop_bottom == 0 && crop_top == 0)) {
        crop_done = false;
        crop_size_x = width;
        crop_size_y = height;
        return true;
    }
    if (_src_cur == nullptr) {
        print_error("%s() _src_cur is null can't crop", "c_bdd_img::update_mat_src_private");
        return false;
    }
    // A fraction of a side, at most the whole side (a fraction of 10^38
    // would pass any pixel count; one that is no number crops nothing).
    const auto part = [](INT32 side, FLOAT32 fraction) {
        const FLOAT64 f = fraction > 0 ? std::min(static_cast<FLOAT64>(fraction), 1.0) : 0.0;
        return static_cast<INT32>(std::floor(static_cast<FLOAT64>(side) * f));
    };
    INT32 x0 = part(width, crop_left);
    // Keeps two columns to the right of the start: a left fraction of 1 on 640 columns gives 638,
    // not 640.
    if (x0 > width - 2)
        x0 = width - 2;
    INT32 w = width - part(width, crop_right) - x0;
    // Fractions that overlap give a negative width. On 100 columns 0.75 from both sides gives 100
    // - 75 - 75 = -50, which becomes 2.
    if (w <= 2)
        w = 2;
    // The bottom fraction moves the first row kept, because row 0 is the bottom row of the
    // picture.
    INT32 y0 = part(height, crop_bottom);
    if (y0 > height - 2)
        y0 = height - 2;
    INT32 h = height - part(height, crop_top) - y0;
    if (h <= 2)
        h = 2;
    // The region never leaves the image (a tiny image or fractions that
    // overlap would otherwise reach past its edge).
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    // The last word on the region, after the minimum of two. For an image one column wide x0 went
    // to -1 and w to 2; x0 is now 0 and w becomes 1, which cv::Rect can take without leaving the
    // matrix.
    w = std::min(w, width - x0);
    h = std::min(h, height - y0);
    {
        // Copied into a matrix of its own, so from here on _src_cur no longer looks at the
        // source's memory.
        const spy_range_scope range("crop", OPENCV_RANGE_COLOR);
        (*_src_cur)(cv::Rect(x0, y0, w, h)).copyTo(mats->crop_copy);
    }
    _src_cur = &mats->crop_copy;
    crop_done = true;
    *converted = true;
    crop_size_x = w;
    crop_size_y = h;
    return true;
}

// Expects a non-null _src_cur. A step that is switched off leaves the pointer alone, and the next
// one reads whatever came before.
bool c_bdd_img::apply_rotation_float_resize(bool* converted)
{
    // Counts quarter turns; a value outside 1 to 3 means no rotation.
    if (rotate && rotate_angle >= 1 && rotate_angle <= 3) {
        if (rotate_angle == 2) {
            const spy_range_scope range("cv::flip", OPENCV_RANGE_COLOR);
            // Flip code -1 reverses rows and columns together, which is a half turn.
            cv::flip(*_src_cur, mats->rotate_tmp, -1);
            _src_cur = &mats->rotate_tmp;
        } else {
            const spy_range_scope range("cv::transpose/flip", OPENCV_RANGE_COLOR);
            cv::transpose(*_src_cur, mats->rotate_tmp);
            // Code 0 reverses the rows and code 1 the columns. In an image 4 wide and 3 high, the
            // pixel at column 0, row 0 stays there in the 3 x 4 transpose; angle 1 then moves it
            // to column 0, row 3, and angle 3 to column 2, row 0.
            cv::flip(mats->rotate_tmp, mats->rotate_result, rotate_angle == 1 ? 0 : 1);
            _src_cur = &mats->rotate_result;
        }
        *converted = true;
    }
    if (to_float) {
        const spy_range_scope range("cv::convertTo 32fp", OPENCV_RANGE_COLOR);
        // Scales 8-bit levels so that 255 becomes 1.0. The channel count is kept.
        _src_cur->convertTo(mats->float_result, CV_32F, 1.0 / 255.0, 0.0);
        _src_cur = &mats->float_result;
        src_is_float = true;
        *converted = true;
    }
    const INT32 width = _src_cur->cols;
    const INT32 height = _src_cur->rows;
    // Factors of exactly 1 skip the resampling and its extra matrix.
    if (resize && (resize_fx != 1.0f || resize_fy != 1.0f)) {
        resize_done = true;
        INT32 w = static_cast<INT32>(std::floor(static_cast<FLOAT32>(width) * resize_fx));
        // Rounds down and keeps at least 2 pixels, even for a factor of zero or less: a width of
        // 640 at 0.25 gives 160, while 10 at 0.1 gives 1 and becomes 2.
        if (w < 3)
            w = 2;
        INT32 h = static_cast<INT32>(std::floor(static_cast<FLOAT32>(height) * resize_fy));
        if (h < 3)
            h = 2;
        const spy_range_scope range("cv::resize", OPENCV_RANGE_COLOR);
        // The scale arguments are 0 because the explicit size decides.
        cv::resize(*_src_cur, mats->resize_result, cv::Size(w, h), 0, 0, resize_interpolation);
        _src_cur = &mats->resize_result;
        *converted = true;
        resize_size_x = w;
        resize_size_y = h;
    } else {
        resize_done = false;
        resize_size_x = width;
        resize_size_y = height;
    }
    return true;
}

// component chooses the method: 0 to 3 take one channel, 4 a weighted grey, 5 the largest and 6
// the smallest of three channels, 7 to 12 a weighted sum of two. Other values return false.
// current is pointed at destination only on success, so after a failure the caller still holds its
// old matrix.
bool c_bdd_img::convert_to_mono(cv::UMat** current, INT32 pixel_format, INT32 component, cv::UMat& destination)
{
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    cv::UMat& source = **current;
    if (component == 4) {
        INT32 code = -1;
        // RGB and BGR need separate codes because the grey weights differ per colour. A format not
        // listed, such as a two-channel one, returns false without a message.
        switch (pixel_format) {
        case qvk::RGB_INT8:
        case qvk::RGB_INT16:
        case qvk::RGB_FP32: code = cv::COLOR_RGB2GRAY; break;
        case qvk::BGR_INT8:
        case qvk::BGR_INT16:
        case qvk::BGR_FP32: code = cv::COLOR_BGR2GRAY; break;
        case qvk::RGBA_INT8:
        case qvk::RGBA_INT16:
        case qvk::RGBA_FP32: code = cv::COLOR_RGBA2GRAY; break;
        case qvk::BGRA_INT8:
        case qvk::BGRA_INT16:
        case qvk::BGRA_FP32: code = cv::COLOR_BGRA2GRAY; break;
        default: return false;
        }
        const spy_range_scope range("cv::cvtColor", OPENCV_RANGE_COLOR);
        cv::cvtColor(source, destination, code);
        *current = &destination;
        return true;
    }
    if (component == 5 || component == 6) {
        // Only the first three planes take part and a fourth is ignored. Their order doesn't
        // matter to a maximum or minimum: 10, 200 and 90 give 200 or 10 in RGB and in BGR.
        if (entry.channel_nb < 3)
            return false;
        const spy_range_scope range("cv::split", OPENCV_RANGE_COLOR);
        std::vector<cv::UMat> planes;
        cv::split(source, planes);
        cv::UMat first;
        if (component == 5) {
            cv::max(planes[1], planes[0], first);
            cv::max(first, planes[2], destination);
        } else {
            cv::min(planes[1], planes[0], first);
            cv::min(first, planes[2], destination);
        }
        *current = &destination;
        return true;
    }
    try {
        if (component >= 0 && component <= 3) {
            if (pixel_format == qvk::RG_FP16) {
                print_error("in %s() cv::extractChannel will crash for RG_16FP (OpenCV 412): we skip ",
                            "c_bdd_img::convert_to_mono");
                return false;
            }
            // Turns the logical channel into its stored position: in a BGR image component 0 reads
            // plane 2. 0xFF marks a channel the format lacks, and the bound keeps extractChannel
            // from being asked for a plane that isn't there.
            const UINT8 index = entry.channel_map[component];
            if (index == 0xFF || index >= entry.channel_nb)
                return false;
            const spy_range_scope range("cv::extractChannel", OPENCV_RANGE_COLOR);
            cv::extractChannel(source, destination, index);
            *current = &destination;
            return true;
        }
        if (component >= 7 && component <= 12) {
            // Ordered pairs of logical channels, since the two factors may differ. Component 9
            // picks row 2, so channel 1 gets the first factor and channel 0 the second.
            static const INT32 pairs[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
            const UINT8 first = entry.channel_map[pairs[component - 7][0]];
            const UINT8 second = entry.channel_map[pairs[component - 7][1]];
            if (first == 0xFF || second == 0xFF || first >= entry.channel_nb || second >= entry.channel_nb)
                return false;
            {
                const spy_range_scope range("cv::extractChannel", OPENCV_RANGE_COLOR);
                // The second channel goes to a scratch matrix and the first straight into
                // destination, so the sum below can be written in place.
                cv::extractChannel(source, mats->mono_second, second);
                cv::extractChannel(source, destination, first);
            }
            const spy_range_scope range("cv::addWeighted", OPENCV_RANGE_COLOR);
            // The offset is a fraction of the 8-bit range. With factors 1 and -1 and an offset of
            // 0.5, levels 200 and 100 give 200 - 100 + 128 = 228; results outside the type's range
            // saturate.
            cv::addWeighted(destination, mono_compo_factor1, mats->mono_second, mono_compo_factor2,
                            256.0 * mono_compo_offset, destination);
            *current = &destination;
            return true;
        }
    } catch (const cv::Exception& e) {
        print_error("Open CV Exception in %s(): %s", "c_bdd_img::convert_to_mono", e.what());
    }
    return false;
}

// Compares layout only, not pixels. Channel order isn't part of it, so an RGB and a BGR image of
// one size and depth match.
bool c_bdd_img::is_mat_equal(const cv::UMat& a, const cv::UMat& b)
{
    if (a.rows == b.rows && a.cols == b.cols && a.depth() == b.depth() && a.channels() == b.channels())
        return true;
    ::print_error("%s() source a and b should have the same size, depth and channel nb", "c_bdd_img::is_mat_equal");
    return false;
}

// The first source goes through the full chain; the second gets only the mono and size steps. The
// first must be finished before the second is fitted, because the fit uses its final size. A null
// from the second read, which can also mean unchanged content, ends the call with false.
bool c_bdd_img::update_mat_src_2()
{
    try {
        bool converted = false;
        if (!update_mat_src_private(&converted))
            return false;
        c_img_2d* image = update_part_low(swap_src ? image_src : image_b, &src2_change_id, &image_b_src_size_x,
                                          &image_b_prev_size_x, &image_b_src_size_y, &image_b_prev_size_y);
        if (image == nullptr)
            return false;
        src2_bgr = red_third(image->format);
        // Same order as for the first source: drop the view, then replace the header it may look
        // at. Here the pixels are shared whatever the OpenCL setting.
        mats->src2_copy.release();
        mats->src2_header = header_over(image, "c_img_base::is_valid");
        mats->src2_copy = mats->src2_header.getUMat(cv::ACCESS_RW);
        src2_cur = &mats->src2_copy;
        if (mono && image->channel_nb > 1) {
            if (!convert_to_mono(&src2_cur, image->format, image_b_component, mats->src2_mono_result))
                return false;
            src_is_mono = true;
        }
        // 0 leaves both sizes alone, 1 fits the second image to the first, and another value fits
        // the first to the second. Only one of the two resizes runs per call, so they can share
        // one result matrix.
        if (resize_src != 0 && (src2_cur->rows != _src_cur->rows || src2_cur->cols != _src_cur->cols)) {
            const spy_range_scope range("cv:resize", OPENCV_RANGE_COLOR);
            if (resize_src == 1) {
                cv::resize(*src2_cur, mats->src2_resize_result, cv::Size(size_x, size_y), 0, 0, cv::INTER_LINEAR);
                src2_cur = &mats->src2_resize_result;
                image_b_src_size_x = size_x;
                image_b_src_size_y = size_y;
            } else {
                cv::resize(*_src_cur, mats->src2_resize_result, cv::Size(image_b_src_size_x, image_b_src_size_y), 0,
                           0, cv::INTER_LINEAR);
                // The first source's size fields have to follow its new matrix, as the image_b
                // fields do in the other branch.
                _src_cur = &mats->src2_resize_result;
                size_x = image_b_src_size_x;
                size_y = image_b_src_size_y;
            }
        }
        // With no resize to bring them together, the two images must already agree.
        if (resize_src == 0)
            return is_mat_equal(*_src_cur, *src2_cur);
        return true;
    } catch (const cv::Exception& e) {
        ::print_error("Open CV Exception in %s(): %s", "c_bdd_img::update_mat_src_2", e.what());
        return false;
    }
}
