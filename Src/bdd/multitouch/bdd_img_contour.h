#pragma once
// c_bdd_img_contour: the contour module. It keeps the blobs found in its
// source image as a list of c_blob in detection order, which the blob
// queries of scripts read directly. The contour extraction fills the list.
// View thread only.
#include <vector>

#include "bdd/image/bdd_img.h"
#include "bdd/multitouch/blob.h"

class c_bdd_img_contour : public c_bdd_img {
public:
    explicit c_bdd_img_contour(c_factory_base* factory = get_factory());
    ~c_bdd_img_contour() override;
    // Registry name "bdd_img_contour", label "Image Contour", sub menu "Image",
    // under "bdd_img".
    static c_factory_base* get_factory();

    std::vector<c_blob> blobs;  // in detection order
};
