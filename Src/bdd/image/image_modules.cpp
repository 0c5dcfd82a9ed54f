// The image module classes without processing of their own yet
// (image_modules.h): factories, construction and destruction; the list of
// the folder's classes. View thread only.
#include "bdd/image/image_modules.h"

#include <iterator>

#include "base/mem.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_analyse.h"
#include "bdd/image/bdd_img_cv_back_segm.h"
#include "bdd/image/bdd_img_cv_stereo.h"
#include "bdd/image/bdd_img_erode_dilate.h"
#include "bdd/image/bdd_img_cv_mix.h"
#include "bdd/image/bdd_feedback.h"
#include "bdd/image/bdd_img_gene.h"
#include "bdd/image/bdd_img_opencl.h"
#include "bdd/image/bdd_img_opencv.h"
#include "bdd/image/bdd_img_proc.h"
#include "bdd/image/bdd_img_send.h"
#include "bdd/image/bdd_img_substrate.h"
#include "bdd/image/bdd_tex_copy.h"
#include "bdd/image/bdd_img_smooth.h"
#include "bdd/image/bdd_img_water.h"
#include "bdd/image/bdd_img_face_tracker.h"
#include "bdd/image/bdd_img_mediapipe.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

// Constructor, destructor and name-row binding of a class whose creation
// binds its table and nothing more.
#define PLAIN_IMG_CLASS(cls, base)                       \
    cls::cls(c_factory_base* factory) : base(factory)    \
    {                                                    \
        param_init_with(name_rows, NAME_ROW_NB);         \
    }                                                    \
    cls::~cls() = default;                               \
    void cls::param_bind()                               \
    {                                                    \
        attach_name_param();                             \
    }

BDD_CATALOGUE_FACTORY(c_bdd_img_cv_mov_writer, c_bdd_img, "bdd_img_cv_writer", "Image OpenCV Video Writer",
                      "bdd_img_cv_writer", "sub_menu = \"Image\";")
PLAIN_IMG_CLASS(c_bdd_img_cv_mov_writer, c_bdd_img)

c_factory_base* const* image_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_img_cv_back_segm::get_factory(), c_bdd_img_cv_mov_writer::get_factory(),
        c_bdd_img_cv_stereo::get_factory(),    c_bdd_img_erode_dilate::get_factory(),
        c_bdd_img_face_tracker::get_factory(), c_bdd_img_gene::get_factory(),
        c_bdd_img_mediapipe::get_factory(),    c_bdd_img_opencv::get_factory(),
        c_bdd_img_send::get_factory(),         c_bdd_img_smooth::get_factory(),
        c_bdd_img_substrate::get_factory(),    c_bdd_tex_copy::get_factory(),
        c_bdd_img_opencl::get_factory(),       c_bdd_feedback::get_factory(),
        c_bdd_img_analyse::get_factory(),      c_bdd_img_cv_mix::get_factory(),
        c_bdd_img_proc::get_factory(),
        c_bdd_img_water::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
