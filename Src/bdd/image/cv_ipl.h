#pragma once
// Views of bank images through OpenCV's classic image header (c_img_ipl),
// the classic smoothing filters over two such views, and the extraction of
// one component or the grey of a view. The caller's thread (the view thread
// for the image modules); a view belongs to its caller.
#include "base/types.h"

struct _IplImage;
class c_img_2d;
template <class T>
class c_bind_img;

// The classic smoothing types.
enum cv_smooth_type : INT32 {
    QVK_CV_BLUR_NO_SCALE = 0,
    QVK_CV_BLUR = 1,
    QVK_CV_GAUSSIAN = 2,
    QVK_CV_MEDIAN = 3,
    QVK_CV_BILATERAL = 4,
};

// A view: the header (or a whole image of its own), whether it belongs to
// the view, whether only the header does, and the bank slot shown (-1 none).
struct c_img_ipl {
    _IplImage* header = nullptr;
    bool active = false;
    bool header_only = false;
    INT32 index = -1;

    // An 8-bit view of `channel_nb` channels, of the source's size, over the
    // bank image at `index` (re-made in the matching 8-bit format, exact
    // size); its row step is the image's own stride. False without a source
    // or an image, for an image without 8-bit pixels ("%s() try to use img
    // src with NULL data"), or when that bank image holds the source's own
    // pixels and would have to be re-made.
    static bool build(c_img_ipl* view, c_bind_img<c_img_2d>* bank, INT32 index, const _IplImage* source,
                      INT32 channel_nb);
    // A view over a given image (8-bit, or 32-bit float for a float image);
    // created says a header was made. False for an image without usable
    // pixels (the size check's line and "%s() try to use img src with NULL
    // data").
    static bool build_using(c_img_ipl* view, c_img_2d* image, bool* created);
    // An 8-bit one-channel image of its own, of the source's size; true when
    // the view then has one.
    static bool create_gray(c_img_ipl* view, const _IplImage* source);
    // The bank image shown gets its file name emptied, changed set, no_data
    // cleared and a new change id; nothing for index -1.
    static void mark_changed(c_img_ipl* view, c_bind_img<c_img_2d>* bank);
    // Releases what belongs to the view; the view is then empty.
    static void release(c_img_ipl* view);
};

namespace ipl {
// Component 0..3 of the source (red .. alpha, the header's channel order)
// or its grey (4) into the one-channel destination; a one-channel source,
// or a destination of more channels, is copied. Other components: a line,
// the destination unchanged.
void to_gray(_IplImage* source, _IplImage* destination, INT32 component);
}  // namespace ipl

// Classic smoothing from one view into another (sizes size1 x size2, or size1
// square when size2 is below 1). Different sizes, or element types (but for
// the box sum), print their line and leave the destination as it was; 0.
INT32 QVK_cvSmooth(const void* source, void* destination, INT32 type, INT32 size1, INT32 size2);
// The guarded form: even sizes grow by one; the box sum needs one channel
// each side, the bilateral filter a 1- or 3-channel source (and uses size1
// both ways); a refusal prints its line and gives false.
bool cv_smooth_odd_sizes(const _IplImage* source, _IplImage* destination, INT32 type, INT32 size1, INT32 size2);
