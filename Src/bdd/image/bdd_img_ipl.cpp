// The image module base's source read as a classic image header (the
// modules that work on such headers), and such a header over a destination
// slot. Holds c_bdd_img::update_img_ipl and c_bdd_img::build_ipl_dst of
// bdd/image/bdd_img.h. View thread only.
#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include "bdd/image/bdd_img.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_mats.h"
#include "bdd/image/cv_ipl.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"

bool c_bdd_img::update_img_ipl()
{
    _ipl_src = nullptr;
    c_img_2d* image = update_part_low(swap_src ? image_b : image_src, &src_change_id, &size_x, &size_prev_x,
                                      &size_y, &size_prev_y);
    if (image == nullptr)
        return false;
    src_format = image->format;
    image_src_format.set(pixel_format_get(src_format).name);
    bool created = false;
    const bool built = c_img_ipl::build_using(&mats->ipl_view, image, &created);
    // A header made anew (first read, or another size, channel count or
    // depth) is a change of size for the module.
    if (created)
        size_changed = true;
    if (!built)
        return false;
    _ipl_src = mats->ipl_view.header;
    if (mono && image->channel_type != PIXEL_TYPE::FP_32 && image->channel_nb > 1) {
        if (!c_img_ipl::create_gray(&mats->ipl_gray, _ipl_src))
            return false;
        // OpenCV refuses a conversion it can't make (a grey view of a
        // two-channel picture) by an exception: the module has no source
        // this time, and says why.
        try {
            ipl::to_gray(_ipl_src, mats->ipl_gray.header, image_component);
        } catch (const cv::Exception& e) {
            bdd_img_error(this, "c_bdd_img::update_img_ipl", "Open CV Exception : %s", e.what());
            _ipl_src = nullptr;
            return false;
        }
        _ipl_src = mats->ipl_gray.header;
    }
    return true;
}

bool c_bdd_img::build_ipl_dst(c_img_ipl* view, INT32 index, const _IplImage* source, INT32 channel_nb)
{
    return c_img_ipl::build(view, bdd_img_bank, get_dst_index(index), source, channel_nb);
}
