// The list of the folder's image module classes (image_modules.h). View
// thread only.
#include "bdd/image/image_modules.h"

#include <iterator>

#include "bdd/image/bdd_img_analyse.h"
#include "bdd/image/bdd_img_cv_back_segm.h"
#include "bdd/image/bdd_img_cv_mov_writer.h"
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

// Gathers the factories into one static array and hands out its address and length. The work
// happens on the first call, which runs each get_factory in the order listed; later calls return
// the same array.
c_factory_base* const* image_module_factories(INT32* count)
{
    // A new module needs its header included above and an entry here; without the entry this list
    // does not reach its get_factory.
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
    // The length is taken from the array itself, so it follows added entries; a caller that does
    // not need it passes null.
    if (count)
        *count = static_cast<INT32>(std::size(list));
    // Static storage: the pointer stays valid after the call and is not the caller's to free.
    return list;
}
