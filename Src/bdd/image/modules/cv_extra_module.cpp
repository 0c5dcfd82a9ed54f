// The OpenCV extra module: OpenCV's video, calib3d and photo calls behind
// the table the image modules load (built as libqvk_cv_extra.so, not part of
// the program's link).
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/video/background_segm.hpp>
#include <opencv2/video/tracking.hpp>

#include "bdd/image/cv_extra.h"

namespace {

// Fills a table of function pointers with captureless lambdas, each passing its arguments straight
// to one OpenCV call, and exports the table's address through a single C function. Entries are
// matched to the fields of cv_extra_calls by position, so their order must follow that struct. No
// entry catches anything, so a cv::Exception travels on to the caller.
const cv_extra_calls calls = {
    [](cv::InputArray previous, cv::InputArray next, cv::InputArray previous_points, cv::InputOutputArray next_points,
       cv::OutputArray status, cv::OutputArray error, cv::Size window, int max_level, cv::TermCriteria criteria,
       int flags, double min_eigen_threshold) {
        // A function pointer carries no default arguments, so the caller has to supply each value,
        // flags and criteria included.
        cv::calcOpticalFlowPyrLK(previous, next, previous_points, next_points, status, error, window, max_level,
                                 criteria, flags, min_eigen_threshold);
    },
    [](cv::InputArray previous, cv::InputArray next, cv::InputOutputArray flow, double pyramid_scale, int levels,
       int window, int iterations, int poly_n, double poly_sigma, int flags) {
        cv::calcOpticalFlowFarneback(previous, next, flow, pyramid_scale, levels, window, iterations, poly_n,
                                     poly_sigma, flags);
    },
    [](int history, double var_threshold, bool detect_shadows) {
        // The returned smart pointer shares ownership with the caller. The object's code comes
        // with this library, so the library has to stay loaded until the last reference is gone.
        return cv::createBackgroundSubtractorMOG2(history, var_threshold, detect_shadows);
    },
    [](int disparities, int block_size) { return cv::StereoBM::create(disparities, block_size); },
    [](int min_disparity, int disparities, int block_size, int p1, int p2, int disp12_max_diff, int pre_filter_cap,
       int uniqueness_ratio, int speckle_window_size, int speckle_range, int mode) {
        // Eleven integers in a row: two of them swapped would still compile, so the order has to
        // be checked against the table's field by hand.
        return cv::StereoSGBM::create(min_disparity, disparities, block_size, p1, p2, disp12_max_diff,
                                      pre_filter_cap, uniqueness_ratio, speckle_window_size, speckle_range, mode);
    },
    [](cv::InputOutputArray image, double new_value, int max_speckle_size, double max_diff,
       cv::InputOutputArray buffer) { cv::filterSpeckles(image, new_value, max_speckle_size, max_diff, buffer); },
    [](cv::InputArray source, cv::OutputArray destination, float h, int template_size, int search_size) {
        cv::fastNlMeansDenoising(source, destination, h, template_size, search_size);
    },
    [](cv::InputArray source, cv::OutputArray destination, float h, float h_color, int template_size,
       int search_size) {
        cv::fastNlMeansDenoisingColored(source, destination, h, h_color, template_size, search_size);
    },
    [](cv::InputArray source, cv::InputArray mask, cv::OutputArray destination, double radius, int flags) {
        cv::inpaint(source, mask, destination, radius, flags);
    },
};

}  // namespace

// C linkage keeps the symbol name unmangled, so it can be looked up by plain text. The type is
// lost in the void pointer: the loader must cast it back to cv_extra_calls as declared in the same
// header.
extern "C" const void* qvk_cv_extra()
{
    return &calls;
}
