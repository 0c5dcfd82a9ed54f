// Pixel format <-> OpenCV matrix type, the operation statuses and their
// comment texts, matrix headers over bank images. Pure functions but for the
// shared status comment (view thread).
#include "bdd/image/cv_formats.h"

#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "base/print.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "object/param.h"

// Translates between bank pixel formats and OpenCV types, and uses that to view bank images as
// matrices. img_to_mat takes its type from cv_type_from_pixel_format and img_to_umat wraps the
// header it makes, so both work on the image's own pixels, which must outlive the matrices.
// Statuses share one text table indexed by cv_status. The two polyline functions are one helper
// with drawing on or off, and both consume their point list.
INT32 cv_type_from_pixel_format(INT32 pixel_format)
{
    switch (pixel_format) {
    case qvk::RED_INT8: return CV_8UC1;
    case qvk::RED_INT16: return CV_16UC1;
    case qvk::RED_FP16:
    case qvk::DEPTH_16: return CV_16FC1;
    case qvk::RED_FP32:
    case qvk::DEPTH_32: return CV_32FC1;
    case qvk::RG_INT8: return CV_8UC2;
    case qvk::RG_INT16: return CV_16UC2;
    case qvk::RG_FP16: return CV_16FC2;
    case qvk::RG_FP32: return CV_32FC2;
    case qvk::RGB_INT8:
    case qvk::BGR_INT8: return CV_8UC3;
    case qvk::RGB_INT16:
    case qvk::BGR_INT16: return CV_16UC3;
    case qvk::RGB_FP16:
    case qvk::BGR_FP16: return CV_16FC3;
    case qvk::RGB_FP32:
    case qvk::BGR_FP32: return CV_32FC3;
    case qvk::RGBA_INT16:
    case qvk::BGRA_INT16: return CV_16UC4;
    case qvk::RGBA_FP16:
    case qvk::BGRA_FP16: return CV_16FC4;
    case qvk::RGBA_FP32:
    case qvk::BGRA_FP32: return CV_32FC4;
    default: return CV_8UC4;
    }
}

// Finds the row of the depth, then the column by channel count: CV_16UC3 with red_third gives
// BGR_INT16. A round trip can lose detail, as DEPTH_16 becomes CV_16FC1 and comes back as
// RED_FP16.
INT32 pixel_format_from_cv_type(INT32 cv_type, bool red_third)
{
    const INT32 depth = CV_MAT_DEPTH(cv_type);
    const INT32 channels = CV_MAT_CN(cv_type);
    // Per depth: one, two, three (RGB, BGR), four (RGBA, BGRA) channels.
    struct row {
        INT32 depth;
        qvk::PIXEL_FORMAT formats[6];
    };
    static const row table[] = {
        {CV_8U, {qvk::RED_INT8, qvk::RG_INT8, qvk::RGB_INT8, qvk::BGR_INT8, qvk::RGBA_INT8, qvk::BGRA_INT8}},
        {CV_16U, {qvk::RED_INT16, qvk::RG_INT16, qvk::RGB_INT16, qvk::BGR_INT16, qvk::RGBA_INT16, qvk::BGRA_INT16}},
        {CV_16F, {qvk::RED_FP16, qvk::RG_FP16, qvk::RGB_FP16, qvk::BGR_FP16, qvk::RGBA_FP16, qvk::BGRA_FP16}},
        {CV_32F, {qvk::RED_FP32, qvk::RG_FP32, qvk::RGB_FP32, qvk::BGR_FP32, qvk::RGBA_FP32, qvk::BGRA_FP32}},
    };
    for (const row& r : table) {
        if (r.depth != depth)
            continue;
        switch (channels) {
        case 1: return r.formats[0];
        case 2: return r.formats[1];
        case 3: return r.formats[red_third ? 3 : 2];
        case 4: return r.formats[red_third ? 5 : 4];
        default: return qvk::UNKNOWN;
        }
    }
    return qvk::UNKNOWN;
}

namespace {

const char* const status_texts[] = {"No",
                                    "Asked",
                                    "Started",
                                    "OK",
                                    "Not On Float",
                                    "channel 8bits Only",
                                    "1 channel Only",
                                    "1 or 3 channel Only",
                                    "1,3 or 4 channel Only",
                                    "1,2 or 3 channel Only",
                                    "1 or 4 channel Only",
                                    "3 or 4 channel Only",
                                    "4 channel Only",
                                    "No CPU support",
                                    "No GPU support",
                                    "OpenCV exception",
                                    "Unimplemented"};
// The texts are indexed by status value, so a new status needs its text at the same position. This
// stops the build when the counts differ, but can't notice a wrong order.
static_assert(std::size(status_texts) == CV_STATUS_UNIMPLEMENTED + 1);

}  // namespace

C_PCHAR cv_status_text(INT32 status)
{
    if (status < 0 || status >= static_cast<INT32>(std::size(status_texts)))
        return "status Unknown";
    return status_texts[status];
}

bool qvk::c_cv::build_comment_status(bool on, INT32 status)
{
    if (!on) {
        param_status_comment.clear();
        return false;
    }
    if (status < 0 || status >= static_cast<INT32>(std::size(status_texts))) {
        print_error("In %s() got an Unknow status %d", "qvk::c_cv::build_comment_status", status);
        param_status_comment.set("status Unknown");
        return true;
    }
    param_status_comment.set(status_texts[status]);
    // ASKED and STARTED give false as well: true marks a refusal or failure (4 to 16), and false
    // doesn't mean the operation has finished.
    return status > CV_STATUS_OK;
}

bool img_to_mat(c_img_2d* image, cv::Mat& matrix)
{
    if (image == nullptr)
        return false;
    const INT32 type = cv_type_from_pixel_format(image->format);
    // The image's own stride: rows are padded to four bytes. Pixels only
    // when the stride holds the rows of that type (a format whose pixel
    // size differs from the type's gets none).
    const size_t row_bytes = static_cast<size_t>(CV_ELEM_SIZE(type)) * static_cast<size_t>(image->width);
    // An RGB_INT8 image 5 pixels wide needs 15 bytes a row and has a padded stride of 16, so it
    // passes. With a stride below the row size OpenCV would run past the rows.
    const bool pixels = image->channel_type == PIXEL_TYPE::UINT_8 && image->data != nullptr && image->width > 0 &&
                        image->height > 0 && static_cast<size_t>(image->stride) >= row_bytes &&
                        image->bytes_per_pixel == CV_ELEM_SIZE(type) && image->is_valid("c_img_base::is_valid");
    // The release in the other case keeps a reused matrix from still pointing at an earlier
    // image's pixels. The result is true either way, so a caller has to test for an empty matrix.
    if (pixels)
        matrix = cv::Mat(image->height, image->width, type, image->data, static_cast<size_t>(image->stride));
    else
        matrix.release();
    return true;
}

bool img_to_umat(c_img_2d* image, cv::UMat& matrix)
{
    cv::Mat header;
    if (!img_to_mat(image, header))
        return false;
    matrix = header.getUMat(cv::ACCESS_RW);
    return true;
}

namespace {

void polyline(const cv_polyline_context& context, std::vector<FLOAT32>* output, std::vector<INT32>& points,
              bool draw)
{
    if (output)
        output->clear();
    // An odd value left at the end of the list is dropped by the division.
    const size_t n = points.size() / 2;
    if (n >= 2) {
        cv::Mat target;
        // Mapped once for all the segments; the mapping ends with this block, when target goes out
        // of scope.
        if (draw && context.target != nullptr)
            target = context.target->getMat(cv::ACCESS_RW);
        // Each pass outputs its first point only: (0, 0), (10, 0), (10, 5) with scale_x 2 and
        // scale_y 1 give 1, 0.5, 21, 0.5, and the last point serves just as a segment end.
        for (size_t i = 0; i + 1 < n; i++) {
            const cv::Point a(points[2 * i], points[2 * i + 1]);
            const cv::Point b(points[2 * i + 2], points[2 * i + 3]);
            if (!target.empty())
                cv::line(target, a, b, cv::Scalar(0, 255, 0, 255), 1, cv::LINE_8, 0);
            if (output) {
                output->push_back((static_cast<FLOAT32>(a.x) + 0.5f) * context.scale_x);
                output->push_back((static_cast<FLOAT32>(a.y) + 0.5f) * context.scale_y);
            }
        }
    }
    // Reached for lists too short to draw as well, so the caller gets an empty list back in every
    // case.
    points.clear();
    points.shrink_to_fit();
}

}  // namespace

void cv_draw_polyline(const cv_polyline_context& context, std::vector<FLOAT32>* output, std::vector<INT32>& points)
{
    polyline(context, output, points, true);
}

void cv_points_to_img_coords(const cv_polyline_context& context, std::vector<FLOAT32>* output,
                             std::vector<INT32>& points)
{
    polyline(context, output, points, false);
}
