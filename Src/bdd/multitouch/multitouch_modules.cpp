// The camera multitouch image module's factory and construction, and the
// list of the multitouch folder's module classes (multitouch_modules.h).
// View thread only.
#include "bdd/multitouch/multitouch_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/multitouch/bdd_tuio.h"

BDD_CATALOGUE_FACTORY(c_bdd_img_cv_multitouch, c_bdd_img, "bdd_img_cv_multitouch", "Image CV MultiTouch",
                      "bdd_img_cv_multitouch", "sub_menu=\"Image\";")

c_bdd_img_cv_multitouch::c_bdd_img_cv_multitouch(c_factory_base* factory) : c_bdd_img(factory)
{
    param_init_with(bdd_catalogue::name_rows, bdd_catalogue::NAME_ROW_NB);
}

c_bdd_img_cv_multitouch::~c_bdd_img_cv_multitouch() = default;

void c_bdd_img_cv_multitouch::param_bind()
{
    attach_name_param();
}

c_factory_base* const* multitouch_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_img_contour::get_factory(),
        c_bdd_img_cv_multitouch::get_factory(),
        c_bdd_tuio::get_factory(),
        c_bdd_blob_tracking::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
