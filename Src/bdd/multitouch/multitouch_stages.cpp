// The camera multitouch module's frame: the source read, the stage chain and
// the publishes (multitouch_modules.h). View thread only.
#include "bdd/multitouch/multitouch_stages.h"

#include <opencv2/core.hpp>

#include "bdd/image/bdd_img_errors.h"
#include "image/img_2d.h"

void c_bdd_img_cv_multitouch::update()
{
    bool converted = false;
    if (!update_mat_src(&converted) || _src_cur == nullptr)
        return;
    if (size_changed)
        dealloc();
    process();
}

void c_bdd_img_cv_multitouch::dealloc()
{
    if (stages)
        stages->release();
    remanence_prev1.reset();
    remanence_prev2.reset();
    agitation_prev.reset();
    background_reset = true;
}

void c_bdd_img_cv_multitouch::process()
{
    try {
        update_dst_index(-1, true);
    } catch (const cv::Exception& e) {
        bdd_img_error(this, "c_bdd_img_cv_multitouch::process", "Open CV Exception : %s", e.what());
    }
}
