// The contour module (bdd_img_contour.h): its factory, what a new object
// holds and its blob list seen as a blob source. View thread only.
#include "bdd/multitouch/bdd_img_contour.h"

#include <opencv2/core.hpp>

#include "bdd/bdd_catalogue.h"

c_factory_base* c_bdd_img_contour::get_factory()
{
    static c_factory<c_bdd_img_contour> factory("bdd_img_contour", c_bdd_img::get_factory(), "Image Contour",
                                                "bdd_img_contour", "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_contour::c_bdd_img_contour(c_factory_base* factory)
    : c_bdd_img(factory), work(std::make_unique<cv::UMat>())
{
    param_init_with(bdd_catalogue::name_rows, bdd_catalogue::NAME_ROW_NB);
    enable_mono_param();
}

c_bdd_img_contour::~c_bdd_img_contour() = default;

void c_bdd_img_contour::param_bind()
{
    attach_name_param();
}

c_blob* c_bdd_img_contour::get_blob(INT32 index)
{
    if (index < 0 || index >= get_blob_nb())
        return nullptr;
    return &blobs[static_cast<size_t>(index)];
}
