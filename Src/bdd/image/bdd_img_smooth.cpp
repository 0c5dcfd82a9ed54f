// The smooth image module: factory, parameter table and binding, the two
// stages, the module's own filters and the lookup table. View thread only.
#include "bdd/image/bdd_img_smooth.h"

#include <cfloat>
#include <deque>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>

#include "base/print.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "image/bind_img.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

using namespace bdd_img_rows;

// The position is the value of smooth_method. The first five follow OpenCV's own smoothing codes,
// 0 to 4, so this order must stay. The row's minimum is 1, which leaves BLUR_NO_SCALE out of its
// range.
const char* const method_names[] = {"BLUR_NO_SCALE", "BLUR",  "GAUSSIAN", "MEDIAN",
                                    "BILATERAL",     "MIN_X", "MAX_X",    "GROW"};

// Rows 27 to 35: R(storage, type, name, default, initial, minimum, maximum,
// options).
#define BDD_IMG_SMOOTH_ROWS(R)                                                                             \
    R(&smooth, param_type::Bool, "smooth", 0, 1, 0, 1, nullptr)                                            \
    R(&smooth_image_dst, param_type::Int32, "smooth_image_dst", 1, 0, 0, I32_MAX, nullptr)                 \
    R(&smooth_method, param_type::Symbolic, "smooth_method", 1, 2, 1, 7, method_names)                     \
    R(&smooth_size_x, param_type::Int32, "smooth_size_x", 1, 3, 1, 256, nullptr)                           \
    R(&smooth_size_y, param_type::Int32, "smooth_size_y", 1, 3, 1, 256, nullptr)                           \
    R(&bc, param_type::Bool, "bc", 1, 0, 0, 1, nullptr)                                                    \
    R(&bc_image_dst, param_type::Int32, "bc_image_dst", 1, 0, 0, I32_MAX, nullptr)                         \
    R(&bc_min, param_type::Fp32, "bc_min", 1, 0, LOWEST, LARGEST, nullptr)                                 \
    R(&bc_max, param_type::Fp32, "bc_max", 0, 1, LOWEST, LARGEST, nullptr)

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_img_smooth, c_bdd_img, "bdd_img_smooth", "Image Smooth", "bdd_img_smooth",
                      "sub_menu=\"Image\";")

const c_param_def* c_bdd_img_smooth::param_table()
{
    // 4 + 23 + 9 rows. The group size 22 ends with the base block, so the module's own rows stand
    // outside that group.
    static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 22)
                                           BDD_IMG_SMOOTH_ROWS(BDD_IMG_ROW_DEF)};
    static_assert(std::size(rows) == PARAM_NB, "36 rows");
    return rows;
}

c_bdd_img_smooth::c_bdd_img_smooth(c_factory_base* factory) : c_bdd_img(factory)
{
    param_init_with(param_table(), PARAM_NB);
}

c_bdd_img_smooth::~c_bdd_img_smooth()
{
    // The matrix header is made on the first apply_lut() and may still be null here. Releasing it
    // does not free the table, which is a member of this object and was only lent to it.
    c_img_ipl::release(&smooth_view);
    c_img_ipl::release(&bc_view);
    if (table_header)
        cvReleaseMat(&table_header);
    table_header = nullptr;
}

void c_bdd_img_smooth::param_bind()
{
    c_param* header = get_param_header();
    // Neither optional block is in the table, so the result is 26 and the loop below fills rows 27
    // to 35. The addresses lose their type in storage, so each member must have the type its row
    // declares.
    INT32 index = attach_params(false, false);  // rows 0 to 26
    void* const storage[] = {
#define SMOOTH_STORAGE(storage, ...) storage,
        BDD_IMG_SMOOTH_ROWS(SMOOTH_STORAGE)
#undef SMOOTH_STORAGE
    };
    if (header == nullptr || _params.nb < PARAM_NB)
        return;
    for (void* s : storage)
        header[++index].value = s;
}

void c_bdd_img_smooth::update()
{
    if (update_img_ipl())
        process();
}

// Runs the two optional stages in a chain. current names the input of the next stage: the lookup
// reads the smoothed image if smoothing succeeded, otherwise the source. Each stage writes to its
// own bank slot.
void c_bdd_img_smooth::process()
{
    c_img_ipl source;
    source.header = ipl_src();
    if (source.header == nullptr)
        return;
    c_img_ipl* current = &source;
    // An OpenCV error ends the whole chain for this call, so a throw in smoothing also skips the
    // lookup. A plain false from build_ipl_dst() or filter() only skips its own stage.
    try {
        if (smooth) {
            // The test order matters: the view must be built before filter() writes to it. The
            // slot is marked changed only after the filter has succeeded.
            if (build_ipl_dst(&smooth_view, smooth_image_dst, current->header, current->header->nChannels) &&
                filter(current, &smooth_view)) {
                c_img_ipl::mark_changed(&smooth_view, bdd_img_bank);
                update_img_dst(smooth_image_dst);
                current = &smooth_view;
            }
        }
        if (bc) {
            if (build_ipl_dst(&bc_view, bc_image_dst, current->header, current->header->nChannels)) {
                apply_lut(current, &bc_view);
                c_img_ipl::mark_changed(&bc_view, bdd_img_bank);
                update_img_dst(bc_image_dst);
            }
        }
    } catch (const cv::Exception& e) {
        bdd_img_error(nullptr, "c_bdd_img_smooth::process", "Open CV Exception : %s", e.what());
    }
}

bool c_bdd_img_smooth::filter(c_img_ipl* source, c_img_ipl* destination)
{
    if (source == nullptr || destination == nullptr || source->header == nullptr || destination->header == nullptr)
        return false;
    // The value goes to the OpenCV helper unchanged, and the helper's result decides whether
    // process() uses the smoothed image.
    if (smooth_method >= 0 && smooth_method <= 4)
        return cv_smooth_odd_sizes(source->header, destination->header, smooth_method, smooth_size_x,
                                   smooth_size_y);
    if (smooth_method == MIN_X)
        return range_x(source, destination);
    return grow(source, destination);
}

// Writes, for each pixel, the highest minus the lowest value among the last n pixels of its row,
// itself included. With n = 3 the row 10 14 9 20 becomes 0 4 5 11. Only smooth_size_x matters, and
// the work grows with width times n.
bool c_bdd_img_smooth::range_x(c_img_ipl* source, c_img_ipl* destination)
{
    const IplImage* src = source->header;
    IplImage* dst = destination->header;
    if (src->nChannels != 1 || dst->nChannels != 1 || src->depth != IPL_DEPTH_8U) {
        bdd_img_error(nullptr, "c_bdd_img_smooth::filter",
                      "filter only implemented for 1 channel image. skipping it .");
        return false;
    }
    const INT32 width = src->width < dst->width ? src->width : dst->width;
    const INT32 height = src->height < dst->height ? src->height : dst->height;
    // A window wider than the row is cut to the row.
    const INT32 n = smooth_size_x < 1 ? 1 : smooth_size_x > width ? width : smooth_size_x;
    std::deque<UINT8> window;
    for (INT32 y = 0; y < height; y++) {
        // Rows are widthStep bytes apart, which can exceed the width because of padding. The cast
        // makes the offset a size_t product, so a large image does not overflow 32 bits.
        const UINT8* in = reinterpret_cast<const UINT8*>(src->imageData + static_cast<size_t>(y) * src->widthStep);
        UINT8* out = reinterpret_cast<UINT8*>(dst->imageData + static_cast<size_t>(y) * dst->widthStep);
        // Without this, the first pixels of a row would be compared with the end of the row above.
        window.clear();
        for (INT32 x = 0; x < width; x++) {
            // Dropping the oldest value before adding the new one keeps at most n values. The
            // first n pixels of a row use a shorter window.
            if (x >= n)
                window.pop_front();
            window.push_back(in[x]);
            // These starting values give way to the first pixel seen. The window always holds one,
            // so high is never below low and the difference fits a byte.
            UINT8 high = 0, low = 255;
            for (UINT8 v : window) {
                high = v > high ? v : high;
                low = v < low ? v : low;
            }
            out[x] = static_cast<UINT8>(high - low);
        }
    }
    return true;
}

// Fills zero pixels from their four neighbours with the largest neighbour minus one, once per
// pass; non-zero pixels keep their value. smooth_size_x is the number of passes and smooth_size_y
// is not used.
bool c_bdd_img_smooth::grow(c_img_ipl* source, c_img_ipl* destination)
{
    const IplImage* src = source->header;
    IplImage* dst = destination->header;
    if (src->nChannels != 1 || dst->nChannels != 1 || src->depth != IPL_DEPTH_8U) {
        bdd_img_error(nullptr, "c_bdd_img_smooth::filter",
                      "filter only implemented for 1 channel image. skipping it .");
        return false;
    }
    // The passes work in place on this copy and leave the source untouched. cvCopy raises an
    // exception, caught in process(), if sizes or types differ.
    cvCopy(src, dst, nullptr);
    const INT32 width = dst->width, height = dst->height;
    for (INT32 pass = 0; pass < smooth_size_x; pass++) {
        // The outer rows and columns lack a neighbour and stay as copied. An image under three
        // pixels in either direction is only copied.
        for (INT32 y = 1; y < height - 1; y++) {
            UINT8* row = reinterpret_cast<UINT8*>(dst->imageData + static_cast<size_t>(y) * dst->widthStep);
            const UINT8* up = row - dst->widthStep;
            const UINT8* down = row + dst->widthStep;
            // Values written earlier in a pass are read again in it, so filling runs far to the
            // right and down but one step a pass to the left and up. In a three-row image with
            // zero outer rows, 0 0 0 5 0 0 0 becomes 0 0 4 5 4 3 0, then 0 3 4 5 4 3 0.
            for (INT32 x = 1; x < width - 1; x++) {
                if (row[x] != 0)
                    continue;
                UINT8 m = row[x - 1];
                m = row[x + 1] > m ? row[x + 1] : m;
                m = up[x] > m ? up[x] : m;
                m = down[x] > m ? down[x] : m;
                // Without the test, 0 - 1 would wrap to 255. A neighbour of 1 gives 0, which is
                // where the spreading stops.
                if (m != 0)
                    row[x] = static_cast<UINT8>(m - 1);
            }
        }
    }
    return true;
}

void c_bdd_img_smooth::apply_lut(c_img_ipl* source, c_img_ipl* destination)
{
    if (source == nullptr || destination == nullptr || source->header == nullptr || destination->header == nullptr)
        return;
    // The header points at the member table instead of copying it, so a rebuilt table takes effect
    // without touching the header.
    if (table_header == nullptr) {
        table_header = cvCreateMatHeader(1, 256, CV_8UC1);
        cvSetData(table_header, table, 256);
    }
    // The table is rebuilt only when a limit changes; table_built forces the first build whatever
    // the limits are.
    if (!table_built || bc_min != built_min || bc_max != built_max) {
        table_built = true;
        built_min = bc_min;
        built_max = bc_max;
        // Equal limits would divide by zero below. Every entry gets one value instead, so the
        // result is flat: 0.5 gives 128, while 1.0 gives 256, whose low byte is 0.
        if (bc_min == bc_max) {
            // The low eight bits of the integer part (0 for a value no
            // integer holds).
            const double x = static_cast<double>(bc_min) * 256.0;
            // Converting a double outside the INT64 range is undefined, so the bounds stay just
            // inside 2^63. A NaN fails both comparisons and gives 0.
            const INT64 v = x > -9.0e18 && x < 9.0e18 ? static_cast<INT64>(x) : 0;
            for (UINT8& entry : table)
                entry = static_cast<UINT8>(v & 0xFF);
        } else {
            // Stretches the levels from 255 * bc_min to 255 * bc_max over the byte range. With
            // 0.25 and 0.75, s is about 2.008: level 63 falls below 0 and gives 0, 128 gives 129,
            // and 192 passes 255 and is cut. If bc_min exceeds bc_max, s is negative and the image
            // is inverted.
            const FLOAT32 s = 255.9999999f / ((bc_max - bc_min) * 255.0f);
            for (INT32 c = 0; c < 256; c++) {
                const FLOAT32 x = (static_cast<FLOAT32>(c) - 255.0f * bc_min) * s;
                // The limits are applied before the cast, since converting a float outside the
                // byte range is undefined.
                table[c] = x > 0 ? (x >= 255.0f ? 255 : static_cast<UINT8>(x)) : 0;
            }
        }
    }
    // The single-channel table serves every channel of the source. cvLUT needs 8-bit input and a
    // destination of equal size and channel count, and raises an exception otherwise.
    cvLUT(source->header, destination->header, table_header);
}
