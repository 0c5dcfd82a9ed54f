#pragma once
// The working matrices of an image module (the sources of the image module
// base only). View thread.
#include <opencv2/core.hpp>
#include <opencv2/core/cuda.hpp>
#include <vector>

#include "bdd/image/cv_ipl.h"

// The working matrices of one module, kept between updates.
struct bdd_img_mats {
    cv::Mat src_header, src2_header;  // headers over the bank pixels
    cv::UMat src_copy, src2_copy, crop_copy, rotate_tmp, rotate_result, resize_result, src2_resize_result;
    cv::UMat mono_result, mono_second, src2_mono_result, float_result;
    cv::cuda::GpuMat gpu_src, gpu_src2, gpu_mono, gpu_src2_mono, gpu_rotate_tmp, gpu_rotate_result, gpu_resize,
        gpu_src2_resize, gpu_float;
    std::vector<cv::cuda::GpuMat> gpu_planes, gpu_src2_planes;
    c_img_ipl ipl_view, ipl_gray;  // classic header views of the source

    void release()
    {
        for (cv::UMat* m : {&src_copy, &src2_copy, &crop_copy, &rotate_tmp, &rotate_result, &resize_result,
                            &src2_resize_result, &mono_result, &mono_second, &src2_mono_result, &float_result})
            m->release();
        src_header.release();
        src2_header.release();
        for (cv::cuda::GpuMat* m : {&gpu_src, &gpu_src2, &gpu_mono, &gpu_src2_mono, &gpu_rotate_tmp,
                                    &gpu_rotate_result, &gpu_resize, &gpu_src2_resize, &gpu_float})
            m->release();
        gpu_planes.clear();
        gpu_src2_planes.clear();
        c_img_ipl::release(&ipl_view);
        c_img_ipl::release(&ipl_gray);
    }
};

