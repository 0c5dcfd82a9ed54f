// The image-from-functions module (bdd_img_proc.h): factory, its two
// functions made with it and destroyed before its base. View thread only.
#include "bdd/image/bdd_img_proc.h"

#include "bdd/bdd_catalogue.h"
#include "bdd/geometry/fn_3d.h"

BDD_CATALOGUE_FACTORY(c_bdd_img_proc, c_bdd, "bdd_img_proc", "Image from fns", "image_proc",
                      "sub_menu=\"Image\"; sel0=\"Image_Proc\";")

c_bdd_img_proc::c_bdd_img_proc(c_factory_base* factory) : c_bdd(factory)
{
    fn[0] = std::make_unique<c_fn_3d>();
    fn[1] = std::make_unique<c_fn_3d>();
    param_init_with(bdd_catalogue::name_rows, bdd_catalogue::NAME_ROW_NB);
}

c_bdd_img_proc::~c_bdd_img_proc()
{
    fn[0].reset();
    fn[1].reset();
}

void c_bdd_img_proc::param_bind()
{
    attach_name_param();
}
