#pragma once
// OpenCV's optical flow and background subtraction (video), stereo matching
// (calib3d), denoising and inpainting (photo), in a module of their own
// (libqvk_cv_extra.so beside the program) loaded when a module first uses
// one of them: linked into the program, these libraries (with OpenCV's
// neural-network module and protobuf, which the video one brings) would be
// loaded and bound at every start.
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include "base/types.h"

class c_obj_ui;

// Each call is OpenCV's of the same name, all its arguments given.
struct cv_extra_calls {
    void (*calc_optical_flow_pyr_lk)(cv::InputArray previous, cv::InputArray next, cv::InputArray previous_points,
                                     cv::InputOutputArray next_points, cv::OutputArray status, cv::OutputArray error,
                                     cv::Size window, int max_level, cv::TermCriteria criteria, int flags,
                                     double min_eigen_threshold);
    void (*calc_optical_flow_farneback)(cv::InputArray previous, cv::InputArray next, cv::InputOutputArray flow,
                                        double pyramid_scale, int levels, int window, int iterations, int poly_n,
                                        double poly_sigma, int flags);
    cv::Ptr<cv::BackgroundSubtractorMOG2> (*create_background_subtractor_mog2)(int history, double var_threshold,
                                                                               bool detect_shadows);
    cv::Ptr<cv::StereoBM> (*stereo_bm_create)(int disparities, int block_size);
    cv::Ptr<cv::StereoSGBM> (*stereo_sgbm_create)(int min_disparity, int disparities, int block_size, int p1, int p2,
                                                  int disp12_max_diff, int pre_filter_cap, int uniqueness_ratio,
                                                  int speckle_window_size, int speckle_range, int mode);
    void (*filter_speckles)(cv::InputOutputArray image, double new_value, int max_speckle_size, double max_diff,
                            cv::InputOutputArray buffer);
    void (*fast_nl_means_denoising)(cv::InputArray source, cv::OutputArray destination, float h, int template_size,
                                    int search_size);
    void (*fast_nl_means_denoising_colored)(cv::InputArray source, cv::OutputArray destination, float h,
                                            float h_color, int template_size, int search_size);
    void (*inpaint)(cv::InputArray source, cv::InputArray mask, cv::OutputArray destination, double radius,
                    int flags);
};

// The module's entry point: its table.
extern "C" const void* qvk_cv_extra();

inline constexpr const char* CV_EXTRA_MODULE = "libqvk_cv_extra.so";

// The calls, the module loaded on the first call (any thread; once for the
// process). Null when it cannot be loaded: the object's error line then says
// why, once from each site and counted after (a module whose step needs it
// skips that step).
const cv_extra_calls* cv_extra(c_obj_ui* obj, C_PCHAR site);
