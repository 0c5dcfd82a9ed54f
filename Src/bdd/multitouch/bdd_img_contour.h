#pragma once
// c_bdd_img_contour: the contour module. It keeps the blobs found in its
// source image as a list of c_blob in detection order, which the blob
// queries of scripts read directly, and the contours found with them. The
// contour extraction fills both lists. View thread only.
#include <memory>
#include <vector>

#include "base/o_str.h"
#include "bdd/image/bdd_img.h"
#include "bdd/point/blob.h"

class c_bdd_img_contour : public c_bdd_img {
public:
    explicit c_bdd_img_contour(c_factory_base* factory = get_factory());
    ~c_bdd_img_contour() override;
    // Registry name "bdd_img_contour", label "Image Contour", sub menu "Image",
    // under "bdd_img". Creation enables its grey output ("mono").
    static c_factory_base* get_factory();
    void param_bind() override;

    // The blobs as a blob source: their number, and the blob at a 0-based
    // index (null outside the list).
    INT32 get_blob_nb() const { return static_cast<INT32>(blobs.size()); }
    c_blob* get_blob(INT32 index);

    std::vector<c_blob> blobs;                      // in detection order
    std::vector<std::vector<st_point_2d>> contours;  // outlines of the last image
    std::unique_ptr<cv::UMat> work;                  // working image of the extraction
    o_str text;
    void* work_ptr[2] = {nullptr, nullptr};
    INT32 work_nb[2] = {0, 0};
};
