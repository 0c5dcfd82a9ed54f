#pragma once
// Pixel formats of the image bank and OpenCV matrix types, both ways; the
// status of one OpenCV operation of an image module with its comment text;
// matrix headers over a bank image. Pure functions (the status comment is
// one shared text: view thread).
#include <vector>

#include "base/types.h"

namespace cv {
class Mat;
class UMat;
}  // namespace cv
class c_img_2d;

// The OpenCV matrix type of a pixel format; four 8-bit channels for every
// format without a type of its own (signed, packed, YUV, Unknown ...).
INT32 cv_type_from_pixel_format(INT32 pixel_format);
// The pixel format of an OpenCV type: three and four channels become the
// BGR / BGRA formats with red_third, RGB / RGBA without; 50 ("Unknown") for a
// type without a format (signed, 32-bit integer, 64-bit float).
INT32 pixel_format_from_cv_type(INT32 cv_type, bool red_third);

// Outcome of one OpenCV operation of an image module; above OK means refused
// or failed.
enum cv_status : INT32 {
    CV_STATUS_NO = 0,
    CV_STATUS_ASKED = 1,
    CV_STATUS_STARTED = 2,
    CV_STATUS_OK = 3,
    CV_STATUS_NOT_ON_FLOAT = 4,
    CV_STATUS_8BITS_ONLY = 5,
    CV_STATUS_1_CHANNEL = 6,
    CV_STATUS_1_OR_3_CHANNEL = 7,
    CV_STATUS_1_3_OR_4_CHANNEL = 8,
    CV_STATUS_1_2_OR_3_CHANNEL = 9,
    CV_STATUS_1_OR_4_CHANNEL = 10,
    CV_STATUS_3_OR_4_CHANNEL = 11,
    CV_STATUS_4_CHANNEL = 12,
    CV_STATUS_NO_CPU = 13,
    CV_STATUS_NO_GPU = 14,
    CV_STATUS_EXCEPTION = 15,
    CV_STATUS_UNIMPLEMENTED = 16,
};
// The comment text of a status; "status Unknown" for any other value.
C_PCHAR cv_status_text(INT32 status);

namespace qvk {
class c_cv {
public:
    // Off: the shared status comment (param_status_comment) is emptied and
    // the result is false. On: the status's text becomes it and the result
    // is true for a status above OK; an unknown status prints its line, uses
    // "status Unknown" and gives true.
    static bool build_comment_status(bool on, INT32 status);
};
}  // namespace qvk

// A header over the image's pixels without a copy: its size, the type of its
// format and its own row stride; an empty matrix unless the image is 8-bit,
// has its pixels and its pixel size is the type's. False for a null image.
bool img_to_mat(c_img_2d* image, cv::Mat& matrix);
// The same header as a UMat (read-write access); false for a null image.
bool img_to_umat(c_img_2d* image, cv::UMat& matrix);

// A polyline drawn into a matrix: the scales from its pixels to the output
// coordinates, and the matrix.
struct cv_polyline_context {
    FLOAT32 scale_x = 1, scale_y = 1;
    cv::UMat* target = nullptr;
};
// The green (0, 255, 0, 255) segments between consecutive points (x, y
// pairs, taken over: the list is empty after the call) into the context's
// matrix, one pixel wide; with an output list (emptied first), each
// segment's first point's centre scaled: n points give n - 1 segments and
// n - 1 outputs, no closing segment. Fewer than two points: nothing.
void cv_draw_polyline(const cv_polyline_context& context, std::vector<FLOAT32>* output, std::vector<INT32>& points);
// The output part of cv_draw_polyline without drawing.
void cv_points_to_img_coords(const cv_polyline_context& context, std::vector<FLOAT32>* output,
                             std::vector<INT32>& points);
