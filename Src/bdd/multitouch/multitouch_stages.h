#pragma once
// The matrices the camera multitouch module's stages keep from frame to frame
// (multitouch_modules.h): each stage writes its own output, which becomes the
// working image of the next. View thread only.
#include <opencv2/core.hpp>

#include "bdd/multitouch/multitouch_modules.h"

struct c_bdd_img_cv_multitouch::stage_mats {
    cv::UMat invert_out, smooth_out, smooth2_out;
    cv::UMat remanence_ref, remanence_ref_f, remanence_acc, remanence_cur, remanence_out;
    cv::UMat diff_prev;
    cv::UMat background_img, background_div, background_out;
    cv::UMat laplace_16, laplace_out, sobel_out, erode_out, dilate_out;
    cv::UMat bc_result, bc_out_result;
    cv::Mat bc_lut;
    FLOAT32 bc_lut_min = 0, bc_lut_max = 0;
    cv::UMat flow_prev, flow, flow_view;  // flow_view: the colour rendering
    cv::UMat highpass_16, highpass_blur, highpass_low, highpass_out;
    cv::Mat highpass_kernel_a, highpass_kernel_b;  // never filled: OpenCV's 3x3 rectangle
    cv::UMat rectify_out;

    void release()
    {
        for (cv::UMat* m : {&invert_out, &smooth_out, &smooth2_out, &remanence_ref, &remanence_ref_f,
                            &remanence_acc, &remanence_cur, &remanence_out, &diff_prev, &background_img,
                            &background_div, &background_out, &laplace_16, &laplace_out, &sobel_out, &erode_out,
                            &dilate_out, &bc_result, &bc_out_result, &flow_prev, &flow, &flow_view, &highpass_16,
                            &highpass_blur, &highpass_low, &highpass_out, &rectify_out})
            m->release();
        bc_lut.release();
        highpass_kernel_a.release();
        highpass_kernel_b.release();
    }
};
