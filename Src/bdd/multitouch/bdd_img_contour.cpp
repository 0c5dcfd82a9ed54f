// The contour module (bdd_img_contour.h): its factory and blob list.
// View thread only.
#include "bdd/multitouch/bdd_img_contour.h"

#include "object/factory.h"

c_factory_base* c_bdd_img_contour::get_factory()
{
    static c_factory<c_bdd_img_contour> factory("bdd_img_contour", c_bdd_img::get_factory(), "Image Contour",
                                                "bdd_img_contour", "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_contour::c_bdd_img_contour(c_factory_base* factory) : c_bdd_img(factory)
{
}

c_bdd_img_contour::~c_bdd_img_contour() = default;
